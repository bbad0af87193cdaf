// A game in progress survives leaving the app: what focus loss and quitting store, byte for
// byte, and what the next start makes of stored games, good and bad.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/Board.h"
#include "core/ScoreController.h"
#include "flow/GameManager.h"
#include "services/Consts.h"
#include "supply/BlockSetting.h"
#include "supply/BlockSpawner.h"
#include "support/BoardPicture.h"
#include "support/GameFixture.h"
#include "ui/GameDisplay.h"

namespace Tolm::Testing {
namespace {

using Json = nlohmann::ordered_json;

constexpr Piece DOT{1, BlockAngle::ANGLE_0, GridElementType::Red};
const std::string EMPTY_SLOT = R"({"id":"","numberId":-1,"blockAngle":0,"type":-1})";

std::string Number(const Json& value) {
    return std::to_string(value.get<int>());
}

// The documents spelled out by hand from the state dump, to hold the writers to the format.
std::string BoardText(const Json& grid) {
    if (grid.empty()) return "{}";
    std::string text = R"({"grid":[)";
    for (size_t i = 0; i < grid.size(); ++i)
        text += std::string(i ? "," : "") + R"({"coordX":)" + Number(grid[i]["coordX"]) + R"(,"coordY":)" +
                Number(grid[i]["coordY"]) + R"(,"type":)" + Number(grid[i]["type"]) + "}";
    return text + "]}";
}

std::string SlotText(const Json& slot) {
    if (slot.is_null()) return EMPTY_SLOT;
    return R"({"id":"","blockAngle":)" + Number(slot["blockAngle"]) + R"(,"type":)" + Number(slot["type"]) +
           R"(,"numberId":)" + Number(slot["numberId"]) + "}";
}

std::string List(const std::vector<int>& values) {
    std::string text = "[";
    for (size_t i = 0; i < values.size(); ++i) text += (i ? "," : "") + std::to_string(values[i]);
    return text + "]";
}

struct ShapeCounters {
    std::vector<int> spawnedOnARow;
    std::vector<int> lastAngles;
    bool operator==(const ShapeCounters&) const = default;
};

class SaveRestoreTest : public GameTest {
protected:
    ShapeCounters Counters() {
        ShapeCounters counters;
        for (const BlockSpawnData& record : Spawner().blockSpawnDatas()) {
            counters.spawnedOnARow.push_back(record.spawnedCountOnARow);
            counters.lastAngles.push_back(int(record.lastSpawnAngle));
        }
        return counters;
    }
    std::string TrayText(const Json& dump) {
        const ShapeCounters counters = Counters();
        std::string text = R"({"blocks":[)";
        for (int slot = 0; slot < 3; ++slot)
            text += std::string(slot ? "," : "") + SlotText(dump["tray"][slot]);
        return text + R"(],"spawnedCount":)" + Number(dump["spawnedCount"]) + R"(,"allBlockSpawnedCount":)" +
               List(counters.spawnedOnARow) + R"(,"lastSpawnedAngles":)" + List(counters.lastAngles) + "}";
    }
    // The dump without what a new process does not keep: the frame, the game's placement count
    // and whether this run beat the high score.
    static Json Kept(Json dump) {
        dump.erase("frame");
        dump.erase("placedBlockCount");
        dump.erase("gotHighScore");
        return dump;
    }
    // A first tray of dots in the top row, then one dealt piece placed where it has room: the
    // game is at turn 2 with a piece used, a score and shape counters under way.
    void PlayIntoTheSecondTray() {
        SetTray({DOT, DOT, DOT});
        for (int slot = 0; slot < 3; ++slot) {
            ASSERT_TRUE(Drop(slot, 7 + slot, 9));
            Seconds(1);
        }
        const Json dealt = Dump()["tray"][1];
        ASSERT_FALSE(dealt.is_null());
        int minX = 0, minY = 0;
        for (const Json& offset : dealt["relative"]) {
            minX = std::min(minX, offset[0].get<int>());
            minY = std::min(minY, offset[1].get<int>());
        }
        ASSERT_TRUE(Drop(1, 1 - minX, 1 - minY));
        Seconds(1);
        ASSERT_EQ(Dump()["spawnedCount"], 2);
        ASSERT_TRUE(Dump()["tray"][1].is_null());
    }
    // Leaves the game in progress by `leave`, checks both stored documents to the byte, and
    // starts again: the same game is back.
    void LeaveAndComeBack(const std::function<void()>& leave) {
        PlayIntoTheSecondTray();
        const Json before = Dump();
        const ShapeCounters counters = Counters();
        const std::string boardText = BoardText(before["grid"]);
        const std::string trayText = TrayText(before);
        leave();
        EXPECT_EQ(StoredText(Consts::PREFS_BOARD_SAVED_DATA), boardText);
        EXPECT_EQ(StoredText(Consts::PREFS_BLOCK_SAVED_DATA), trayText);
        EXPECT_EQ(StoredInt(Consts::PREFS_LAST_SCORE), before["score"].get<int>());

        Restart();
        EXPECT_EQ(Kept(Dump()), Kept(before));
        EXPECT_EQ(Counters(), counters) << "shape counters";
        Focus(false);
        EXPECT_EQ(StoredText(Consts::PREFS_BOARD_SAVED_DATA), boardText) << "written again the same";
        EXPECT_EQ(StoredText(Consts::PREFS_BLOCK_SAVED_DATA), trayText);
    }
};

TEST_F(SaveRestoreTest, FocusLossSavesTheGameAndTheNextStartRestoresIt) {
    LeaveAndComeBack([&] { Focus(false); });
}

// With no tutorial to show, the first start marks it shown, so that first game keeps its score.
TEST_F(SaveRestoreTest, TheFirstGameOnAFreshInstallKeepsItsScore) {
    std::map<std::string, std::optional<std::string>> noSteps;
    for (int step = 1; step <= 5; ++step)
        noSteps["Board_Tutorial_" + std::to_string(step) + ".json"] = std::nullopt;
    SetAssets(AssetsWith(noSteps));
    Store(Consts::PREFS_SHOWN_TUTORIAL, 0);
    Restart();
    EXPECT_EQ(StoredInt(Consts::PREFS_SHOWN_TUTORIAL), 1);
    LeaveAndComeBack([&] { Focus(false); });
}

TEST_F(SaveRestoreTest, QuittingSavesTheGameAsAFocusLossDoes) {
    LeaveAndComeBack([&] { Quit(); });
}

// Leaving before start-up has read the stored scores keeps them: the zeros the score holds by
// then are no game's.
TEST_F(SaveRestoreTest, LeavingInTheFirstFramesOfStartUpKeepsTheStoredScores) {
    Store(Consts::PREFS_LAST_SCORE, 120);
    Store(Consts::PREFS_HIGH_SCORE, 300);
    for (long frames : {0L, 1L, 2L, 3L, 5L, 10L}) {
        SCOPED_TRACE(testing::Message() << "quit after " << frames << " frames");
        Relaunch();
        Frames(frames);
        Quit();
        EXPECT_EQ(StoredInt(Consts::PREFS_LAST_SCORE), 120);
        EXPECT_EQ(StoredInt(Consts::PREFS_HIGH_SCORE), 300);
    }
    Restart();
    EXPECT_EQ(Game().score()->currentScore(), 120);
    EXPECT_EQ(Game().score()->highScore(), 300);
}

TEST_F(SaveRestoreTest, StartUpMakesAGameOfWhateverTrayWasStored) {
    const struct {
        const char* what;
        std::string board;
        std::string tray;
        std::vector<int> numberIds;  // per slot, 0 for an empty slot, -1 for any dealt piece
        int spawnedCount;
        size_t filledCells;
    } cases[] = {
        {"nothing stored", "", "", {-1, -1, -1}, 1, 0},
        {"an empty tray stored as the empty text",
         R"({"grid":[{"coordX":2,"coordY":7,"type":3}]})",
         "",
         {-1, -1, -1},
         1,
         1},
        {"three empty entries",
         "{}",
         R"({"blocks":[)" + EMPTY_SLOT + "," + EMPTY_SLOT + "," + EMPTY_SLOT + R"(],"spawnedCount":4})",
         {0, 0, 1},
         4,
         0},
        {"no entries", "", R"({"blocks":[],"spawnedCount":3})", {-1, -1, -1}, 3, 0},
        {"texts that are not JSON", R"({"grid":[{"coordX":2)", "not a tray", {-1, -1, -1}, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Store(Consts::PREFS_BOARD_SAVED_DATA, c.board);
        Store(Consts::PREFS_BLOCK_SAVED_DATA, c.tray);
        Restart();
        const Json dump = Dump();
        EXPECT_EQ(dump["state"], "Playing");
        EXPECT_EQ(dump["spawnedCount"], c.spawnedCount);
        EXPECT_EQ(dump["grid"].size(), c.filledCells);
        for (int slot = 0; slot < 3; ++slot) {
            const Json& entry = dump["tray"][slot];
            if (c.numberIds[size_t(slot)] == 0)
                EXPECT_TRUE(entry.is_null()) << "slot " << slot;
            else if (c.numberIds[size_t(slot)] > 0)
                EXPECT_EQ(entry["numberId"], c.numberIds[size_t(slot)]) << "slot " << slot;
            else
                EXPECT_FALSE(entry.is_null()) << "slot " << slot;
        }
    }
}

// Row 0 one short, and a cell that stays: a focus loss while the dot that completes the row is
// being placed stores the game as it stands once the row has gone, bonus included.
TEST_F(SaveRestoreTest, AFocusLossDuringAPlacementStoresTheGameAsThePlacementLeavesIt) {
    const std::vector<std::string> board = {
        "..........", "..........", "..........", "..........", "...X......",  // (3, 5)
        "..........", "..........", "..........", "..........", "XXXXXXXXX.",
    };
    const std::string after = R"({"grid":[{"coordX":3,"coordY":5,"type":1}]})";
    const struct {
        const char* when;
        int framesAfterRelease;
    } cases[] = {{"settling, before the cells fill", 1}, {"while the row breaks", 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        Store(Consts::PREFS_LAST_SCORE, 0);
        Restart();
        SetBoard(board);
        SetTray({DOT, DOT, DOT});
        ASSERT_TRUE(Drop(0, 9, 0));
        Frames(c.framesAfterRelease);
        Focus(false);
        EXPECT_EQ(StoredText(Consts::PREFS_BOARD_SAVED_DATA), after);
        EXPECT_EQ(StoredInt(Consts::PREFS_LAST_SCORE), 11);
        EXPECT_EQ(StoredText(Consts::PREFS_BLOCK_SAVED_DATA).find(R"({"blocks":[)" + EMPTY_SLOT + ","), 0u)
            << StoredText(Consts::PREFS_BLOCK_SAVED_DATA);

        Focus(true);
        Seconds(2);
        EXPECT_EQ(Game().score()->currentScore(), 11) << "the bonus is counted once";
        Restart();
        EXPECT_EQ(BoardRows()[4], "...1......");
        EXPECT_EQ(Dump()["grid"].size(), 1u);
        EXPECT_EQ(Game().score()->currentScore(), 11);
        EXPECT_TRUE(Dump()["tray"][0].is_null());
    }
}

// The last piece of a tray still gliding: the save holds the next tray and the turn count, not
// an empty tray that would restart the game's dealing from the first turn.
TEST_F(SaveRestoreTest, AFocusLossWhileTheLastPieceIsPlacedKeepsTheTurn) {
    SetTray({DOT, DOT, DOT});
    for (int slot = 0; slot < 2; ++slot) {
        ASSERT_TRUE(Drop(slot, 7 + slot, 9));
        Seconds(1);
    }
    const int turn = Dump()["spawnedCount"].get<int>();
    ASSERT_TRUE(Drop(2, 9, 9));
    Frames(1);
    Focus(false);
    const std::string tray = StoredText(Consts::PREFS_BLOCK_SAVED_DATA);
    ASSERT_FALSE(tray.empty());
    EXPECT_NE(tray.find(R"("spawnedCount":)" + std::to_string(turn + 1)), std::string::npos) << tray;
    Focus(true);
    Seconds(2);
    EXPECT_EQ(Dump()["spawnedCount"], turn + 1) << "the refill is not dealt twice";
    const Json before = Dump();
    Restart();
    EXPECT_EQ(Dump()["spawnedCount"], turn + 1);
    EXPECT_EQ(Dump()["tray"], before["tray"]);
}

// The last drop leaves no room: in the frame before the losing routine starts, a focus loss
// stores the game as the drop left it, so the next start finds it lost and counts the loss once.
TEST_F(SaveRestoreTest, AFocusLossJustAfterTheLosingDropStoresTheLostGame) {
    Store(Consts::PREFS_LAST_SCORE, 0);
    Restart();
    SetLosingGame();
    Focus(false);
    Focus(true);
    ASSERT_TRUE(Drop(0, 0, 0));
    ASSERT_TRUE(Until(GameState::Lose, 5));
    const Json lost = Dump();
    ASSERT_EQ(lost["score"], 11);
    Focus(false);
    EXPECT_EQ(StoredText(Consts::PREFS_BOARD_SAVED_DATA), BoardText(lost["grid"]));
    EXPECT_EQ(StoredInt(Consts::PREFS_LAST_SCORE), 11);

    Restart();
    EXPECT_EQ(Game().state(), GameState::Lose);
    EXPECT_EQ(Dump()["grid"], lost["grid"]);
    EXPECT_EQ(Dump()["tray"], lost["tray"]);
    EXPECT_EQ(Game().score()->currentScore(), 11) << "the last piece is counted once";
    Seconds(5);
    EXPECT_EQ(StoredInt(Consts::PREFS_LOSED_GAME_TIME), 1) << "the loss is counted";
    EXPECT_EQ(StoredText(Consts::PREFS_BOARD_SAVED_DATA), "");
}

// The last dot of a tray clears row 0 and column 9, and the next tray is due a best-fit piece:
// a focus loss while the dot glides in must store the tray the game deals without it, chosen
// for the board after the clear.
TEST_F(SaveRestoreTest, AFocusLossWhileTheLastPieceIsPlacedStoresTheTrayAnUninterruptedGameDeals) {
    const std::vector<std::string> board = {
        ".........X", ".........X", ".........X", ".........X", "XXXXXXXX.X",
        ".........X", ".........X", ".........X", ".........X", "XXXXXXXXX.",
    };
    auto play = [&](bool leave) {
        Store(Consts::PREFS_BOARD_SAVED_DATA, "");
        Store(Consts::PREFS_BLOCK_SAVED_DATA, "");
        Restart();
        SetBoard(board);
        SetTray({std::nullopt, std::nullopt, DOT});
        Spawner().SetSpawnedCount(3);  // the next tray is turn 4, which deals a best-fit piece
        EXPECT_TRUE(Drop(2, 9, 0));
        Frames(1);
        if (leave) {
            Focus(false);
            Focus(true);
        }
        Seconds(2);
        return Dump()["tray"];
    };
    const Json uninterrupted = play(false);
    EXPECT_EQ(play(true), uninterrupted);
    Restart();
    EXPECT_EQ(Dump()["tray"], uninterrupted) << "and it was stored";
}

// The board left after clearing column 0 of a checkered board: no five empty cells across.
TEST_F(SaveRestoreTest, ARestoredGameWithNoRoomForItsPiecesIsLostAtStartUp) {
    const std::vector<std::string> rows = {
        "..X.X.X.X.", ".X.X.X.X.X", "..X.X.X.X.", ".X.X.X.X.X", "..X.X.X.X.",
        ".X.X.X.X.X", "..X.X.X.X.", ".X.X.X.X.X", "..X.X.X.X.", ".X.X.X.X.X",
    };
    Store(Consts::PREFS_BOARD_SAVED_DATA, WriteBoardDocument(DocumentOf(BoardFromRows(rows))));
    Store(Consts::PREFS_BLOCK_SAVED_DATA,
          R"({"blocks":[)" + EMPTY_SLOT + "," + EMPTY_SLOT +
              R"(,{"id":"","blockAngle":0,"type":6,"numberId":10}],"spawnedCount":5})");
    Store(Consts::PREFS_LAST_SCORE, 120);
    Restart();
    EXPECT_EQ(Game().state(), GameState::Lose);
    for (int i = 0; i < 10 * FRAMES_PER_SECOND && !Game().display()->isGameOverShown(); ++i) Frames(1);
    EXPECT_TRUE(Game().display()->isGameOverShown());
    EXPECT_EQ(StoredText(Consts::PREFS_BOARD_SAVED_DATA), "") << "a lost game is not restored again";
    EXPECT_EQ(StoredText(Consts::PREFS_BLOCK_SAVED_DATA), "");
}

}  // namespace
}  // namespace Tolm::Testing
