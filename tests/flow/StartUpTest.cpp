// The start of the app as the player sees it: the loading screen, then the game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ScoreController.h"
#include "flow/GameManager.h"
#include "supply/BlockSpawner.h"
#include "support/GameFixture.h"

namespace Tolm::Testing {
namespace {

const std::vector<std::string> EMPTY_BOARD(GRID_SIZE, "..........");

using StartUpTest = GameTest;

// The tray is dealt while the loading screen still covers the game: a drag then is not seen,
// so it must not play.
TEST_F(StartUpTest, NothingCanBePlacedUnderTheLoadingScreen) {
    Relaunch();
    auto loading = [this] {
        return !GameManager::s_InstanceExists() || Game().state() == GameState::StartUp;
    };
    auto dealt = [this] { return GameManager::s_InstanceExists() && Spawner().GetBlock(0); };
    for (int i = 0; i < 10 * FRAMES_PER_SECOND && loading() && !dealt(); ++i) Frames(1);
    ASSERT_TRUE(loading());
    ASSERT_TRUE(dealt()) << "the tray is dealt during the start-up";
    int tries = 0;
    while (loading()) {
        const Vector2 slot = SlotOnScreen(0);
        Down(slot);
        Move(CellOnScreen(4, 4));
        Up(CellOnScreen(4, 4));
        ++tries;
    }
    ASSERT_GT(tries, 1);
    ASSERT_TRUE(Until(GameState::Playing));
    Seconds(1);
    EXPECT_EQ(BoardRows(), EMPTY_BOARD);
    EXPECT_EQ(Game().score()->currentScore(), 0);
    EXPECT_EQ(Game().placedBlockCount(), 0);
}

}  // namespace
}  // namespace Tolm::Testing
