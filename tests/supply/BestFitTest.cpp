/*
 * Tests the search for the placement that clears the most lines, and the suggestion that
 * highlights cells for a piece in hand. Boards are drawn with row 9 first and row 0 last, while
 * results count columns and rows from the bottom left. UseShapes swaps in a small catalogue and a
 * new spawner, and Find packs the search's output arguments into one BestFitResult for comparison.
 * The table tests fix the rules on drawn boards; the last test compares both searches with
 * reference versions on random boards.
 */
#include "supply/BestFit.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/Random.h"
#include "services/Consts.h"
#include "services/PrefsUtils.h"
#include "supply/SpawnerFixture.h"

namespace Tolm::Testing {
namespace {

using A = BlockAngle;
using Coords = std::vector<GridCoordinate>;
using Rows = std::vector<std::string>;

// Shape ids in the fixture's own catalogue. They mean nothing after UseShapes, which numbers its
// shapes from 1 in the order given.
constexpr int LINE2 = 3, SQUARE2 = 6, SQUARE3 = 11;

struct Shape {
    Coords squares;
    std::vector<A> angles;
};

}  // namespace
}  // namespace Tolm::Testing

namespace Tolm {
// Declared in Tolm rather than in the unnamed namespace below, so that GoogleTest finds it by
// argument-dependent lookup when a comparison fails.
std::ostream& operator<<(std::ostream& out, const BestFitResult& r) {
    return out << "{found " << r.found << ", shape " << r.shapeId << ", angle " << int(r.angle) << ", at ("
               << r.x << ", " << r.y << "), lines " << r.lines << "}";
}
std::ostream& operator<<(std::ostream& out, const SuggestionResult& r) {
    return out << "{found " << r.found << ", slot " << r.slot << ", at (" << r.x << ", " << r.y << "), lines "
               << r.lines << ", squares " << r.squares << "}";
}
}  // namespace Tolm

namespace Tolm::Testing {
namespace {

class BestFitTest : public SpawnerTest {
protected:
    // A catalogue of just these shapes, every one usable for fitting.
    void UseShapes(const std::vector<Shape>& shapes) {
        NewBlockSetting setting;
        for (const Shape& shape : shapes) {
            NewBlockData block;
            block.squares = shape.squares;
            block.availableAngles = shape.angles;
            setting.blocks.push_back(std::move(block));
        }
        // Gives the shapes their ids and per-angle lists. It must run before the ids are read
        // below, and they must be read before setting is moved from.
        setting.GenerateBlockDatas();
        Ids all;
        for (const NewBlockData& block : setting.blocks) all.push_back(block.id);
        catalogue = std::move(setting);
        MakeSpawner();
        Initialize(all);
    }

