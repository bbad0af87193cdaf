// The drag-and-place loop as a player meets it: real touches on the real scenes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <utility>

#include "core/Board.h"
#include "core/GridElement.h"
#include "core/ScoreController.h"
#include "engine/Engine.h"
#include "engine/Tween.h"
#include "flow/GameManager.h"
#include "pieces/Block.h"
#include "pieces/PlayerInput.h"
#include "services/GlobalData.h"
#include "supply/BlockSpawner.h"
#include "support/GameFixture.h"

namespace Tolm::Testing {
namespace {

constexpr Piece DOT{1, BlockAngle::ANGLE_0, GridElementType::Red};
constexpr Piece CORNER3{2, BlockAngle::ANGLE_0, GridElementType::Green};
constexpr Piece LINE2_ACROSS{3, BlockAngle::ANGLE_0, GridElementType::Yellow};
constexpr Piece LINE2_DOWN{3, BlockAngle::ANGLE_90, GridElementType::Yellow};
constexpr Piece LINE5_ACROSS{10, BlockAngle::ANGLE_0, GridElementType::Cyan};

const std::vector<std::string> EMPTY_BOARD(GRID_SIZE, "..........");

using Cell = std::pair<int, int>;

class PlacementTest : public GameTest {
protected:
    // Runs frame by frame, noting every frame in which a cell starts its break animation.
    void WatchFrames(long frames, const std::function<void()>& eachFrame = {}) {
        for (long i = 0; i < frames; ++i) {
            Frames(1);
            for (int x = 0; x < GRID_SIZE; ++x)
                for (int y = 0; y < GRID_SIZE; ++y) {
                    const GridElement* cell = TheBoard().GetElement(x, y);
                    const bool now = E().tweens().IsTweening(cell->foregroundScaleAnimationId());
                    if (now && !m_Breaking[x][y]) breakStarts[{x, y}].push_back(frame());
                    m_Breaking[x][y] = now;
                }
            if (eachFrame) eachFrame();
        }
    }
    long LastBreakStart() const {
        long last = -1;
        for (const auto& [cell, starts] : breakStarts) last = std::max(last, starts.back());
        return last;
    }
    bool RestsInItsSlot(int slot) const {
        const Block* piece = SlotPiece(slot);
        return piece && piece->gameObject().position() == piece->originalPosition() &&
               piece->gameObject().localScale().x == 0.5f;
    }
    bool AnyCellHighlighted() const {
        for (int x = 0; x < GRID_SIZE; ++x)
            for (int y = 0; y < GRID_SIZE; ++y) {
                const GridElementState state = TheBoard().GetElement(x, y)->state();
                if (state == GridElementState::EMPTY_HIGHLIGHT || state == GridElementState::FILLED_HIGHLIGHT)
                    return true;
            }
        return false;
    }
    int Score() const { return Game().score()->currentScore(); }

