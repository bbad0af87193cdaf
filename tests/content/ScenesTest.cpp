// The authored scenes: boot brings up Global and GamePlay, and GamePlay draws through the real path.
#include "content/Scenes.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/DrawList.h"
#include "engine/Engine.h"
#include "engine/Render.h"
#include "engine/TextureStore.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/standins/StandIns.h"
#include "support/EngineFixture.h"

namespace Tolm::Testing {
namespace {

class ScenesTest : public ::testing::Test {
protected:
    ScenesTest() {
        EngineSettings settings;
        settings.assetsDir = SourcePath("assets");
        settings.dataDir = data.path();
        settings.headless = true;
        engine = std::make_unique<Engine>(platform, settings);
        RegisterScenes(*engine);
        StartGame(*engine);
    }
    void Boot() {
        for (int i = 0; i < 30 && !IsBootDone(*engine); ++i) platform.Step(*engine);
        ASSERT_TRUE(IsBootDone(*engine));
        platform.Step(*engine);
    }

    TempDir data;
    StandInServices services{StandInOptions{}};
    HeadlessPlatform platform{services.services()};
    std::unique_ptr<Engine> engine;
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

// Sprites and the canvas share one list sorted by draw order; the board is ten 0.9-unit cells.
TEST_F(ScenesTest, GamePlayDrawsTheBoardThenOverlappingTilesThenTheHeader) {
    Boot();
    DrawList list;
    engine->BuildDrawList(list);
    ASSERT_FALSE(list.items.empty());
    const float pixelsPerUnit = list.height / (2 * CAMERA_HALF_HEIGHT);

    auto board = std::find_if(list.items.begin(), list.items.end(), [&](const DrawItem& item) {
        return item.texture >= 0 && engine->textures().NameOf(item.texture).starts_with("board_background");
    });
    ASSERT_NE(board, list.items.end());
    const float width = board->corners[1].x - board->corners[0].x;
    const float cellsWidth = 10 * CELL_SIZE * pixelsPerUnit;
    EXPECT_GT(width, cellsWidth);
    EXPECT_LT(width, cellsWidth * 1.1f) << "the panel's margin is small";
    const float centreY = (board->corners[0].y + board->corners[2].y) / 2;
    EXPECT_NEAR(centreY, list.height / 2.0f - BOARD_CENTER_Y * pixelsPerUnit, 1.0f);

    std::vector<size_t> tiles;
    size_t firstText = list.items.size();
    for (size_t i = 0; i < list.items.size(); ++i) {
        const DrawItem& item = list.items[i];
        if (item.texture >= 0 && engine->textures().NameOf(item.texture).starts_with("tile_"))
            tiles.push_back(i);
        if (item.kind == DrawItem::Kind::Text && firstText == list.items.size()) firstText = i;
    }
    ASSERT_EQ(tiles.size(), 4u);
    EXPECT_GT(tiles.front(), size_t(board - list.items.begin()));
    EXPECT_LT(tiles.back(), firstText);
    // Order 10, 11, 11, 12: the two 11s keep their creation order, the red tile (12) is on top.
    const DrawItem& top = list.items[tiles.back()];
    EXPECT_GT(top.color.r, top.color.g) << "the red tile draws last";
    const DrawItem& rotated = list.items[tiles.back()];
    EXPECT_NE(rotated.corners[0].y, rotated.corners[1].y) << "rotation reaches the quad";

    bool title = false;
    for (const DrawItem& item : list.items)
        title = title || (item.kind == DrawItem::Kind::Text && item.text == "Tolm");
    EXPECT_TRUE(title);
}

}  // namespace
}  // namespace Tolm::Testing
