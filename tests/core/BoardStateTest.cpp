/*
 * Tests BoardState, the plain value that holds which cells are filled and with what colour,
 * without an engine or any scene objects. The fit queries are compared with PlacesCellByCell, a
 * slow and direct form of the same rule, over awkward shapes and both hand-made and generated
 * boards. The other tests use small pictures turned into states by BoardFromRows to check line
 * completion, colour counts and copying. In those pictures the first string is row 9 and the last
 * is row 0.
 */
#include "core/BoardState.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/BoardPicture.h"

namespace Tolm {
namespace {

using Coords = std::vector<GridCoordinate>;

using Testing::BoardFromRows;

// The rule as it reads: each anchor in turn, each offset on the board and empty.
std::vector<GridCoordinate> PlacesCellByCell(const BoardState& state, const Coords& offsets) {
    // Collects every anchor where the shape fits, column by column from (0, 0). The anchor itself
    // must be empty even when the shape has no square there: {{2, 0}, {3, 0}} at (0, 0) needs (0,
    // 0), (2, 0) and (3, 0) free.
    std::vector<GridCoordinate> places;
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int y = 0; y < GRID_SIZE; ++y) {
            if (state.IsFilled(x, y)) continue;
            bool fits = true;
            for (const GridCoordinate& o : offsets) {
                const int cx = x + o.x, cy = y + o.y;
                // The bounds are tested before IsFilled, so the state is never asked about a cell
                // off the board. Once one offset fails, the remaining ones cannot turn fits back
                // to true.
                fits =
                    fits && cx >= 0 && cx < GRID_SIZE && cy >= 0 && cy < GRID_SIZE && !state.IsFilled(cx, cy);
            }
            if (fits) places.push_back({x, y});
        }
    return places;
}

// Shapes the bit tests could get wrong: offsets on every side of the anchor, an anchor that is
// not a square, a repeated square, the whole width and height, and wider than the board.
const std::vector<Coords>& AwkwardShapes() {
    // On the ten by ten board some of these have very few anchors. {0, 0} with {-9, 9} fits only
    // from (9, 0), reaching (0, 9), while an offset of 10 to the side or down fits nowhere.
    static const std::vector<Coords> shapes = {
        {{0, 0}},
        {{0, 0}, {1, 0}},
        {{0, 0}, {-1, 0}},
        {{0, 0}, {0, -1}, {0, -2}},
        {{0, 0}, {1, 0}, {2, 0}, {1, -1}},
        {{0, 0}, {1, 1}, {2, 2}},
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}},
        {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}},
        {{2, 0}, {3, 0}},  // the anchor is no square but must be empty too
        {{0, 0}, {0, 0}, {1, 0}},
        {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}},
        {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}, {0, 8}, {0, 9}},
        {{0, 0}, {-9, 9}},
        {{0, 0}, {10, 0}},
        {{0, 0}, {0, -10}},
    };
    return shapes;
}

TEST(BoardState, FitTestsAgreeWithTheCellByCellRuleOnHardAndRandomBoards) {
    std::vector<BoardState> boards = {
        BoardState(),
        BoardFromRows(std::vector<std::string>(GRID_SIZE, "XXXXXXXXXX")),
        BoardFromRows(std::vector<std::string>(GRID_SIZE, ".X.X.X.X.X")),  // one-cell gaps in every row
        BoardFromRows({"XXXXXXXXXX", "..........", "XXXXXXXXXX", "..........", "XXXXXXXXXX", "..........",
                       "XXXXXXXXXX", "..........", "XXXXXXXXXX", ".........."}),
        BoardFromRows({"..........", ".X.X.X.X.X", "..........", ".X.X.X.X.X", "..........", ".X.X.X.X.X",
                       "..........", ".X.X.X.X.X", "..........", ".X.X.X.X.X"}),  // 25 %, no 2 x 2 anywhere
        BoardFromRows({"XXXXXXXXX.", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX",
                       "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", ".XXXXXXXX."}),  // corners only
    };
    // A fixed seed makes each run test the same boards, so a failure named by its board number can
    // be repeated.
    uint64_t seed = 12345;
    // Unsigned arithmetic wraps by definition, which this generator relies on. The shift drops the
    // low bits, which repeat after short periods in a generator of this kind.
    auto next = [&seed] { return (seed = seed * 6364136223846793005u + 1442695040888963407u) >> 33; };
    for (int b = 0; b < 300; ++b) {
        BoardState random;
        // Each board gets its own density from 0 to 99 percent, so the set ranges from empty to
        // almost full. At 0 the test below is never true and nothing is filled.
        const uint64_t density = next() % 100;
        for (int x = 0; x < GRID_SIZE; ++x)
            for (int y = 0; y < GRID_SIZE; ++y)
                if (next() % 100 < density) random.Fill(x, y, GridElementType::Red);
        boards.push_back(random);
    }
    for (size_t b = 0; b < boards.size(); ++b) {
        for (size_t s = 0; s < AwkwardShapes().size(); ++s) {
            const Coords& shape = AwkwardShapes()[s];
            const std::vector<GridCoordinate> places = PlacesCellByCell(boards[b], shape);
            const Footprint footprint = Footprint::Of(shape);
            EXPECT_EQ(boards[b].FitsAnywhere(shape), !places.empty()) << "board " << b << ", shape " << s;
            // Only the number of corners is compared with the number of anchors, not their
            // positions.
            EXPECT_EQ(Cells::Count(boards[b].FittingCorners(footprint)), int(places.size()))
                << "board " << b << ", shape " << s;
            const std::optional<GridCoordinate> only = boards[b].OnlyPlace(footprint);
            EXPECT_EQ(only.has_value(), places.size() == 1) << "board " << b << ", shape " << s;
            // Both sides are checked again because a failed EXPECT above does not stop the test,
            // and reading an empty optional or an empty list would be undefined.
            if (only && places.size() == 1) {
                EXPECT_EQ(*only, places.front()) << "board " << b << ", shape " << s;
            }
            for (const GridCoordinate& p : places) {
                EXPECT_TRUE(boards[b].FitsAt(shape, p.x, p.y));
                // Combining the bits with OR makes a repeated offset count once, so {0, 0}, {0,
                // 0}, {1, 0} gives two squares. An anchor that is not a square adds no bit.
                CellBits squares = 0;
                for (const GridCoordinate& o : shape) squares |= Cells::Bit(p.x + o.x, p.y + o.y);
                EXPECT_EQ(footprint.SquaresAt(p.x, p.y) == squares, true) << "board " << b << ", shape " << s;
            }
            // Stops at the first failing pair of board and shape, since 306 boards with 15 shapes
            // each could otherwise flood the output.
            if (HasFailure()) return;
        }
    }
}