    std::map<Cell, std::vector<long>> breakStarts;

private:
    bool m_Breaking[GRID_SIZE][GRID_SIZE]{};
};

TEST_F(PlacementTest, DroppedPiecesFillTheirCellsAndScoreTheirSquares) {
    SetBoard(EMPTY_BOARD);
    SetTray({CORNER3, LINE2_DOWN, DOT});
    ASSERT_TRUE(Drop(0, 2, 3));
    Seconds(1);
    ASSERT_TRUE(Drop(1, 7, 9));
    Seconds(1);
    EXPECT_EQ(BoardRows(), (std::vector<std::string>{
                               ".......2..",  // 9
                               ".......2..",  // 8
                               "..........",  // 7
                               "..........",  // 6
                               "..........",  // 5
                               "..5.......",  // 4
                               "..55......",  // 3
                               "..........",  // 2
                               "..........",  // 1
                               "..........",  // 0
                           }));
    EXPECT_EQ(Score(), 5);
    const auto dump = Dump();
    EXPECT_EQ(dump["placedBlockCount"], 2);
    EXPECT_TRUE(dump["tray"][0].is_null());
    EXPECT_TRUE(dump["tray"][1].is_null());
    EXPECT_EQ(dump["tray"][2]["numberId"], 1);
    EXPECT_EQ(dump["spawnedCount"], 1) << "two pieces left in a tray deal nothing";
    EXPECT_FALSE(AnyCellHighlighted());
}

TEST_F(PlacementTest, ARowAndAColumnClearTogetherForThirtyAndTheCrossingCellBreaksOnce) {
    SetBoard({
        "....X.....",  // 9
        "....X.....",  // 8
        "....X.....",  // 7
        "....X.....",  // 6
        "....X.....",  // 5
        "....X.....",  // 4
        "....X.....",  // 3
        "....X.....",  // 2
        "....X.....",  // 1
        "XXXX.XXXXX",  // 0
    });
    SetTray({DOT, DOT, DOT});
    ASSERT_TRUE(Drop(0, 4, 0));
    WatchFrames(120);

    EXPECT_EQ(BoardRows(), EMPTY_BOARD);
    EXPECT_EQ(Score(), 1 + ScoreController::GetScoreByBrokenRowColCount(2));
    EXPECT_EQ(Score(), 31);
    ASSERT_EQ(breakStarts.size(), 19u) << "nine cells of the column, ten of the row";
    for (const auto& [cell, starts] : breakStarts)
        EXPECT_EQ(starts.size(), 1u) << "cell (" << cell.first << ", " << cell.second << ") broke "
                                     << starts.size() << " times";
    // Outward from the placed square: a cell farther away never starts sooner.
    auto distance = [](Cell c) { return std::hypot(float(c.first - 4), float(c.second)); };
    for (const auto& [a, aStarts] : breakStarts)
        for (const auto& [b, bStarts] : breakStarts)
            if (distance(a) < distance(b)) {
                EXPECT_LE(aStarts[0], bStarts[0]);
            }
    const long spread = breakStarts[{4, 9}][0] - breakStarts[{4, 0}][0];
    const double expected = 9 * GlobalData::BREAK_TIME_STEP * FRAMES_PER_SECOND;
    EXPECT_NEAR(double(spread), expected, 1.5) << "nine units at the break step per unit";
}

struct RefusedDrop {
    const char* what;
    Piece piece;
    Cell at;
};

TEST_F(PlacementTest, DropsOffTheBoardOrOverFilledCellsGoBackToTheSlot) {
    const std::vector<std::string> board = {
        "..........", "..........", "..........", "..........", ".....1....",  // row 5: (5, 5)
        "..........", "..........", "..........", "..........", "..........",
    };
    const RefusedDrop cases[] = {
        {"second square right of the board", LINE2_ACROSS, {9, 2}},
        {"second square below the board", LINE2_DOWN, {3, 0}},
        {"over a filled cell", DOT, {5, 5}},
        {"second square over a filled cell", LINE2_ACROSS, {4, 5}},
    };
    for (const RefusedDrop& c : cases) {
        SCOPED_TRACE(c.what);
        SetBoard(board);
        SetTray({c.piece, DOT, DOT});
        ASSERT_TRUE(Drop(0, c.at.first, c.at.second));
        Seconds(1);
        EXPECT_EQ(BoardRows(), board);
        EXPECT_EQ(Score(), 0);
        EXPECT_TRUE(RestsInItsSlot(0)) << "the piece flies back to its slot at tray size";
        EXPECT_FALSE(AnyCellHighlighted());
        EXPECT_EQ(Dump()["placedBlockCount"], 0);
    }
}

// The finger sits over a legal place and then moves three units down before it lifts: fast,
// that is a flick that cancels; spread over half a second it is a drag to a lower place.
TEST_F(PlacementTest, OnlyAQuickDownwardFlickAtReleaseCancelsALegalDrop) {
    const struct {
        int frames;
        bool cancels;
    } cases[] = {{3, true}, {30, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames");
        SetBoard(EMPTY_BOARD);
        SetTray({DOT, DOT, DOT});
        const Vector2 start = Drag(0, 5, 8);
        ASSERT_EQ(TheBoard().GetElement(5, 8)->state(), GridElementState::EMPTY_HIGHLIGHT)
            << "the drop over (5, 8) is legal";
        const float down = 3 * PixelsPerUnit();
        ASSERT_GE(3.0f, Game().input()->minFlickDistance());
        Vector2 finger = start;
        for (int i = 1; i <= c.frames; ++i) {
            finger = {start.x, start.y + down * float(i) / float(c.frames)};
            Move(finger);
        }
        Up(finger);
        Seconds(1);
        if (c.cancels) {
            EXPECT_EQ(BoardRows(), EMPTY_BOARD);
            EXPECT_TRUE(RestsInItsSlot(0));
        } else {
            EXPECT_TRUE(TheBoard().GetElement(5, 5)->isFilled()) << "placed where the finger ended";
            EXPECT_EQ(SlotPiece(0), nullptr);
        }
        EXPECT_FALSE(AnyCellHighlighted());
    }
}

TEST_F(PlacementTest, TheThirdPieceDealsTheNextTrayBeforeItsLinesFinishBreaking) {
    SetBoard({
        "..........", "..........", "..........", "..........", "..........", "..........", "..........",
        "..........", "..........",
        "XXXXXXXXX.",  // row 0: one short
    });
    SetTray({DOT, DOT, DOT});
    ASSERT_TRUE(Drop(0, 0, 9));
    Seconds(1);
    ASSERT_TRUE(Drop(1, 2, 9));
    Seconds(1);
    ASSERT_EQ(Dump()["spawnedCount"], 1);
    ASSERT_TRUE(Drop(2, 9, 0));
    long dealtAt = -1;
    WatchFrames(120, [&] {
        if (dealtAt < 0 && Spawner().AnyBlockLeft()) dealtAt = frame();
    });
    ASSERT_EQ(breakStarts.size(), 10u);
    ASSERT_GE(dealtAt, 0) << "no new tray";
    EXPECT_LT(dealtAt, LastBreakStart());
    const long firstBreak = breakStarts[{9, 0}][0];
    EXPECT_LE(dealtAt, firstBreak) << "dealt before the first cell breaks";
    const auto dump = Dump();
    EXPECT_EQ(dump["spawnedCount"], 2);
    for (int slot = 0; slot < 3; ++slot) EXPECT_FALSE(dump["tray"][slot].is_null()) << slot;
    EXPECT_EQ(Score(), 3 + 10);
}

// Placing the dot clears column 0; what is left has no run of five empty cells across, so the
// remaining piece fits nowhere and the game is lost once the column has broken.
const std::vector<std::string> LOSING_BOARD = {
    "X.X.X.X.X.",  // 9
    "XX.X.X.X.X",  // 8
    "X.X.X.X.X.",  // 7
    "XX.X.X.X.X",  // 6
    "X.X.X.X.X.",  // 5
    "XX.X.X.X.X",  // 4
    "X.X.X.X.X.",  // 3
    "XX.X.X.X.X",  // 2
    "X.X.X.X.X.",  // 1
    ".X.X.X.X.X",  // 0
};

TEST_F(PlacementTest, ALostGameEntersLoseOnlyAfterItsLinesHaveBroken) {
    SetBoard(LOSING_BOARD);
    SetTray({DOT, std::nullopt, LINE5_ACROSS});
    ASSERT_FALSE(SlotPiece(2)->canMove()) << "the long piece is greyed out from the start";
    ASSERT_TRUE(Drop(0, 0, 0));
    long loseAt = -1;
    int scoreAtLose = -1;
    WatchFrames(180, [&] {
        if (loseAt >= 0 || Game().state() != GameState::Lose) return;
        loseAt = frame();
        scoreAtLose = Score();
    });
    ASSERT_EQ(breakStarts.size(), 10u) << "column 0";
    ASSERT_GE(loseAt, 0) << "the game was not lost";
    const long brokenAt =
        LastBreakStart() + long((GlobalData::BREAK_BLOCK_SCALE_TIME + 0.05f) * FRAMES_PER_SECOND);
    EXPECT_GE(loseAt, brokenAt) << "Lose came before the column had finished breaking";
    EXPECT_FALSE(Game().input()->canTouch());
    EXPECT_EQ(scoreAtLose, 1 + 10);
}

}  // namespace
}  // namespace Tolm::Testing
