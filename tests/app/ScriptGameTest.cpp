// A scripted game through the tolm binary: drops land where the script says, the dump shows
// them, the same script gives the same game, and waits for a state time out with status 3.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/RunTolm.h"
#include "support/EngineFixture.h"

namespace Tolm::Testing {
namespace {

using Json = nlohmann::ordered_json;

// Runs scripts through the real binary. Script, data folders and dumps share one temporary folder,
// and the seed is fixed unless a test passes another, so a tray seen in one run comes up again in
// the next.
class ScriptGame : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return work.path() + "/" + name; }
    // A fresh data folder per run, so each run is a first start (past the tutorial) with the seed.
    ProcessResult Run(const std::string& script, const std::string& dataName, const std::string& seed = "7") {
        // Every run overwrites the same script file, while the data folder is chosen by name;
        // reusing a name continues with the store already there.
        WriteFile(Path("script.txt"), script);
        StartPastTheTutorial(Path(dataName));
        return RunTolm({"--headless", "--data-dir", Path(dataName), "--assets", SourcePath("assets"),
                        "--seed", seed, "--script", Path("script.txt")});
    }
    // Parsing with exceptions off turns a missing or broken dump into a discarded value, which
    // then fails the checks instead of throwing.
    Json Read(const std::string& name) const { return Json::parse(ReadFile(Path(name)), nullptr, false); }

    TempDir work;
};

// Each piece of the first tray goes into its own corner box of the board, anchored so that all
// its squares fall inside the box.
TEST_F(ScriptGame, DropsPlaceTheFirstTrayWhereTheScriptSays) {
    const std::string start = "until Playing\ndump " + Path("start.json") + "\n";
    // A first run only looks at the tray. The second, with the same seed but a new folder, gets
    // the same pieces and can place them by plan.
    ASSERT_EQ(Run(start, "look").exitCode, 0);
    const Json first = Read("start.json");
    ASSERT_EQ(first["state"], "Playing");
    ASSERT_EQ(first["tray"].size(), 3u);

    // The lowest column and row of each piece's box, by slot.
    const std::pair<int, int> boxes[] = {{0, 0}, {5, 5}, {0, 6}};
    std::string script = start;
    std::map<std::pair<int, int>, int> expected;
    int squares = 0;
    for (int slot = 0; slot < 3; ++slot) {
        const Json& piece = first["tray"][slot];
        ASSERT_FALSE(piece.is_null()) << slot;
        // Offsets are relative to the piece's anchor and may be negative. Starting from 0 gives
        // the distance from the anchor to its lowest square, or 0 if none lies below it.
        int minX = 0, minY = 0;
        for (const Json& offset : piece["relative"]) {
            minX = std::min(minX, offset[0].get<int>());
            minY = std::min(minY, offset[1].get<int>());
        }
        // Shifts the anchor so that the lowest square meets the box corner: with box column 5 and
        // minX -1 the anchor goes to column 6, and the leftmost square lands on 5.
        const int col = boxes[slot].first - minX, row = boxes[slot].second - minY;
        for (const Json& offset : piece["relative"])
            expected[{col + offset[0].get<int>(), row + offset[1].get<int>()}] = piece["type"].get<int>();
        squares += int(piece["relative"].size());
        // The second of waiting lets each drop finish before the next line picks up a piece.
        script += "drop " + std::to_string(slot) + " " + std::to_string(col) + " " + std::to_string(row) +
                  "\nwait 1\n";
    }
    script += "dump " + Path("end.json") + "\n";

    const ProcessResult run = Run(script, "play");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Json end = Read("end.json");
    std::map<std::pair<int, int>, int> grid;
    for (const Json& cell : end["grid"])
        grid[{cell["coordX"].get<int>(), cell["coordY"].get<int>()}] = cell["type"].get<int>();
    // Comparing whole maps also catches extra squares, and shows that no line was cleared. That is
    // why the score below is just the number of squares placed.
    EXPECT_EQ(grid, expected) << end.dump();
    EXPECT_EQ(end["score"], squares);
    EXPECT_EQ(end["placedBlockCount"], 3);
    EXPECT_EQ(end["spawnedCount"], 2) << "the used-up tray was refilled";

    ASSERT_EQ(Run(script, "again").exitCode, 0);
    // The third run overwrites end.json, but end still holds the second run's dump. Comparing text
    // works because ordered_json writes the keys in the order it read them.
    EXPECT_EQ(ReadFile(Path("end.json")), end.dump() + "\n") << "the same script and seed, the same game";
}

