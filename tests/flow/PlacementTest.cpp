// The drag-and-place loop as a player meets it: real touches on the real scenes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <utility>

#include "core/Board.h"
#include "core/GridElement.h"
#include "core/ScoreController.h"
#include "engine/Engine.h"
#include "engine/Render.h"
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

// The finger comes to rest over one place and then moves a little more before it lifts; the
// ghost and the line colouring seen while it rests must be exactly what the release does.
TEST_F(PlacementTest, ThePreviewWhileTheFingerRestsIsWhatTheReleaseDoes) {
    const std::vector<std::string> board = {
        "..........", "..........", "..........",
        "XXXX.XXXXX",  // row 6: one short at (4, 6)
        "..........",
        "XXXX.XXXXX",  // row 4: one short at (4, 4)
        "..........", "..........", "..........", "..........",
    };
    const struct {
        const char* what;
        Cell restsOn;   // where the upper square rests first
        float cellsUp;  // then the finger moves this far up
    } cases[] = {
        {"up over the boundary: rows 5-6 clear row 6", {4, 4}, 0.6f},
        {"down over the boundary: rows 3-4 clear row 4", {4, 5}, -0.6f},
        {"a nudge within the cell", {4, 5}, 0.3f},
        {"up off the top of the board", {4, 9}, 1.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetBoard(board);
        SetTray({LINE2_DOWN, DOT, DOT});
        const int scoreBefore = Score();
        const Vector2 rest = Drag(0, c.restsOn.first, c.restsOn.second);
        const Vector2 nudged{rest.x, rest.y - c.cellsUp * PixelsPerUnit()};
        Move(nudged);
        Seconds(0.3);
        std::set<Cell> ghost, lines;
        for (int x = 0; x < GRID_SIZE; ++x)
            for (int y = 0; y < GRID_SIZE; ++y) {
                const GridElementState state = TheBoard().GetElement(x, y)->state();
                if (state == GridElementState::EMPTY_HIGHLIGHT) ghost.insert({x, y});
                if (state == GridElementState::FILLED_HIGHLIGHT) lines.insert({x, y});
            }

        breakStarts.clear();
        Up(nudged);
        std::set<Cell> placed;
        for (int x = 0; x < GRID_SIZE; ++x)
            for (int y = 0; y < GRID_SIZE; ++y)
                if (TheBoard().GetElement(x, y)->isFilled() &&
                    board[size_t(GRID_SIZE - 1 - y)][size_t(x)] == '.')
                    placed.insert({x, y});
        WatchFrames(2 * FRAMES_PER_SECOND);
        std::set<Cell> broken;
        for (const auto& [cell, starts] : breakStarts)
            if (!ghost.count(cell)) broken.insert(cell);

        EXPECT_EQ(placed, ghost) << "the ghost shows the cells the piece lands on";
        EXPECT_EQ(broken, lines) << "the coloured cells are those that break";
        const int lineCount = lines.empty() ? 0 : 1;
        EXPECT_EQ(Score() - scoreBefore,
                  ghost.empty() ? 0 : 2 + ScoreController::GetScoreByBrokenRowColCount(lineCount));
        EXPECT_EQ(ghost.empty(), RestsInItsSlot(0)) << "a drop with no ghost goes back";
        EXPECT_FALSE(AnyCellHighlighted());
    }
}

// Greying out and back fades the squares' tint; moving the piece stops its scale tweens, and
// must not leave the tint half way.
TEST_F(PlacementTest, APiecesTintEndsAtWhatItsAvailabilitySays) {
    const Color grey{0.6f, 0.6f, 0.6f, 1};
    auto tintOf = [this](int slot) { return SlotPiece(slot)->elementRenderers().front()->color(); };

    // The dot takes the long piece's only room without clearing anything: the piece is greyed
    // out, the game is lost at once, and the losing routine sends every piece back.
    std::vector<std::string> roomForFive = LOSING_BOARD;
    roomForFive[0] = "X.X.X.....";
    SetBoard(roomForFive);
    SetTray({DOT, std::nullopt, LINE5_ACROSS});
    Seconds(1);
    ASSERT_TRUE(SlotPiece(2)->canMove());
    ASSERT_TRUE(Drop(0, 7, 9));
    ASSERT_TRUE(Until(GameState::Lose, 5));
    Seconds(1);
    EXPECT_FALSE(SlotPiece(2)->canMove());
    EXPECT_EQ(tintOf(2), grey) << "a piece that fits nowhere is grey, not " << tintOf(2).r;

    // The dot completes row 0, which makes room for the long piece; it is picked up at once.
    Restart();
    std::vector<std::string> crowded = LOSING_BOARD;
    crowded[9] = "XXXXXXXXX.";
    SetBoard(crowded);
    SetTray({DOT, std::nullopt, LINE5_ACROSS});
    Seconds(1);
    ASSERT_FALSE(SlotPiece(2)->canMove());
    ASSERT_TRUE(Drop(0, 9, 0));
    for (int i = 0; i < 3 * FRAMES_PER_SECOND && !SlotPiece(2)->canMove(); ++i) Frames(1);
    ASSERT_TRUE(SlotPiece(2)->canMove()) << "the clear made room";
    Up(Drag(2, 0, 9));  // over filled cells: it goes back
    Seconds(1);
    EXPECT_TRUE(SlotPiece(2)->canMove());
    EXPECT_EQ(tintOf(2), Color::White()) << "a piece that can move is in full colour, not " << tintOf(2).r;
}

// Focus comes back while a piece is held over a place that clears a row: the piece goes
// back, nothing stays coloured, and the finger that is still down no longer drags it.
TEST_F(PlacementTest, FocusBackMidDragSendsThePieceBackAndClearsThePreview) {
    SetBoard({
        "..........", "..........", "..........", "..........", "..........", "..........", "..........",
        "..........", "..........",
        "XXXXXXXXX.",  // row 0: one short
    });
    SetTray({DOT, DOT, DOT});
    const Vector2 finger = Drag(0, 9, 0);
    ASSERT_EQ(TheBoard().GetElement(0, 0)->state(), GridElementState::FILLED_HIGHLIGHT);
    Focus(false);
    Focus(true);
    Seconds(0.5);
    EXPECT_FALSE(AnyCellHighlighted());
    EXPECT_TRUE(RestsInItsSlot(0));
    Move({finger.x + 2, finger.y});
    Up({finger.x + 2, finger.y});
    Seconds(1);
    EXPECT_TRUE(RestsInItsSlot(0));
    EXPECT_FALSE(TheBoard().GetElement(9, 0)->isFilled());
    EXPECT_FALSE(AnyCellHighlighted());
}

}  // namespace
}  // namespace Tolm::Testing