TEST(BoardState, LinesAreThoseThroughTheCoveredCellsThatTheyComplete) {
    const BoardState state = BoardFromRows({
        ".......X..",  // 9
        ".......X..", ".......X..", ".......X..", ".......X..", ".......X..",
        "XXXXXXX.XX",  // 3: only (7, 3) missing
        ".......X..", ".......X..",
        "XXXXXXXXXX",  // 0: already full, crossed by nothing below
    });
    // The expected lines give the row mask first and the column mask second, so {1u << 3, 1u << 7}
    // means row 3 and column 7. Covered cells count as filled although the state itself does not
    // change.
    const struct {
        const char* name;
        CellBits covered;
        CompletedLines lines;
    } cases[] = {
        {"the crossing cell completes its row and column", Cells::Bit(7, 3), {1u << 3, 1u << 7}},
        {"a full row no covered cell crosses is not counted", Cells::Bit(2, 5), {}},
        {"a covered cell in a full row completes it", Cells::Bit(4, 0), {1u << 0, 0}},
        {"nothing covered", 0, {}},
        {"covered cells off the board are ignored", CellBits(1) << 120, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(state.LinesCompletedBy(c.covered), c.lines) << c.name;
    }
    const CompletedLines both{1u << 3, 1u << 7};
    EXPECT_EQ(both.count(), 2);
    // Row 3 and column 7 have ten cells each and share (7, 3), which makes 10 + 10 - 1 = 19.
    EXPECT_EQ(Cells::Count(both.cells()), 19) << "the crossing cell belongs to both lines once";
}

TEST(BoardState, ColoursAreCountedPerFilledCellAndACopyIsIndependent) {
    BoardState state = BoardFromRows({
        "11........",
        "2.........",
        "..........",
        "..........",
        "..........",
        "..........",
        "..........",
        "..........",
        "..........",
        "0........3",
    });
    EXPECT_EQ(state.ColourAt(0, 9), GridElementType::Blue);
    EXPECT_EQ(state.ColourAt(0, 0), GridElementType::Gray);
    // An empty cell and a position off the board both give no colour, so callers need no bounds
    // check first.
    EXPECT_EQ(state.ColourAt(5, 5), std::nullopt);
    EXPECT_EQ(state.ColourAt(-1, 0), std::nullopt);

    // Starting with two zero entries shows both effects: Orange, which is not on the board, keeps
    // its 0, and colours without an entry get one.
    std::map<GridElementType, int> counts{{GridElementType::Blue, 0}, {GridElementType::Orange, 0}};
    state.CountColours(counts);
    EXPECT_EQ(counts, (std::map<GridElementType, int>{{GridElementType::Gray, 1},
                                                      {GridElementType::Blue, 2},
                                                      {GridElementType::Yellow, 1},
                                                      {GridElementType::Red, 1},
                                                      {GridElementType::Orange, 0}}));

    BoardState copy = state;
    // Row 9 holds two of the five cells, so clearing it leaves three and the Pink cell makes four.
    // Column 0 keeps (0, 8) and (0, 0).
    copy.Clear(CompletedLines{1u << 9, 0}.cells());
    copy.Fill(3, 3, GridElementType::Pink);
    EXPECT_EQ(state.filledCount(), 5);
    EXPECT_EQ(copy.filledCount(), 4);
    EXPECT_EQ(copy.rowCount(9), 0);
    EXPECT_EQ(copy.columnCount(0), 2);
    copy.Clear(3, 3);
    // With (3, 3) emptied and the two Blue cells put back, the copy must equal the original in
    // everything that the comparison covers, not just in its filled cells.
    copy.Fill(Cells::Bit(0, 9) | Cells::Bit(1, 9), GridElementType::Blue);
    EXPECT_EQ(copy, state) << "a cell filled and emptied again leaves no trace";
}

}  // namespace
}  // namespace Tolm
