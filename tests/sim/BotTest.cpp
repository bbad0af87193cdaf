// The bots' choices on small boards drawn as pictures: the heuristic's order of preference and
// the first-fit scan.
#include <gtest/gtest.h>

#include <vector>

#include "sim/Bot.h"
#include "support/BoardPicture.h"

namespace Tolm::Sim {
namespace {

using Testing::BoardFromRows;

const std::vector<GridCoordinate> DOT{{0, 0}};
const std::vector<GridCoordinate> LINE2{{0, 0}, {1, 0}};
const std::vector<GridCoordinate> LINE3_UP{{0, 0}, {0, 1}, {0, 2}};

TEST(Bot, MeasuresIsolatedCellsAndOpenPairs) {
    struct Case {
        std::vector<std::string> rows;
        int isolated, openPairs;
    } cases[] = {
        {{"XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX",
          "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX"},
         0,
         0},
        // a hole in the middle, one in the corner, and a pair that is not isolated
        {{".XXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXX.XXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX",
          "XXXXXXXXXX", "XXXXXXX..X", "XXXXXXXXXX"},
         2,
         1},
        // the empty board: 90 horizontal and 90 vertical pairs
        {std::vector<std::string>(10, ".........."), 0, 180},
    };
    for (const Case& c : cases) {
        const BoardState board = BoardFromRows(c.rows);
        EXPECT_EQ(IsolatedEmptyCells(board.filled()), c.isolated) << c.rows[0];
        EXPECT_EQ(OpenPairs(board.filled()), c.openPairs) << c.rows[0];
    }
}

TEST(Bot, HeuristicPrefersLinesThenFewerIsolatedCellsThenOpenness) {
    const Footprint dot = Footprint::Of(DOT), line2 = Footprint::Of(LINE2);
    // Row 0 lacks one cell at column 9: the dot there clears it, whichever slot holds it.
    const BoardState oneShort =
        BoardFromRows({"..........", "..........", "..........", "..........", "..........", "..........",
                       "..........", "..........", "..........", "XXXXXXXXX."});
    EXPECT_EQ(ChooseMove(BotKind::Heuristic, oneShort, {&line2, nullptr, &dot}), (BotMove{2, 9, 0}));

    // No line anywhere: the dot goes into the pocket at (0, 0), which would otherwise be left as
    // an isolated cell, rather than into open space.
    const BoardState pocket =
        BoardFromRows({"..........", "..........", "..........", "..........", "..........", "..........",
                       "..........", "..........", "X.........", ".X........"});
    EXPECT_EQ(ChooseMove(BotKind::Heuristic, pocket, {&dot, nullptr, nullptr}), (BotMove{0, 0, 0}));

    // All else equal, the dot goes where it breaks the fewest pairs of empty cells: a corner.
    const BoardState empty;
    EXPECT_EQ(ChooseMove(BotKind::Heuristic, empty, {nullptr, &dot, nullptr}), (BotMove{1, 0, 0}));
}

TEST(Bot, FirstFitTakesTheFirstSlotThatFitsAtTheFirstCellFromTheBottomLeft) {
    const Footprint dot = Footprint::Of(DOT), up = Footprint::Of(LINE3_UP);
    // Row 0 is filled at columns 0 and 1, so the vertical line3 first fits at (2, 0); the dot in
    // slot 2 fits too but comes later.
    const BoardState board =
        BoardFromRows({"..........", "..........", "X.........", "X.........", "X.........", "X.........",
                       "X.........", "X.........", "X.........", "XX........"});
    EXPECT_EQ(ChooseMove(BotKind::FirstFit, board, {nullptr, &up, &dot}), (BotMove{1, 2, 0}));
}

TEST(Bot, NoMoveWhenNothingFits) {
    const Footprint line2 = Footprint::Of(LINE2);
    const BoardState board =
        BoardFromRows({"X.X.X.X.X.", ".X.X.X.X.X", "X.X.X.X.X.", ".X.X.X.X.X", "X.X.X.X.X.", ".X.X.X.X.X",
                       "X.X.X.X.X.", ".X.X.X.X.X", "X.X.X.X.X.", ".X.X.X.X.X"});
    for (BotKind bot : {BotKind::Heuristic, BotKind::FirstFit})
        EXPECT_EQ(ChooseMove(bot, board, {&line2, nullptr, &line2}), std::nullopt) << BotName(bot);
}

}  // namespace
}  // namespace Tolm::Sim
