// The authored scenes: boot brings up Global and GamePlay, and GamePlay draws through the real path.
#include "content/Scenes.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "content/GamePlayScene.h"
#include "engine/DrawList.h"
#include "engine/Engine.h"
#include "engine/Render.h"
#include "engine/TextureStore.h"
#include "core/Board.h"
#include "core/GridElement.h"
#include "flow/GameManager.h"
#include "support/GameFixture.h"
#include "supply/BlockSetting.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/sdl/SdlRenderer.h"
#include "platform/standins/StandIns.h"
#include "support/EngineFixture.h"
#include "ui/GUIPausePopup.h"

namespace Tolm::Testing {
namespace {

// Runs the game on the headless platform over a fresh data folder. The folder is declared before
// the game because the setup needs its path, and it is therefore also destroyed after the game.
class ScenesTest : public ::testing::Test {
protected:
    // Steps until boot reports done, for at most 30 frames, so a boot that hangs fails the test
    // instead of blocking it. One further frame then runs with the scenes in place.
    void Boot() {
        for (int i = 0; i < 30 && !IsBootDone(*engine); ++i) platform.Step(*engine);
        ASSERT_TRUE(IsBootDone(*engine));
        platform.Step(*engine);
    }

    TempDir data;
    HeadlessGame game{BareSetup(data.path())};
    HeadlessPlatform& platform = game.platform();
    Engine* const engine = &game.engine();
};

TEST_F(ScenesTest, BootLoadsGlobalThenGamePlayAndMakesItActive) {
    SceneManager& scenes = engine->scenes();
    // No frame has been stepped yet, so boot has not got past its first scene.
    EXPECT_EQ(scenes.activeScene()->name(), BOOT_SCENE);
    EXPECT_FALSE(IsBootDone(*engine));
    Boot();
    // The later scenes are added to the boot scene, so the three are loaded side by side at the
    // end.
    for (const char* name : {BOOT_SCENE, GLOBAL_SCENE, GAMEPLAY_SCENE})
        EXPECT_TRUE(scenes.GetSceneByName(name) && scenes.GetSceneByName(name)->isLoaded()) << name;
    EXPECT_EQ(scenes.activeScene()->name(), GAMEPLAY_SCENE);
    ASSERT_NE(Camera::main(), nullptr);
    EXPECT_FLOAT_EQ(Camera::main()->orthographicSize(), CAMERA_HALF_HEIGHT);
}

// The controller builds the board over ten frames and reaches play; the panel sits where the
// controller put it, cells draw above it and the header shows both scores.
TEST_F(ScenesTest, GamePlayStartsUpToPlayWithTheBoardAndScores) {
    Boot();
    GameManager* game = GameManager::Instance();
    for (int i = 0; i < 200 && game->state() != GameState::Playing; ++i) platform.Step(*engine);
    ASSERT_EQ(game->state(), GameState::Playing);
    Board* board = game->board();
    ASSERT_TRUE(board->isInitialized());
    EXPECT_FLOAT_EQ(board->gameObject().localPosition().y, 1.48f) << "9:16 with the banner at the bottom";

    const GridElementTypeData red = game->gridElementTypeSetting().GetDataByType(GridElementType::Red);
    // Fills one known cell by hand, so that there is a tile whose place on the panel can be
    // checked below.
    board->GetElement(0, 0)->FillDataAndUpdateDisplay(red);
    DrawList list;
    engine->BuildDrawList(list);
    // The camera shows twice its half height in world units over the height of the list, which
    // gives the scale for the checks below.
    const float pixelsPerUnit = list.height / (2 * CAMERA_HALF_HEIGHT);
    auto named = [&](const DrawItem& item, const char* prefix) {
        // An item without a texture has a negative index, so the index is tested before the name
        // is looked up.
        return item.texture >= 0 && engine->textures().NameOf(item.texture).starts_with(prefix);
    };
    auto panel = std::find_if(list.items.begin(), list.items.end(),
                              [&](const DrawItem& item) { return named(item, "board_background"); });
    ASSERT_NE(panel, list.items.end());
    const float width = panel->corners[1].x - panel->corners[0].x;
    EXPECT_GT(width, 10 * pixelsPerUnit);
    EXPECT_LT(width, 10.6f * pixelsPerUnit) << "the panel's margin is small";
    const float centreY = (panel->corners[0].y + panel->corners[2].y) / 2;
    // World y grows upwards and list y downwards, so a board 1.48 units above the centre has a
    // smaller y than the middle of the list.
    EXPECT_NEAR(centreY, list.height / 2.0f - 1.48f * pixelsPerUnit, 1.0f);

    // The search starts at the panel, so a tile it finds is drawn after the panel and thus above
    // it. A uv width below 1 means the item uses part of its texture, as a tile in an atlas does.
    auto tile =
        std::find_if(panel, list.items.end(), [&](const DrawItem& item) { return item.uv.width < 1; });
    ASSERT_NE(tile, list.items.end()) << "the filled cell draws its tile from the art set's atlas";
    const float tileLeft = tile->corners[0].x;
    // The ten cells are one unit wide and centred on the panel, so half of the width left over is
    // the margin before the first cell.
    EXPECT_NEAR(tileLeft, panel->corners[0].x + (width - 10 * pixelsPerUnit) / 2, 0.1f * pixelsPerUnit)
        << "cell (0, 0) is the bottom-left cell";

    int scoreTexts = 0;
    // Each comparison adds 0 or 1. Both scores read "0" because the data folder is new.
    for (const DrawItem& item : list.items)
        scoreTexts += item.kind == DrawItem::Kind::Text && item.text == "0";
    EXPECT_EQ(scoreTexts, 2) << "score and high score";
}

// The tile styles are painted when first drawn, and the two the popups preview one a frame once the
// game has run a moment; then the library stops updating.
TEST_F(ScenesTest, TileStylesArePaintedAfterTheStartOneAFrame) {
    Boot();
    auto* library = engine->FindObjectOfType<GameArtLibrary>();
    ASSERT_NE(library, nullptr);
    const TextureStore& textures = engine->textures();
    // Asks IsPainted and not Get, since Get would paint the texture and spoil the count.
    const auto painted = [&] {
        int count = 0;
        for (const TileArtSet& set : library->artSets) count += textures.IsPainted(set.texture);
        return count;
    };
    EXPECT_EQ(painted(), 0) << "nothing drawn yet";
    // Ends once three styles are painted or the frame limit is reached; the check after the loop
    // tells the two apart.
    for (int frame = 0, before = 0; frame < 2 * GameArtLibrary::WARM_UP_AFTER_FRAMES && painted() < 3;
         ++frame) {
        platform.Step(*engine);
        EXPECT_LE(painted(), before + 1) << "one style a frame, frame " << frame;
        before = painted();
    }
    EXPECT_EQ(painted(), 3);
    // The library needs one more frame after the last style to switch itself off.
    platform.Step(*engine);
    EXPECT_FALSE(library->enabled());
}

// Once the tile styles are painted, the pause popup's look when open goes to the platform, which
// a window prepares at its size while idle: those are the items the open popup draws, and taking
// them leaves the frame as it was.
class PopupAheadTest : public GameTest {};

TEST_F(PopupAheadTest, ThePopupsOpenLookIsHandedAheadAndTheFrameIsLeftAsItWas) {
    auto* library = E().FindObjectOfType<GameArtLibrary>(true);
    ASSERT_NE(library, nullptr);
    // The library switches itself off when its warm-up is over, so its enabled flag shows when the
    // list handed ahead can be read.
    for (int frame = 0; frame < 4 * GameArtLibrary::WARM_UP_AFTER_FRAMES && library->enabled(); ++frame)
        Frames(1);
    ASSERT_FALSE(library->enabled());
    // Held by value, so the frames run later in this test cannot change it.
    const DrawList ahead = Platform().aheadList();
    ASSERT_FALSE(ahead.items.empty());

    // The popup is still inactive here, so the search has to include inactive objects.
    auto* popup = E().FindObjectOfType<GUIPausePopup>(true);
    ASSERT_NE(popup, nullptr);
    DrawList before, after;
    E().BuildDrawList(before);
    // Asked for between two builds of the same frame: a closed popup has to yield its open look
    // without leaving a trace in the second list or staying active.
    EXPECT_EQ(popup->ItemsWhenShown().items.size(), ahead.items.size());
    E().BuildDrawList(after);
    ASSERT_EQ(after.items.size(), before.items.size());
    for (size_t i = 0; i < after.items.size(); ++i)
        EXPECT_TRUE(after.items[i] == before.items[i]) << "item " << i;
    EXPECT_FALSE(popup->gameObject().activeSelf());

    ASSERT_TRUE(Tap("PauseButton"));
    // Gives the fade time to finish, because the items handed ahead show the popup fully open and
    // would not equal half-faded ones.
    Seconds(1);
    EXPECT_TRUE(popup->ItemsWhenShown().items.empty()) << "open: nothing to prepare";
    DrawList open;
    E().BuildDrawList(open);
    // Looks for an equal item anywhere in the list, so neither the order nor the other items drawn
    // behind the popup matter.
    const auto drawn = [&](const DrawItem& item) {
        return std::any_of(open.items.begin(), open.items.end(),
                           [&](const DrawItem& o) { return o == item; });
    };
    // Makes sure the items compared are really the popup's, by finding its title among them.
    bool title = false;
    for (const DrawItem& item : ahead.items) {
        EXPECT_TRUE(drawn(item)) << "not drawn: texture " << item.texture << " text '" << item.text << "'";
        title = title || item.text == "PAUSED";
    }
    EXPECT_TRUE(title);
}

// A window that prepared the popup ahead draws every frame of its fade in and out, at the window's
// size and in its byte order, as one that did not.
TEST_F(PopupAheadTest, AWindowThatPreparedThePopupAheadDrawsItsFadeTheSame) {
    auto* library = E().FindObjectOfType<GameArtLibrary>(true);
    ASSERT_NE(library, nullptr);
    for (int frame = 0; frame < 4 * GameArtLibrary::WARM_UP_AFTER_FRAMES && library->enabled(); ++frame)
        Frames(1);
    constexpr int WIDTH = 540, HEIGHT = 960;
    DrawList ahead = Platform().aheadList();
    ASSERT_FALSE(ahead.items.empty());
    // Scaled just as the frames in draw() are, so the items are prepared at the size at which they
    // are later drawn.
    ScaleDrawList(ahead, WIDTH, HEIGHT);
    OffscreenRenderer prepared, plain;
    std::string error;
    ASSERT_TRUE(prepared.Open(DEFAULT_FONT, DEFAULT_BOLD_FONT, error)) << error;
    ASSERT_TRUE(plain.Open(DEFAULT_FONT, DEFAULT_BOLD_FONT, error)) << error;
    std::vector<uint32_t> preparedPixels(size_t(WIDTH) * HEIGHT), plainPixels(preparedPixels.size());
    // Builds and scales one list per frame and gives it to both renderers, so the preparation is
    // the only difference between the two pictures. A row is WIDTH * 4 = 2160 bytes.
    const auto draw = [&](int frame) {
        DrawList list = E().UpdateDrawList();
        ScaleDrawList(list, WIDTH, HEIGHT);
        ASSERT_TRUE(prepared.RenderInto(list, E().textures(),
                                        reinterpret_cast<uint8_t*>(preparedPixels.data()), WIDTH * 4,
                                        SDL_PIXELFORMAT_XRGB8888));
        ASSERT_TRUE(plain.RenderInto(list, E().textures(), reinterpret_cast<uint8_t*>(plainPixels.data()),
                                     WIDTH * 4, SDL_PIXELFORMAT_XRGB8888));
        ASSERT_EQ(preparedPixels, plainPixels) << "frame " << frame;
    };
    // Compares the renderers once before either has prepared anything, so a later mismatch points
    // to the preparation. The label -1 sets this frame apart from those of the fades.
    draw(-1);
    for (const DrawItem& item : ahead.items) ASSERT_TRUE(prepared.PrepareAhead(item, E().textures()));
    ASSERT_TRUE(Tap("PauseButton"));
    // Frames 0 to 39 follow the popup opening and 40 to 69 its closing, so the number in a failure
    // tells which fade went wrong.
    for (int frame = 0; frame < 40; ++frame) {
        Frames(1);
        draw(frame);
    }
    ASSERT_TRUE(Tap("PauseResumeButton"));
    for (int frame = 40; frame < 70; ++frame) {
        Frames(1);
        draw(frame);
    }
}

}  // namespace
}  // namespace Tolm::Testing
