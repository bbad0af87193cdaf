/*
 * Tests the Board component on a running engine: finding and marking completed lines, mapping
 * world points to cells, searching for places, counting colours, the game-over sequence and the
 * drop preview. Most tests fill the board from a picture, call one operation and compare the
 * returned cells, by position and often by order, with a hand-written list. Operations that take
 * time report through a callback, so those tests step frames until it has run. The last tests
 * check that board->state() follows changes made through the cells and that previews redraw only
 * what differs.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "core/BoardFixture.h"
#include "engine/Preferences.h"
#include "services/Consts.h"
#include "services/PrefsUtils.h"

namespace Tolm::Testing {
namespace {

using Coords = std::vector<GridCoordinate>;

const std::vector<std::string> EMPTY_ROWS(GRID_SIZE, "..........");
const std::vector<std::string> FULL_ROWS(GRID_SIZE, "XXXXXXXXXX");

Coords Row(int y) {
    Coords out;
    for (int x = 0; x < GRID_SIZE; ++x) out.push_back({x, y});
    return out;
}

// Lists column x from the bottom up without one row, which is how a crossing cell already listed
// with its row is left out. A skippedRow of -1 matches nothing and gives all ten cells.
Coords ColumnWithout(int x, int skippedRow) {
    Coords out;
    for (int y = 0; y < GRID_SIZE; ++y)
        if (y != skippedRow) out.push_back({x, y});
    return out;
}

// The first list is taken by value, so appending to it leaves a shared constant such as LINE_10
// unchanged.
Coords Concat(Coords a, const Coords& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(BoardTest, RowAndColumnThroughOneCellBreakOnce) {
    Fill({
        ".......X..",  // 9
        ".......X..", ".......X..", ".......X..", ".......X..",
        ".......X..",  // 4
        "XXXXXXX.XX",  // 3: only (7, 3) missing, the crossing cell
        ".......X..", ".......X..",
        ".......X..",  // 0
    });
    // Starts at -1, which is no valid count, so a call that fails to write its result is noticed.
    int lines = -1;
    const std::vector<GridElement*> checking = Cells({{7, 3}});
    // The checking cell (7, 3) is still empty on the board and is treated as filled for this call.
    // It completes row 3 and column 7 at once.
    const std::vector<GridElement*> broken = board->HandleBreakingElements(checking, lines);

    EXPECT_EQ(lines, 2);
    // The row comes first with all ten cells, then the nine column cells that are not in it, so
    // the crossing cell appears once among 19.
    EXPECT_EQ(Coordinates(broken), Concat(Row(3), ColumnWithout(7, 3)));
    // A line has -1 for the axis it runs along: {-1, 3} is row 3 and {7, -1} is column 7.
    EXPECT_EQ(board->checkingBrokenLines(), (std::vector<Board::Line>{{-1, 3}, {7, -1}}));
    EXPECT_EQ(board->GetElement(7, 3)->brokenState, BrokenElementState::NONE) << "checking marks are removed";
    // The other 18 cells keep their mark after the call; it goes away when a cell's data is
    // cleared, as the last lines show for (0, 3).
    for (GridElement* cell : broken) {
        if (cell->coordinate != GridCoordinate{7, 3}) {
            EXPECT_EQ(cell->brokenState, BrokenElementState::RELATIVE_BROKEN_ELEMENT) << cell->coordinate;
        }
    }
    board->GetElement(0, 3)->ClearData();
    EXPECT_EQ(board->GetElement(0, 3)->brokenState, BrokenElementState::NONE);
}

TEST_F(BoardTest, TwoCheckingCellsInOneRowRecordItOnce) {
    Fill({
        "..........",
        "..........",
        "..........",
        "..........",
        "XX..XXXXXX",  // 5
        "..........",
        "..........",
        "..........",
        "..........",
        "..........",
    });
    int lines = -1;
    // Neither cell completes row 5 alone. Both count as filled together, and although each lies in
    // the row, it must be counted and listed only once.
    const std::vector<GridElement*> broken = board->HandleBreakingElements(Cells({{2, 5}, {3, 5}}), lines);
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(Coordinates(broken), Row(5));
}

// Row 6 lacks (5, 6) and column 2 lacks (2, 2); they cross at the filled cell (2, 6).
const std::vector<std::string> CROSSING_AT_A_FILLED_CELL = {
    "..X.......",  // 9
    "..X.......", "..X.......",
    "XXXXX.XXXX",  // 6
    "..X.......", "..X.......", "..X.......",
    "..........",  // 2
    "..X.......",
    "..X.......",  // 0
};

// The order of the result follows the checking cells, and a cell shared by two lines belongs to
// the first line listed. With (5, 6) first, (2, 6) comes with row 6; with (2, 2) first, it comes
// with column 2 and is missing from the row.
TEST_F(BoardTest, CellsComeInTheOrderOfTheCheckingCells) {
    Fill(CROSSING_AT_A_FILLED_CELL);
    const struct {
        Coords checking;
        Coords expected;
    } cases[] = {
        {{{5, 6}, {2, 2}}, Concat(Row(6), ColumnWithout(2, 6))},
        {{{2, 2}, {5, 6}},
         Concat(ColumnWithout(2, -1),
                {{0, 6}, {1, 6}, {3, 6}, {4, 6}, {5, 6}, {6, 6}, {7, 6}, {8, 6}, {9, 6}})},
    };
    // The board is not refilled between the cases, so marks left by the first call must not affect
    // the second.
    for (const auto& c : cases) {
        int lines = -1;
        const std::vector<GridElement*> broken = board->HandleBreakingElements(Cells(c.checking), lines);
        EXPECT_EQ(lines, 2) << c.checking.front();
        EXPECT_EQ(Coordinates(broken), c.expected) << "first checking cell " << c.checking.front();
    }
}

TEST_F(BoardTest, OnlyLinesThroughACheckingCellCount) {
    Fill({
        "..........", "..........", "..........", "..........", "..........", "..........", "..........",
        "..........",
        "XXXX.XXXXX",  // 1: completed by (4, 1)
        "XXXXXXXXXX",  // 0: already full, through no checking cell
    });
    int lines = -1;
    // Row 0 is full before the call but holds no checking cell, so only row 1 is reported.
    EXPECT_EQ(Coordinates(board->HandleBreakingElements(Cells({{4, 1}}), lines)), Row(1));
    EXPECT_EQ(lines, 1);

    // The cell (4, 5) completes nothing, so the result must be empty rather than still hold row 1
    // from the call before. An empty list of checking cells gives the same outcome.
    EXPECT_TRUE(board->HandleBreakingElements(Cells({{4, 5}}), lines).empty())
        << "the list is reused, not kept";
    EXPECT_EQ(lines, 0);
    EXPECT_TRUE(board->HandleBreakingElements({}, lines).empty());
    EXPECT_EQ(lines, 0);
}

TEST_F(BoardTest, LineCountUsesTheFirstEntriesAndMarksNothing) {
    Fill(CROSSING_AT_A_FILLED_CELL);
    const std::vector<GridElement*> array = Cells({{2, 2}, {5, 6}});
    // With one entry only (2, 2) counts as filled and completes column 2; with two, (5, 6)
    // completes row 6 as well. A negative count acts as 0, and 7 is limited to the two entries
    // there are.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 2}, {-3, 0}, {7, 2}};
    for (auto [count, expected] : cases) {
        int lines = -1;
        board->CheckElementsCanBreak(array, count, lines);
        EXPECT_EQ(lines, expected) << "count " << count;
    }
    // Counting is a query, so unlike HandleBreakingElements it must leave every cell unmarked.
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int y = 0; y < GRID_SIZE; ++y)
            ASSERT_EQ(board->GetElement(x, y)->brokenState, BrokenElementState::NONE) << x << ", " << y;
}

TEST_F(BoardTest, WorldPointMapsToTheCellUnderItUpToTheBounds) {
    // Exact binary values, so the way into the container's space and back loses nothing.
    boardObject->SetLocalPosition({0.25f, 1.5f, 0});
    boardObject->SetLocalScale({0.5f, 0.5f, 1});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // In the container's space the board runs from -5 up to but not including 5 on both axes, with
    // cells one unit wide. The cell is the whole part of the coordinate plus 5: (4.999, 0.2) gives
    // 9.999 and 5.2, so cell (9, 5), and -0.01 gives 4.99, so 4. NaN must find no cell.
    const struct {
        Vector2 local;
        bool found;
        GridCoordinate cell;
    } cases[] = {
        {{-5, -5}, true, {0, 0}},     {{4.999f, 0.2f}, true, {9, 5}},
        {{0, 0}, true, {5, 5}},       {{-0.01f, -0.01f}, true, {4, 4}},
        {{4.5f, 4.5f}, true, {9, 9}}, {{5, 0}, false, {}},
        {{0, 5}, false, {}},          {{-5.01f, 0}, false, {}},
        {{0, -5.01f}, false, {}},     {{nan, 0}, false, {}},
    };
    for (const auto& c : cases) {
        const Vector3 world = container->TransformPoint({c.local.x, c.local.y, 0});
        GridElement* cell = board->GetElementByWorldPosition(world);
        // An ASSERT, because the comparison below it may only follow the pointer when a cell was
        // expected and found.
        ASSERT_EQ(cell != nullptr, c.found) << c.local.x << ", " << c.local.y;
        if (cell) {
            EXPECT_EQ(cell->coordinate, c.cell) << c.local.x << ", " << c.local.y;
        }
    }
    EXPECT_EQ(board->GetElement(-1, 0), nullptr);
    EXPECT_EQ(board->GetElement(0, 10), nullptr);
}

// The squares' lookup must find, bit for bit, the cells the world-point lookup finds: points on and
// a float step either side of cell edges, through chains with inexact offsets, scales, rotations, a
// zero scale and one deeper than the lookup keeps.
TEST_F(BoardTest, CellLookupFindsWhatTheWorldPointLookupFinds) {
    const struct {
        const char* name;
        Vector3 boardPosition, boardScale;
        float boardRotation;
        std::vector<Vector3> piecePositions;  // the chain above the squares, root first
        Vector3 pieceScale;
        float pieceRotation;
        int extraLevels;
    } cases[] = {
        {"as in play",
         {0, 1.48f, 0},
         {1, 1, 1},
         0,
         {{0, -7.2f, 0}, {-0.5f, 7.68f, 0}, {0, 0, 0}},
         {1, 1, 1},
         0,
         0},
        {"growing piece",
         {0, 1.48f, 0},
         {1, 1, 1},
         0,
         {{0, -7.2f, 0}, {0.3f, 6.1f, 0}},
         {0.85f, 0.85f, 1},
         0,
         0},
        {"scaled board", {0.1f, 1.3f, 0}, {0.9f, 0.7f, 1}, 0, {{0.2f, -0.3f, 0}}, {1, 1, 1}, 0, 0},
        {"turned piece", {0, 1.48f, 0}, {1, 1, 1}, 0, {{0, -7.2f, 0}, {0.1f, 7.3f, 0}}, {1, 1, 1}, 90, 0},
        {"turned board", {0.3f, 0.2f, 0}, {1.1f, 1.1f, 1}, 30, {{0.7f, 0.1f, 0}}, {1, 1, 1}, -30, 0},
        {"flat piece", {0, 0, 0}, {1, 1, 1}, 0, {{0.5f, 0.5f, 0}}, {0, 1, 1}, 0, 0},
        {"deep chain", {0, 1.48f, 0}, {1, 1, 1}, 0, {{0.01f, -0.03f, 0}}, {1, 1, 1}, 0, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boardObject->SetLocalPosition(c.boardPosition);
        boardObject->SetLocalScale(c.boardScale);
        boardObject->SetLocalRotationZ(c.boardRotation);
        GameObject* parent = nullptr;
        // Extra parents go in at the root end of the chain, each with its own small offset, to
        // make the chain deeper than in the other cases.
        for (int i = 0; i < c.extraLevels; ++i) {
            parent = E().CreateObject("Level", parent);
            parent->SetLocalPosition({0.1f * float(i), -0.07f, 0});
        }
        for (const Vector3& position : c.piecePositions) {
            parent = E().CreateObject("Level", parent);
            parent->SetLocalPosition(position);
        }
        // Scale and rotation go on the last object of the chain, the direct parent of the squares.
        // Each case lists at least one position, so parent is not null here.
        parent->SetLocalScale(c.pieceScale);
        parent->SetLocalRotationZ(c.pieceRotation);
        GameObject* square = E().CreateObject("Square", parent);
        GameObject* stray = E().CreateObject("Stray");  // another parent: the lookup's own fallback
        // Made once per case, after the whole chain has been placed. From here on only the square
        // and the stray move, while the parent they are looked up against stays still.
        const Board::CellLookup lookup(*board, parent);
        int found = 0;
        // Visits 25 * 9 * 3 = 675 points per case, reaching past the board on all sides so that
        // misses are compared as well as hits. The added 0.01 keeps y away from the cell edges,
        // leaving x as the axis under test.
        for (int i = -12; i <= 12; ++i)
            for (int j = -12; j <= 12; j += 3)
                for (float nudge : {-1.0f, 0.0f, 1.0f}) {
                    const float x = std::nextafter(0.5f * float(i), nudge * 100), y = 0.5f * float(j) + 0.01f;
                    const Vector3 world = container->TransformPoint({x, y, 0});
                    square->SetPosition(world);
                    stray->SetPosition(world);
                    // Uses the position read back from the square, not the one asked for. Rounding
                    // in the chain can shift it, and under a parent with zero scale the square
                    // cannot reach the point at all.
                    GridElement* expected = board->GetElementByWorldPosition(square->position());
                    ASSERT_EQ(lookup.Under(*square), expected) << x << ", " << y;
                    // Bit for bit, so no rounding can ever put a point on the other side of an edge.
                    const Vector2 point = container->InverseTransformPoint(square->position()).xy();
                    const std::optional<Vector2> inBoard = lookup.PointInBoard(*square);
                    ASSERT_TRUE(inBoard.has_value());
                    // Comparing the raw bits is stricter than comparing floats: 0 and -0 differ,
                    // and two NaNs with the same bits are equal.
                    ASSERT_EQ(std::bit_cast<uint64_t>(*inBoard), std::bit_cast<uint64_t>(point))
                        << x << ", " << y;
                    ASSERT_EQ(lookup.Under(*stray), board->GetElementByWorldPosition(stray->position()));
                    found += expected != nullptr;
                }
        // Two null results also count as agreement, so without this check a case whose points all
        // missed the board would pass and prove nothing.
        EXPECT_GT(found, 100) << "the points must reach the board";
    }
}

const Coords SQUARE = {{0, 0}};
const Coords DOMINO = {{0, 0}, {1, 0}};
const Coords DOMINO_LEFT = {{0, 0}, {-1, 0}};
const Coords DOMINO_DOWN = {{0, 0}, {0, -1}};
const Coords LINE_10 = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}};
// Has to stay below LINE_10, since constants in one file are initialised in the order they are
// written.
const Coords LINE_11 = Concat(LINE_10, {{10, 0}});

// Holes only at (0, 0) and (0, 1), the left edge.
const std::vector<std::string> TWO_HOLES_AT_THE_EDGE = {
    "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX",
    "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", ".XXXXXXXXX", ".XXXXXXXXX",
};
// One hole, at the last anchor the scan reaches.
const std::vector<std::string> HOLE_AT_THE_TOP_RIGHT = {
    "XXXXXXXXX.", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX",
    "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX",
};

// A place needs every offset on the board and empty. With holes at (0, 0) and (0, 1), DOMINO_DOWN
// fits from (0, 1), DOMINO_LEFT would need x = -1, and DOMINO would need the filled (1, 0). The
// single hole at (9, 9) catches a scan that stops one anchor early.
TEST_F(BoardTest, FitAnywhere) {
    const struct {
        const char* name;
        std::vector<std::string> rows;
        Coords piece;
        bool fits;
    } cases[] = {
        {"full board", FULL_ROWS, SQUARE, false},
        {"empty board, ten long", EMPTY_ROWS, LINE_10, true},
        {"empty board, eleven long", EMPTY_ROWS, LINE_11, false},
        {"last anchor", HOLE_AT_THE_TOP_RIGHT, SQUARE, true},
        {"last anchor, too small", HOLE_AT_THE_TOP_RIGHT, DOMINO, false},
        {"offset below the anchor", TWO_HOLES_AT_THE_EDGE, DOMINO_DOWN, true},
        {"offset left of the board", TWO_HOLES_AT_THE_EDGE, DOMINO_LEFT, false},
        {"offset onto a filled cell", TWO_HOLES_AT_THE_EDGE, DOMINO, false},
    };
    for (const auto& c : cases) {
        Fill(c.rows);
        EXPECT_EQ(board->CheckIfAvailableForBlock(c.piece), c.fits) << c.name;
    }
}

TEST_F(BoardTest, ExactlyOnePlaceGivesItsCellsInOffsetOrder) {
    const std::vector<std::string> twoPlaces = {
        "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXX..XXX",
        "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "..XXXXXXXX",
    };
    const std::vector<std::string> onePlace = {
        "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXX..XXX",
        "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX",
    };
    // The free pair in onePlace is (5, 5) and (6, 5). DOMINO covers it from (5, 5) and DOMINO_LEFT
    // from (6, 5), so the same two cells come back in opposite order. LINE_10 fits once in each of
    // the ten empty rows, which is too many.
    const struct {
        const char* name;
        std::vector<std::string> rows;
        Coords piece;
        bool one;
        Coords cells;
    } cases[] = {
        {"two places", twoPlaces, DOMINO, false, {}},
        {"ten places", EMPTY_ROWS, LINE_10, false, {}},
        {"no place", FULL_ROWS, SQUARE, false, {}},
        {"one place", onePlace, DOMINO, true, {{5, 5}, {6, 5}}},
        {"one place, leftward offsets", onePlace, DOMINO_LEFT, true, {{6, 5}, {5, 5}}},
        {"one place, wrong way round", onePlace, DOMINO_DOWN, false, {}},
    };
    for (const auto& c : cases) {
        Fill(c.rows);
        // The list starts with an unrelated cell, so the call must replace its content on success
        // and empty it when there is no single place.
        std::vector<GridElement*> cells = Cells({{9, 9}});  // left over from an earlier call
        EXPECT_EQ(board->CheckIfAvailableOnlyOneSlotForBlock(c.piece, cells), c.one) << c.name;
        EXPECT_EQ(Coordinates(cells), c.cells) << c.name;
    }
}

TEST_F(BoardTest, RecountCountsTheBoardAndNothingElseChangesIt) {
    Fill({
        "1122......", "3.........", "..........", "..........", "..........", "..........", "..........",
        "..........", "..........",
        ".........0",  // a gray cell from a board document without a type
    });
    // Lowers the number of playable colours before the recount. Each of the five then gets an
    // entry even at 0, while Gray has one here only because a gray cell is on the board.
    colourCount = 5;
    board->ConfigureTypeCountCollection();
    const std::map<GridElementType, int> expected = {
        {GridElementType::Gray, 1}, {GridElementType::Blue, 2}, {GridElementType::Yellow, 2},
        {GridElementType::Red, 1},  {GridElementType::Pink, 0}, {GridElementType::Green, 0},
    };
    EXPECT_EQ(board->typeCountDictionary(), expected);

    // Changes two cells behind the count's back, one filled and one emptied; the dictionary must
    // still show the last recount.
    board->GetElement(5, 5)->FillDataAndUpdateDisplay(Data(GridElementType::Pink));
    board->GetElement(0, 9)->ClearData();
    EXPECT_EQ(board->typeCountDictionary(), expected) << "only a recount or the spawner changes the counts";

    // Clearing the board also renews the counts: the five colours go to 0 and the Gray entry
    // disappears.
    board->ClearElements();
    const std::map<GridElementType, int> zero = {
        {GridElementType::Blue, 0}, {GridElementType::Yellow, 0}, {GridElementType::Red, 0},
        {GridElementType::Pink, 0}, {GridElementType::Green, 0},
    };
    EXPECT_EQ(board->typeCountDictionary(), zero) << "no gray count left from the earlier board";
    EXPECT_FALSE(board->GetElement(1, 9)->isFilled());
    EXPECT_EQ(board->GetElement(1, 9)->foregroundRenderer()->sprite(), nullptr);
}

TEST_F(BoardTest, GameOverOnAnEmptyBoardEndsAfterOneFrame) {
    PrefsUtils::SetString(Consts::PREFS_BOARD_SAVED_DATA, "{\"grid\":[]}");
    bool done = false;
    board->HandleLose([&done] { done = true; });
    // Even with no cell to turn gray, the callback must wait for the next frame and not run inside
    // HandleLose.
    EXPECT_FALSE(done);
    EXPECT_EQ(PrefsUtils::GetString(Consts::PREFS_BOARD_SAVED_DATA.key, "unset"), "");
    Step();
    EXPECT_TRUE(done);
}

TEST_F(BoardTest, GameOverTurnsFilledCellsGrayOneByOneColumnByColumn) {
    Fill({
        "..3....5..",
        "..3....5..",
        "..3....5..",
        "..3....5..",
        "..3....5..",
        "..3....5..",
        "..3....5..",
        "..3....5..",
        "..3....5..",
        "..3....5..",
    });
    bool done = false;
    board->HandleLose([&done] { done = true; });
    std::vector<GridCoordinate> order;
    std::vector<int> frames;
    std::set<std::pair<int, int>> gray;
    // Looks at the board before each step and notes the frame in which a cell first shows the gray
    // tile. The limit of 200 frames ends the loop if the callback never comes.
    for (int frame = 0; frame < 200 && !done; ++frame) {
        for (int x : {2, 7})
            for (int y = 0; y < GRID_SIZE; ++y)
                if (board->GetElement(x, y)->foregroundRenderer()->sprite() == tiles[0] &&
                    gray.insert({x, y}).second) {
                    order.push_back({x, y});
                    frames.push_back(frame);
                }
        Step();
    }
    ASSERT_TRUE(done);
    ASSERT_EQ(order.size(), 20u);
    // The shuffled columns one at a time, each walked in the same shuffled row order.
    for (size_t i = 1; i < 10; ++i) EXPECT_EQ(order[i].x, order[0].x);
    for (size_t i = 10; i < 20; ++i) {
        EXPECT_NE(order[i].x, order[0].x);
        EXPECT_EQ(order[i].y, order[i - 10].y);
    }
    // At 60 frames a second 0.05 s is three frames. Two cells turning gray in the same frame would
    // give a gap of 0 and fail here.
    for (size_t i = 1; i < frames.size(); ++i) EXPECT_GE(frames[i] - frames[i - 1], 3) << "0.05 s apart";
    EXPECT_GE(frames.back() - frames.front(), 19 * 3);

    StepSeconds(0.4f);  // the last fades

    for (const GridCoordinate c : order) {
        GridElement* cell = board->GetElement(c.x, c.y);
        EXPECT_TRUE(cell->isFilled());
        // Column 2 was filled with colour 3 and column 7 with colour 5, so the background must now
        // show the cell's former tile while the foreground shows the gray one.
        EXPECT_EQ(cell->backgroundRenderer()->sprite(), tiles[c.x == 2 ? 3 : 5]) << "the tile moves behind";
        const float alpha = cell->foregroundRenderer()->alpha();
        EXPECT_TRUE(alpha >= 0.8f && alpha <= 1.0f) << alpha;
    }
}

TEST_F(BoardTest, UnhighlightAllEndsEveryPreview) {
    Fill(CROSSING_AT_A_FILLED_CELL);
    const GridElementTypeData piece = Data(GridElementType::Green);
    // Mixes three empty cells with the filled (0, 6), because the two kinds go back to different
    // looks: no sprite for an empty cell, its own tile for a filled one.
    for (GridElement* cell : Cells({{5, 6}, {2, 2}, {0, 6}, {9, 9}})) cell->Highlight(piece);
    board->UnhighlightAllElements();
    EXPECT_EQ(board->GetElement(5, 6)->foregroundRenderer()->sprite(), nullptr);
    EXPECT_EQ(board->GetElement(0, 6)->foregroundRenderer()->sprite(), tiles[1]);
    for (GridElement* cell : Cells({{5, 6}, {2, 2}, {0, 6}, {9, 9}})) {
        EXPECT_EQ(cell->state(), GridElementState::NORMAL);
        EXPECT_EQ(cell->foregroundRenderer()->color(), Color::White());
    }
}

}  // namespace
}  // namespace Tolm::Testing

namespace Tolm::Testing {
namespace {

// The rules value holds what the cells hold, whichever cell operation changed them.
TEST_F(BoardTest, TheRulesValueFollowsEveryChangeOfTheCells) {
    Fill(CROSSING_AT_A_FILLED_CELL);
    // Row 6 has nine filled cells, and column 2 adds eight more besides the shared (2, 6).
    EXPECT_EQ(board->state().filledCount(), 9 + 8);
    EXPECT_EQ(board->state().ColourAt(2, 6), GridElementType::Blue);

    // The state must change as soon as the data does, although this call leaves the display for
    // later.
    board->GetElement(5, 6)->FillWithData(Data(GridElementType::Red));  // shown only later
    EXPECT_EQ(board->state().ColourAt(5, 6), GridElementType::Red);
    board->GetElement(0, 6)->ClearData();  // a line cell, still drawn until it breaks
    // Break plays on a cell whose data is already cleared; the Blue tile passed to it must not
    // fill the cell again in the state.
    board->GetElement(0, 6)->Break(Data(GridElementType::Blue));
    EXPECT_FALSE(board->state().IsFilled(0, 6));
    board->GetElement(2, 9)->HandleLose(tiles[0]);
    EXPECT_TRUE(board->state().IsFilled(2, 9)) << "the game-over look keeps the data";

    // Compares all cells, so a change that reached the wrong position in the state would be found
    // too.
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int y = 0; y < GRID_SIZE; ++y)
            ASSERT_EQ(board->state().IsFilled(x, y), board->GetElement(x, y)->isFilled()) << x << ", " << y;
    board->ClearElements();
    EXPECT_EQ(board->state(), BoardState());
}

// What each cell shows: its state, sprite and colour.
struct Look {
    GridElementState state;
    SpritePtr sprite;
    Color color;
    bool operator==(const Look&) const = default;
};

TEST_F(BoardTest, TheDropPreviewChangesOnlyTheCellsWhoseLookChanges) {
    Fill(CROSSING_AT_A_FILLED_CELL);
    const GridElementTypeData piece = Data(GridElementType::Green);
    auto look = [this](int x, int y) {
        const GridElement* cell = board->GetElement(x, y);
        return Look{cell->state(), cell->foregroundRenderer()->sprite(), cell->foregroundRenderer()->color()};
    };
    // A drop on (5, 6) completes row 6; then one on (7, 7) completes nothing.
    int lines = 0;
    const std::vector<GridElement*> first = Cells({{5, 6}});
    const std::vector<GridElement*> row = board->HandleBreakingElements(first, lines);
    board->HighlightDropPreview(first, row, piece);
    // The covered cell (5, 6) is also part of the completed row, yet it gets the look of an empty
    // cell: the piece's tile at half alpha. The filled cells of the row show that tile at full
    // alpha.
    EXPECT_EQ(look(5, 6), (Look{GridElementState::EMPTY_HIGHLIGHT, piece.icon, {1, 1, 1, 0.5f}}));
    EXPECT_EQ(look(0, 6), (Look{GridElementState::FILLED_HIGHLIGHT, piece.icon, Color::White()}));

    // The same drop again changes nothing on screen.
    const uint64_t drawn = E().visualVersion();
    // Passes a fresh copy of the row, so the preview has to recognise the same cells by content
    // and not by the address of the list.
    board->HighlightDropPreview(first, std::vector<GridElement*>(row.begin(), row.end()), piece);
    EXPECT_EQ(E().visualVersion(), drawn) << "a hover over the same cells redraws nothing";

    const std::vector<GridElement*> second = Cells({{7, 7}});
    // No call to UnhighlightAllElements comes between the two previews. The second must itself
    // restore what the first changed and the new one does not cover: (5, 6) goes back to no sprite
    // and the rest of row 6 to Blue.
    board->HighlightDropPreview(second, {}, piece);
    EXPECT_EQ(look(7, 7), (Look{GridElementState::EMPTY_HIGHLIGHT, piece.icon, {1, 1, 1, 0.5f}}));
    EXPECT_EQ(look(5, 6), (Look{GridElementState::NORMAL, nullptr, Color::White()}));
    for (int x = 0; x < GRID_SIZE; ++x)
        if (x != 5) {
            EXPECT_EQ(look(x, 6), (Look{GridElementState::NORMAL, tiles[1], Color::White()})) << x;
        }

    board->UnhighlightAllElements();
    EXPECT_EQ(look(7, 7), (Look{GridElementState::NORMAL, nullptr, Color::White()}));
}

}  // namespace
}  // namespace Tolm::Testing