TEST_F(ScriptGame, StateDumpHasEveryFieldInOrder) {
    ASSERT_EQ(Run("until Playing\ndump " + Path("state.json") + "\n", "data").exitCode, 0);
    const Json state = Read("state.json");
    std::vector<std::string> keys;
    // The order can be checked only because Json is ordered_json; the default json type would sort
    // the keys by name.
    for (const auto& item : state.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"frame", "state", "score", "highScore", "gotHighScore",
                                              "spawnedCount", "placedBlockCount", "tutorial", "grid", "tray",
                                              "suggested"}));
    std::vector<std::string> pieceKeys;
    for (const auto& item : state["tray"][0].items()) pieceKeys.push_back(item.key());
    EXPECT_EQ(pieceKeys, (std::vector<std::string>{"numberId", "blockAngle", "type", "canMove", "relative"}));
}

// "-" for a dump is standard output, as it is standard input for the script.
TEST_F(ScriptGame, DumpsToADashGoToStandardOutput) {
    WriteFile(Path("script.txt"), "until Playing\ndump -\nframes 1\n");
    // Calls the binary directly because Run has no way to pass --dump. The script's own dump
    // prints first, and the one from the option follows when the script has ended.
    const ProcessResult run = RunTolm({"--headless", "--data-dir", Path("data"), "--assets",
                                       SourcePath("assets"), "--script", Path("script.txt"), "--dump", "-"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // A dump is a single line, so the first newline separates the two.
    const auto newline = run.out.find('\n');
    ASSERT_NE(newline, std::string::npos) << run.out;
    const Json during = Json::parse(run.out.substr(0, newline), nullptr, false);
    const Json after = Json::parse(run.out.substr(newline + 1), nullptr, false);
    ASSERT_FALSE(during.is_discarded()) << run.out;
    ASSERT_FALSE(after.is_discarded()) << run.out;
    EXPECT_EQ(during["state"], "Playing");
    // Just 'frames 1' lies between the two dumps, so their frame numbers differ by one.
    EXPECT_EQ(after["frame"].get<int>(), during["frame"].get<int>() + 1);
}

TEST_F(ScriptGame, UntilAStateThatNeverComesExitsThreeNamingTheLine) {
    const ProcessResult run = Run("until Playing\nuntil Lose 2\nframes 1\n", "data");
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_NE(run.err.find("script line 2: the game did not reach Lose within 2 s; it is Playing"),
              std::string::npos)
        << run.err;
}

TEST_F(ScriptGame, BadUntilAndDropLinesStopTheScriptWithStatusTwo) {
    // Slots run from 0 to 2 and columns and rows from 0 to 9, so 3, 10 and -1 fall just outside.
    // An until limit must be a number above 0. The last case is well formed and fails only once
    // the game is running, yet ends with the same status.
    const std::pair<const char*, const char*> cases[] = {
        {"until Paused\n", "script line 1: expected 'until STATE [S]'"},
        {"until Lose 0\n", "script line 1: expected 'until STATE [S]'"},
        {"until Lose soon\n", "script line 1: expected 'until STATE [S]'"},
        {"drop 3 0 0\n", "script line 1: expected 'drop SLOT COL ROW'"},
        {"drop 0 10 0\n", "script line 1: expected 'drop SLOT COL ROW'"},
        {"drop 0 0 -1\n", "script line 1: expected 'drop SLOT COL ROW'"},
        {"drop 0 0\n", "script line 1: expected 'drop SLOT COL ROW'"},
        // Slot 1 was used by the first drop: nothing is left there to pick up.
        {"until Playing\ndrop 1 5 5\nwait 1\ndrop 1 4 4\n", "script line 4: drop: slot 1 holds no piece"},
    };
    for (const auto& [script, message] : cases) {
        const ProcessResult run = Run(script, "data");
        EXPECT_EQ(run.exitCode, 2) << script;
        EXPECT_NE(run.err.find(message), std::string::npos) << script << run.err;
    }
}

}  // namespace
}  // namespace Tolm::Testing
