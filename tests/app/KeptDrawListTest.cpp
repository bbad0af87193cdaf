// The engine keeps its draw list between frames and builds it again only where the scene
// changed: over a whole game it must equal, in every frame, a list built from nothing.
#include <gtest/gtest.h>

#include <string>

#include "core/GameTypes.h"
#include "engine/DrawList.h"
#include "engine/Engine.h"
#include "platform/headless/HeadlessPlatform.h"
#include "support/FreshDrawList.h"
#include "support/GameFixture.h"

namespace Tolm::Testing {
namespace {

class KeptDrawListTest : public GameTest {
protected:
    KeptDrawListTest() : GameTest(FirstStart::NewPlayer) {}

    void SetUp() override {
        GameTest::SetUp();
        Platform().SetFrameObserver([this](Engine& engine) {
            ++frames;
            engine.BuildDrawList(kept);
            const std::string difference = FirstDifference(kept, FreshDrawList(engine));
            if (!difference.empty() && ++differing <= 3)
                ADD_FAILURE() << "frame " << engine.clock().frameCount << ": " << difference;
        });
    }
    void TearDown() override {
        Platform().SetFrameObserver(nullptr);
        GameTest::TearDown();
    }

    DrawList kept;
    long frames = 0;
    int differing = 0;
};

TEST_F(KeptDrawListTest, EqualsAFreshListInEveryFrameOfAGame) {
    // The tutorial's five steps: the hand's hint, drags, clears, the step texts.
    constexpr GridCoordinate TUTORIAL_DROPS[] = {{4, 4}, {7, 1}, {2, 9}, {8, 0}, {3, 1}};
    for (GridCoordinate drop : TUTORIAL_DROPS) {
        ASSERT_TRUE(Drop(1, drop.x, drop.y));
        Seconds(2);
    }
    ASSERT_TRUE(Until(GameState::Playing));

    // A held piece wandering over the board, on and off it, then a drop that clears two lines.
    SetBoard({"..........", "..........", "..........", "..........", "..........", "..........",
              "..........", "..........", "XXXXXXXXX.", "XXXXXXXXX."});
    SetTray({Piece{3, BlockAngle::ANGLE_90}, Piece{1}, Piece{5}});
    const Vector2 held = Drag(0, 5, 5);
    for (int step = 0; step < 24; ++step)
        Move({held.x + 20.0f * float(step % 8), held.y - 30.0f * float(step / 8)});
    Move(CellOnScreen(9, 0));
    Up(CellOnScreen(9, 0));
    Seconds(2);

    // The pause popup fading in and out, then the menu's tile style starting a new game.
    ASSERT_TRUE(Tap("PauseButton"));
    Seconds(0.6);
    ASSERT_TRUE(Tap("PauseResumeButton"));
    Seconds(0.6);
    ASSERT_TRUE(Tap("PauseButton"));
    Seconds(0.2);
    ASSERT_TRUE(Tap("PauseMenuButton"));
    Seconds(0.6);
    ASSERT_TRUE(Tap("MenuArt3Button"));
    ASSERT_TRUE(Until(GameState::Playing, 5));
    Seconds(1);

    // A game lost: the game-over panel and its count-up.
    SetBoard({"X.X.X.X.X.", "XX.X.X.X.X", "X.X.X.X.X.", "XX.X.X.X.X", "X.X.X.X.X.", "XX.X.X.X.X",
              "X.X.X.X.X.", "XX.X.X.X.X", "X.X.X.X.X.", ".X.X.X.X.X"});
    SetTray({Piece{1}, std::nullopt, Piece{10}});
    ASSERT_TRUE(Drop(0, 0, 0));
    ASSERT_TRUE(Until(GameState::Lose, 5));
    Seconds(3);

    EXPECT_GT(frames, 600);
    EXPECT_EQ(differing, 0) << "frames whose kept list differed, of " << frames;
}

}  // namespace
}  // namespace Tolm::Testing