namespace Tolm::Testing {
namespace {

// The dump's "suggested" cells, and the cells whose mark is blinking, in board order.
std::vector<Cell> DumpedSuggestion(const nlohmann::ordered_json& dump) {
    std::vector<Cell> cells;
    for (const auto& entry : dump["suggested"]) cells.push_back({entry["coordX"], entry["coordY"]});
    return cells;
}

class SuggestionTest : public PlacementTest {
protected:
    std::vector<Cell> Blinking() {
        std::vector<Cell> cells;
        for (int x = 0; x < GRID_SIZE; ++x)
            for (int y = 0; y < GRID_SIZE; ++y)
                if (E().tweens().IsTweening(TheBoard().GetElement(x, y)->lastHighlightAnimationId()))
                    cells.push_back({x, y});
        return cells;
    }
};

// The last piece has one place, (5, 5)-(6, 5). With (5, 8) open it completes two lines there and
// the controller marks its only place; with (5, 8) filled it completes three and the spawner's
// suggestion marks it. Picking the piece up removes the marks; a failed drop brings back only
// the controller's.
TEST_F(SuggestionTest, TheMarkedCellsAreDumpedUntilThePieceIsPickedUp) {
    const struct {
        const char* what;
        const char* row8;
        bool backAfterAFailedDrop;
    } cases[] = {
        {"the last piece's only place", "XXXXX.XXXX", true},
        {"the spawner's suggestion", "XXXXXXXXXX", false},
    };
    const std::vector<Cell> place = {{5, 5}, {6, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetBoard({"XXXXXXXXXX", c.row8, "XXXXXXXXXX", "XXXXXXXXXX", "XXXXX..XXX", "XXXXXXXXXX", "XXXXXXXXXX",
                  ".XXXXXXXXX", "XXXXXXXXXX", ".X.XXXXXXX"});
        SetTray({DOT, LINE2_ACROSS, std::nullopt});
        ASSERT_TRUE(Drop(0, 0, 0));
        Seconds(1);
        EXPECT_EQ(DumpedSuggestion(Dump()), place);
        EXPECT_EQ(Blinking(), place);

        const Vector2 at = Drag(1, 0, 9);  // over a filled cell
        EXPECT_EQ(DumpedSuggestion(Dump()), std::vector<Cell>{}) << "picking the piece up removes the marks";
        EXPECT_EQ(Blinking(), std::vector<Cell>{});
        Up(at);
        Seconds(1);
        const std::vector<Cell> expected = c.backAfterAFailedDrop ? place : std::vector<Cell>{};
        EXPECT_EQ(DumpedSuggestion(Dump()), expected);
        EXPECT_EQ(Blinking(), expected);
    }
}

}  // namespace
}  // namespace Tolm::Testing
