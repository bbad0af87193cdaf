// Which step files make a step a player can finish, and when a piece covers a step's targets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/BoardState.h"
#include "flow/TutorialData.h"

namespace Tolm::Testing {
namespace {

// A member without its enclosing braces, so that a case can splice it into a larger document. Its
// numberId of 3 counts as a piece, where the table of refusals below uses -1 for a slot without
// one.
const std::string TRAY = R"("blocks":{"blocks":[{"id":"","blockAngle":0,"type":3,"numberId":3}]})";

// Joins raw JSON text, so a case can pass targets of the wrong shape as easily as good ones. The
// comma after `rest` is added here: `rest` must hold at least one member and must not end in a
// comma, or the parser would refuse the text before the rule under test is reached.
std::string Step(const std::string& targets, const std::string& rest = TRAY) {
    return "{" + rest + R"(,"targetPositions":)" + targets + "}";
}

TEST(TutorialData, AStepIsReadWithItsBoardTrayTargetsAndLine) {
    std::string error;
    const auto step = ReadTutorialData(
        R"({"shouldUpdateBoard":true,"board":{"grid":[{"coordX":1,"coordY":2,"type":4}]},)" + TRAY +
            R"(,"targetPositions":[{"coordX":3,"coordY":2},{"coordX":4,"coordY":2}],"text":"Fill it"})",
        error);
    ASSERT_TRUE(step) << error;
    EXPECT_TRUE(step->shouldUpdateBoard);
    EXPECT_EQ(step->boardData["grid"][0]["coordY"], 2);
    EXPECT_EQ(step->blockData["blocks"][0]["numberId"], 3);
    EXPECT_EQ(step->targetPositions, (std::vector<GridCoordinate>{{3, 2}, {4, 2}}));
    EXPECT_EQ(step->text, "Fill it");

    const auto bare = ReadTutorialData(Step(R"([{"coordX":0,"coordY":9}])"), error);
    ASSERT_TRUE(bare) << error;
    EXPECT_FALSE(bare->shouldUpdateBoard) << "a missing key reads as false";
    // The text has no "board" key, yet boardData must still be an object.
    EXPECT_TRUE(bare->boardData.is_object());
    EXPECT_TRUE(bare->text.empty());
}

TEST(TutorialData, StepsAPlayerCouldNotFinishAreRefused) {
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"not json", "not JSON"},
        {"[1,2]", "not a JSON object"},
        {"{" + TRAY + "}", "no target positions"},
        {Step("[]"), "no target positions"},
        {Step(R"({"coordX":1,"coordY":1})"), "no target positions"},
        {Step(R"([{"coordX":10,"coordY":1}])"), "target 0 is not a cell of the board"},
        {Step(R"([{"coordX":1,"coordY":1},{"coordX":1,"coordY":-1}])"),
         "target 1 is not a cell of the board"},
        {Step(R"([{"coordX":1.5,"coordY":1}])"), "target 0 is not a cell of the board"},
        {Step(R"([{"coordX":"1","coordY":1}])"), "target 0 is not a cell of the board"},
        {Step(R"([{"coordY":1}])"), "target 0 is not a cell of the board"},
        {Step(R"([4])"), "target 0 is not a cell of the board"},
        {Step(R"([{"coordX":2,"coordY":3},{"coordX":2,"coordY":3}])"), "target (2, 3) is listed twice"},
        {Step(R"([{"coordX":1,"coordY":1}])", TRAY + R"(,"board":[1])"), "\"board\" is not an object"},
        {Step(R"([{"coordX":1,"coordY":1}])", R"("blocks":"none")"), "\"blocks\" is not an object"},
        {Step(R"([{"coordX":1,"coordY":1}])", R"("blocks":{"blocks":[{"numberId":-1}]})"),
         "the tray has no piece"},
        {Step(R"([{"coordX":1,"coordY":1}])", R"("board":{})"), "the tray has no piece"},
    };
    // The error is declared inside the loop, so a message left by one case cannot satisfy the
    // next.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ReadTutorialData(c.text, error)) << c.text;
        // rfind with position 0 can match only at the start, which makes this a prefix check: the
        // message may go on after the listed words.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << ": " << error;
    }
}

TEST(TutorialData, APieceCoversTheTargetsOnlyExactlyAndOnEmptyCells) {
    // With its origin on (4, 5) the corner fills (4, 5), (5, 5) and (4, 6), which are the three
    // targets in another order. The turned corner has the same number of squares, but no origin
    // puts them on these cells.
    const std::vector<GridCoordinate> corner{{0, 0}, {1, 0}, {0, 1}};
    const std::vector<GridCoordinate> targets{{5, 5}, {4, 5}, {4, 6}};
    BoardState empty;
    BoardState blocked;
    // Fills one of the targets, so the shape still matches and only the occupied cell can make the
    // answer false.
    blocked.Fill(4, 6, GridElementType::Red);
    const struct {
        const char* what;
        const BoardState& board;
        std::vector<GridCoordinate> offsets;
        bool covers;
    } cases[] = {
        {"the corner in its place, targets in any order", empty, corner, true},
        {"a target already filled", blocked, corner, false},
        {"the corner turned the other way", empty, {{0, 0}, {-1, 0}, {0, -1}}, false},
        {"a line of the same size", empty, {{0, 0}, {1, 0}, {2, 0}}, false},
        {"a smaller piece inside the targets", empty, {{0, 0}, {1, 0}}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(CanCoverTargets(c.board, c.offsets, targets), c.covers) << c.what;
}

}  // namespace
}  // namespace Tolm::Testing
