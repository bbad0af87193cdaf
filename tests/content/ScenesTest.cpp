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
#include "platform/standins/StandIns.h"
#include "support/EngineFixture.h"

namespace Tolm::Testing {
namespace {

class ScenesTest : public ::testing::Test {
protected:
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
    EXPECT_EQ(scenes.activeScene()->name(), BOOT_SCENE);
    EXPECT_FALSE(IsBootDone(*engine));
    Boot();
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
    board->GetElement(0, 0)->FillDataAndUpdateDisplay(red);
    DrawList list;
    engine->BuildDrawList(list);
    const float pixelsPerUnit = list.height / (2 * CAMERA_HALF_HEIGHT);
    auto named = [&](const DrawItem& item, const char* prefix) {
        return item.texture >= 0 && engine->textures().NameOf(item.texture).starts_with(prefix);
    };
    auto panel = std::find_if(list.items.begin(), list.items.end(),
                              [&](const DrawItem& item) { return named(item, "board_background"); });
    ASSERT_NE(panel, list.items.end());
    const float width = panel->corners[1].x - panel->corners[0].x;
    EXPECT_GT(width, 10 * pixelsPerUnit);
    EXPECT_LT(width, 10.6f * pixelsPerUnit) << "the panel's margin is small";
    const float centreY = (panel->corners[0].y + panel->corners[2].y) / 2;
    EXPECT_NEAR(centreY, list.height / 2.0f - 1.48f * pixelsPerUnit, 1.0f);

    auto tile =
        std::find_if(panel, list.items.end(), [&](const DrawItem& item) { return item.uv.width < 1; });
    ASSERT_NE(tile, list.items.end()) << "the filled cell draws its tile from the art set's atlas";
    const float tileLeft = tile->corners[0].x;
    EXPECT_NEAR(tileLeft, panel->corners[0].x + (width - 10 * pixelsPerUnit) / 2, 0.1f * pixelsPerUnit)
        << "cell (0, 0) is the bottom-left cell";

    int scoreTexts = 0;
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
    const auto painted = [&] {
        int count = 0;
        for (const TileArtSet& set : library->artSets) count += textures.IsPainted(set.texture);
        return count;
    };
    EXPECT_EQ(painted(), 0) << "nothing drawn yet";
    for (int frame = 0, before = 0; frame < 2 * GameArtLibrary::WARM_UP_AFTER_FRAMES && painted() < 3;
         ++frame) {
        platform.Step(*engine);
        EXPECT_LE(painted(), before + 1) << "one style a frame, frame " << frame;
        before = painted();
    }
    EXPECT_EQ(painted(), 3);
    platform.Step(*engine);
    EXPECT_FALSE(library->enabled());
}

}  // namespace
}  // namespace Tolm::Testing