    BestFitResult Find() {
        BestFitResult r;
        r.found = spawner->FindBlockForBestMatching(r.shapeId, r.angle, r.x, r.y, r.lines);
        return r;
    }
};

const Shape DOT{{{0, 0}}, {A::ANGLE_0}};
const Shape LINE2_FLAT{{{0, 0}, {1, 0}}, {A::ANGLE_0}};
const Shape LINE4_FLAT{{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {A::ANGLE_0}};
const Shape SQUARE{{{0, 0}, {1, 0}, {0, 1}, {1, 1}}, {A::ANGLE_0}};

const Rows EMPTY(10, "..........");

TEST_F(BestFitTest, EmptyBoardHasNoLineToClear) {
    // All three shapes fit, but none spans ten cells, so no placement completes a line. A
    // placement that clears nothing counts as not found.
    Initialize({LINE2, SQUARE2, SQUARE3});
    const BestFitResult r = Find();
    EXPECT_EQ(r, (BestFitResult{false, -1, A::ANGLE_0, -1, -1, 0}));
}

// The order of preference: more lines; then fewer squares; then the first found, scanning anchor
// columns, rows within a column, the catalogue and each shape's angles, in that order.
TEST_F(BestFitTest, PreferenceIsMoreLinesThenFewerSquaresThenFirstFound) {
    struct Case {
        const char* what;
        std::vector<Shape> shapes;
        Rows board;
        BestFitResult expected;
    };
    // The four-square line completes row 5 from column 0, and the dot completes row 0 at column 9.
    // Each clears one line, and the scan meets column 0 first, so only the square count can make
    // the dot win.
    const Rows oneAndFourGaps = {
        "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "....XXXXXX",  // row 5
        "..........", "..........", "..........", "..........", "XXXXXXXXX.",  // row 0
    };
    // The gaps start at (0, 9) and (6, 0). Scanning rows before columns would find the lower one
    // first.
    const Rows twoRowGaps = {
        "..XXXXXXXX", "..........", "..........", "..........", "..........",  // row 9
        "..........", "..........", "..........", "..........", "XXXXXX..XX",  // row 0
    };
    const Rows sameColumnGaps = {
        "..........", "..........", "..XXXXXXXX", "..........", "..........",  // row 7
        "..........", "..........", "..XXXXXXXX", "..........", "..........",  // row 2
    };
    // Both angles clear two lines from (0, 0): ANGLE_0 also fills (1, 0) and completes row 0 and
    // column 1, while ANGLE_270 also fills (0, 1) and completes row 1 and column 0. Lines, squares
    // and anchor all tie, which leaves the angle order.
    const Rows cornerGap = {
        "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX",
        "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", ".XXXXXXXXX", "..XXXXXXXX",
    };
    // The square at (8, 0) completes row 1 and columns 8 and 9, but not row 0, which still lacks
    // (1, 0). The dot's best is column 1 through (1, 0), one line.
    const Rows twoOrOneLines = {
        "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX",
        "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXX..", "X.XXXXXX..",
    };
    const Shape turning{{{0, 0}, {1, 0}}, {A::ANGLE_270, A::ANGLE_0}};
    const Shape turningOther{{{0, 0}, {1, 0}}, {A::ANGLE_0, A::ANGLE_270}};
    const Case cases[] = {
        {"fewer squares, found later", {LINE4_FLAT, DOT}, oneAndFourGaps, {true, 2, A::ANGLE_0, 9, 0, 1}},
        {"fewer squares, found first", {DOT, LINE4_FLAT}, oneAndFourGaps, {true, 1, A::ANGLE_0, 9, 0, 1}},
        {"anchor column before row", {LINE2_FLAT}, twoRowGaps, {true, 1, A::ANGLE_0, 0, 9, 1}},
        {"lower row in the same column", {LINE2_FLAT}, sameColumnGaps, {true, 1, A::ANGLE_0, 0, 2, 1}},
        {"earlier in the catalogue", {LINE2_FLAT, LINE2_FLAT}, twoRowGaps, {true, 1, A::ANGLE_0, 0, 9, 1}},
        {"earlier angle", {turning}, cornerGap, {true, 1, A::ANGLE_270, 0, 0, 2}},
        {"earlier angle, other order", {turningOther}, cornerGap, {true, 1, A::ANGLE_0, 0, 0, 2}},
        {"more lines beat fewer squares", {DOT, SQUARE}, twoOrOneLines, {true, 2, A::ANGLE_0, 8, 0, 3}},
    };
    for (const Case& c : cases) {
        Fill(c.board);
        UseShapes(c.shapes);
        EXPECT_EQ(Find(), c.expected) << c.what;
    }
}

TEST_F(BestFitTest, ShapesOutsideTheFitListAreNeverNamed) {
    // A 3 × 3 hole that square3 fills for six lines, and a two-cell gap in row 9.
    const Rows board = {
        "XXXXXXXX..", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX",
        "XXXXXXXXXX", "XXXXXXXXXX", "...XXXXXXX", "...XXXXXXX", "...XXXXXXX",
    };
    // The two-cell line at (8, 9) completes row 9 and columns 8 and 9. SQUARE3 clears more, so it
    // must win when listed and must not appear when it is not.
    const std::pair<Ids, BestFitResult> cases[] = {
        {{LINE2}, {true, LINE2, A::ANGLE_0, 8, 9, 3}},
        {{LINE2, SQUARE3}, {true, SQUARE3, A::ANGLE_0, 0, 0, 6}},
        {{}, {false, -1, A::ANGLE_0, -1, -1, 0}},
    };
    Fill(board);
    for (const auto& [canFit, expected] : cases) {
        MakeSpawner();
        Initialize(canFit);
        EXPECT_EQ(Find(), expected) << canFit.size() << " shapes may fit";
    }
}

// Only square2 fits, at (0, 0): it completes rows 0 and 1, and column 0 unless (0, 5) is open.
const Rows THREE_LINES = {
    "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "X.XXXXXXXX",
    "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "..XXXXXXXX", "..XXXXXXXX",
};
// (0, 5) is open here as well as (1, 5), so neither column completes and only rows 0 and 1 clear.
const Rows TWO_LINES = {
    "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "..XXXXXXXX",
    "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "..XXXXXXXX", "..XXXXXXXX",
};

TEST_F(BestFitTest, SuggestionNeedsTheStoredNumberOfLinesAndAlwaysOne) {
    struct Case {
        const char* what;
        Rows board;
        std::optional<int> stored;
        bool suggested;
    };
    // Threshold 0 shows the separate minimum of one line: two lines pass it, but on the empty
    // board the square fits and clears nothing, so nothing is suggested.
    const Case cases[] = {
        {"3 lines, default threshold 3", THREE_LINES, std::nullopt, true},
        {"2 lines, default threshold 3", TWO_LINES, std::nullopt, false},
        {"2 lines, threshold 2", TWO_LINES, 2, true},
        {"2 lines, threshold 0", TWO_LINES, 0, true},
        {"3 lines, threshold 4", THREE_LINES, 4, false},
        {"no line, threshold 0", EMPTY, 0, false},
    };
    SetRules({Everywhere(1, 100, {SQUARE2})});
    Initialize();
    spawner->LoadSavedBlocks();
    for (const Case& c : cases) {
        Fill(c.board);
        // Removes the value the previous case may have stored, so that a case without one really
        // tests the default.
        PrefsUtils::DeleteKey(Consts::PREFS_BREAKING_LINES_CONDITION_SUGGESTION);
        if (c.stored) PrefsUtils::SetInt(Consts::PREFS_BREAKING_LINES_CONDITION_SUGGESTION, *c.stored);
        spawner->CheckAndHighlightSuggestions();
        const Coords expected = c.suggested ? Coords{{0, 0}, {1, 0}, {0, 1}, {1, 1}} : Coords{};
        EXPECT_EQ(Coordinates(spawner->suggestedElements()), expected) << c.what;
    }
    // The last case left threshold 0 and no suggestion. One must be showing before the pick-up, or
    // the final check would pass without proving anything.
    Fill(THREE_LINES);
    PrefsUtils::DeleteKey(Consts::PREFS_BREAKING_LINES_CONDITION_SUGGESTION);
    spawner->CheckAndHighlightSuggestions();
    ASSERT_EQ(spawner->suggestedElements().size(), 4u);
    spawner->HandleSeletedBlock();
    EXPECT_TRUE(spawner->suggestedElements().empty()) << "picking up a piece clears the suggestion";
}

// Random boards, from sparse to nearly full, with rows and columns a few cells short of complete
// so that ties between placements are common.
void FillRandomBoard(Board& board, Random& random, const GridElementTypeData& colour) {
    // One entry per cell, at x * GRID_SIZE + y: with ten cells a side, (2, 3) is entry 23. For a
    // row, index is y and i runs along x; for a column the roles swap.
    std::array<bool, GRID_IN_ROW_SIZE> filled{};
    const float density = random.Range(0.2f, 0.95f);
    for (bool& cell : filled) cell = random.value() < density;
    const int nearlyFull = random.Range(0, 5);
    for (int line = 0; line < nearlyFull; ++line) {
        const bool row = random.Range(0, 2) == 0;
        const int index = random.Range(0, GRID_SIZE);
        for (int i = 0; i < GRID_SIZE; ++i)
            filled[size_t(row ? i * GRID_SIZE + index : index * GRID_SIZE + i)] = true;
        // One to three draws, as the upper bound is left out. The same cell may be drawn twice, so
        // there may be fewer distinct holes.
        for (int holes = random.Range(1, 4); holes > 0; --holes) {
            const int i = random.Range(0, GRID_SIZE);
            filled[size_t(row ? i * GRID_SIZE + index : index * GRID_SIZE + i)] = false;
        }
    }
    for (int x = 0; x < GRID_SIZE; ++x) {
        for (int y = 0; y < GRID_SIZE; ++y) {
            GridElement* cell = board.GetElement(x, y);
            if (filled[size_t(x * GRID_SIZE + y)])
                cell->FillWithData(colour);
            else
                cell->ClearData();
        }
    }
}

TEST_F(BestFitTest, FastSearchesAgreeWithTheCellByCellReferenceOnRandomBoards) {
    constexpr int BOARDS = 3000;
    Initialize();
    // A reference into the spawner's own records: the canUseForFit flags set below must reach the
    // search under test as well as the reference search.
    std::vector<BlockSpawnData>& records = spawner->blockSpawnDatas();
    Random random(20260101);
    int found = 0, suggested = 0;
    for (int b = 0; b < BOARDS; ++b) {
        FillRandomBoard(*board, random, Data(GridElementType::Blue));
        for (BlockSpawnData& record : records) record.canUseForFit = random.Range(0, 4) != 0;
        std::array<const std::vector<GridCoordinate>*, 3> pieces{};
        for (auto& piece : pieces) {
            if (random.Range(0, 6) == 0) continue;  // an empty slot now and then
            const BlockSpawnData& record = records[size_t(random.Range(0, int(records.size())))];
            piece = &record.GetChildrenCoordinatesByAngle(
                record.availableAngles[size_t(random.Range(0, int(record.availableAngles.size())))]);
        }

        const BestFitResult reference = ReferenceFindBestFit(*board, records);
        EXPECT_EQ(Find(), reference) << "board " << b;
        const SuggestionResult referenceSuggestion = ReferenceFindSuggestion(*board, pieces);
        EXPECT_EQ(FindSuggestion(board->state(), pieces), referenceSuggestion) << "board " << b;
        found += reference.found;
        suggested += referenceSuggestion.found;
        // Stops at the first disagreement; otherwise one fault could repeat for thousands of
        // boards. The counts below may then fail too, as a consequence.
        if (HasFailure()) break;
    }
    // The boards must exercise both outcomes for the comparison to mean anything.
    EXPECT_GT(found, BOARDS / 4);
    EXPECT_LT(found, BOARDS);
    EXPECT_GT(suggested, BOARDS / 4);
}

}  // namespace
}  // namespace Tolm::Testing
