// What the game tells analytics about starts, losses and new games, as analytics.jsonl records it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Logger.h"
#include "flow/GameManager.h"
#include "platform/standins/StandIns.h"
#include "services/Consts.h"
#include "support/GameFixture.h"

namespace Tolm::Testing {
namespace {

class PlayEventsTest : public GameTest {
protected:
    // The events of this run with that name, as the stand-in wrote them.
    std::vector<nlohmann::ordered_json> Events(const std::string& name) {
        std::vector<nlohmann::ordered_json> out;
        for (const std::string& line : Services().analytics().lines()) {
            auto record = nlohmann::ordered_json::parse(line);
            if (record.value("event", "") == name) out.push_back(record);
        }
        return out;
    }
    std::vector<std::string> ParamNames(const nlohmann::ordered_json& event) {
        std::vector<std::string> names;
        for (const auto& item : event["params"].items()) names.push_back(item.key());
        return names;
    }
    // Lost, and the losing routine run to the game-over screen.
    void LoseAGame() {
        LoseGame();
        Seconds(6);
    }
};

TEST_F(PlayEventsTest, TheSecondStartLogsPlayGameWithTheStartsBeforeItAndTheFirstPlayDate) {
    EXPECT_TRUE(Events("play_game").empty()) << "the first start logs no play_game";
    EXPECT_EQ(StoredText(Consts::PREFS_FIRST_TIME_PLAY_DATE), "15/01/2026");
    Quit();
    Restart();
    const auto events = Events("play_game");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].dump(),
              R"({"event":"play_game","params":{"play_num":1,"day":0,"date_first_play":"15/01/2026"}})");
}

TEST_F(PlayEventsTest, DayCountsWholeDaysSinceTheStoredFirstPlayAndZeroForATextThatIsNoDate) {
    const std::pair<const char*, int> cases[] = {
        {"14/01/2026", 1}, {"01/01/2025", 379}, {"15/01/2026", 0}, {"16/01/2026", 0},
        {"garbage", 0},    {"32/01/2026", 0},   {"1/1/2026", 0},   {"15/01/2026 09:00:00", 0},
    };
    for (auto [stored, day] : cases) {
        Store(Consts::PREFS_FIRST_TIME_PLAY_DATE, stored);
        Restart();
        const auto events = Events("play_game");
        ASSERT_EQ(events.size(), 1u) << stored;
        EXPECT_EQ(events[0]["params"]["day"], day) << stored;
        EXPECT_EQ(events[0]["params"]["date_first_play"], stored) << "the stored text as it is";
    }
}

TEST_F(PlayEventsTest, GameOverCarriesItsSixParametersInOrder) {
    LoseAGame();
    EXPECT_EQ(Events("first_game_over").size(), 1u);
    EXPECT_TRUE(Events("game_over").empty()) << "the first loss is first_game_over alone";
    Restart();
    ASSERT_TRUE(Until(GameState::Playing));
    LoseAGame();
    const auto events = Events("game_over");
    ASSERT_EQ(events.size(), 1u);
    const auto& params = events[0]["params"];
    EXPECT_EQ(ParamNames(events[0]), (std::vector<std::string>{"play_num", "spawn", "play_time", "id_blocks",
                                                               "day", "date_first_play"}));
    EXPECT_EQ(params["play_num"], 1);
    EXPECT_TRUE(params["spawn"].is_number_integer());
    EXPECT_TRUE(params["play_time"].is_number_integer());
    EXPECT_EQ(params["id_blocks"], "-1,-1,10");
    EXPECT_EQ(params["day"], 0);
    EXPECT_EQ(params["date_first_play"], "15/01/2026");
}

// A new game from the pause popup is reload_game; from the game-over screen the first is
// first_replay_game and every later one replay_game, with the play event's parameters.
TEST_F(PlayEventsTest, NewGamesLogReloadAndReplayEvents) {
    Restart();  // the second start: play_num 1
    ASSERT_TRUE(Until(GameState::Playing));
    Logger::ScopedCapture log;
    ASSERT_TRUE(Tap("PauseButton"));
    Seconds(0.6);
    ASSERT_TRUE(Tap("PauseReplay1Button"));
    ASSERT_TRUE(Until(GameState::Playing, 5));
    Seconds(3);  // an interstitial request the new game may make times out
    const auto reload = Events("reload_game");
    ASSERT_EQ(reload.size(), 1u);
    EXPECT_EQ(reload[0].dump(),
              R"({"event":"reload_game","params":{"play_num":1,"day":0,"date_first_play":"15/01/2026"}})");
    EXPECT_TRUE(log.Contains("GameMananger | Log Event reload_game: "));

    auto replayAfterALoss = [this] {
        LoseAGame();  // the game-over screen is up by its end
        ASSERT_TRUE(Tap("GameOverReplayButton"));
        ASSERT_TRUE(Until(GameState::Playing, 5));
    };
    replayAfterALoss();
    EXPECT_EQ(Events("first_replay_game").size(), 1u);
    EXPECT_TRUE(Events("replay_game").empty());
    replayAfterALoss();
    EXPECT_EQ(Events("first_replay_game").size(), 1u);
    const auto replay = Events("replay_game");
    ASSERT_EQ(replay.size(), 1u);
    EXPECT_EQ(replay[0].dump(),
              R"({"event":"replay_game","params":{"play_num":1,"day":0,"date_first_play":"15/01/2026"}})");
    EXPECT_TRUE(log.Contains("GameMananger | Log Event replay_game: "));
    EXPECT_EQ(StoredInt(Consts::PREFS_TOTAL_REPLAY_GAME_OVER_TIME_COUNT), 2);
}

// Two focus losses in one run: the first part of the run is counted once.
TEST_F(PlayEventsTest, PlayedTimeAddsOnlyWhatTheLastFocusLossHadNotCounted) {
    Store(Consts::PREFS_PLAYED_TIME_IN_SECOND_LAST_SESSION, 0);
    Restart();
    ASSERT_TRUE(Until(GameState::Playing));
    Seconds(10);
    Focus(false);
    Focus(true);
    const int first = StoredInt(Consts::PREFS_PLAYED_TIME_IN_SECOND_LAST_SESSION);
    Seconds(20);
    Focus(false);
    Focus(true);
    const int second = StoredInt(Consts::PREFS_PLAYED_TIME_IN_SECOND_LAST_SESSION);
    EXPECT_GE(first, 10);
    EXPECT_EQ(second - first, 20) << "only the 20 s since the first loss are added";
}

// Each return from a banner counts one click; the limit logs max_banner_click. Other reasons
// count nothing, and a new day starts both counts again.
TEST_F(PlayEventsTest, FocusBackCountsAdClicksAgainstTheDailyLimits) {
    auto returnFrom = [this](ScreenType why) {
        Game().SetScreenType(why);
        Focus(false);
        Focus(true);
        EXPECT_EQ(Game().screenType(), ScreenType::NORMAL);
    };
    returnFrom(ScreenType::POLICY);
    returnFrom(ScreenType::RATING);
    EXPECT_EQ(StoredInt(Consts::PREFS_BANNER_CLICK_TIME_COUNT_TODAY), 0);
    for (int i = 0; i < 3; ++i) returnFrom(ScreenType::CLICKED_BANNER_ADS);
    returnFrom(ScreenType::CLICKED_INTERSTITIAL_ADS);
    EXPECT_EQ(StoredInt(Consts::PREFS_BANNER_CLICK_TIME_COUNT_TODAY), 3);
    EXPECT_EQ(StoredInt(Consts::PREFS_INTERSTITIAL_CLICK_TIME_COUNT_TODAY), 1);
    EXPECT_EQ(StoredText(Consts::PREFS_LAST_CLICKED_ADS_DATE), "15/01/2026");
    const auto banner = Events("max_banner_click");
    ASSERT_EQ(banner.size(), 1u) << "only the click that reaches the limit of 3";
    EXPECT_EQ(banner[0]["params"]["number_click"], 3);
    const auto interstitial = Events("max_interstitial_click");
    ASSERT_EQ(interstitial.size(), 1u) << "the interstitial limit is 1";
    EXPECT_EQ(interstitial[0]["params"]["number_click"], 1);

    Store(Consts::PREFS_LAST_CLICKED_ADS_DATE, "14/01/2026");
    returnFrom(ScreenType::NORMAL);
    EXPECT_EQ(StoredInt(Consts::PREFS_BANNER_CLICK_TIME_COUNT_TODAY), 0);
    EXPECT_EQ(StoredInt(Consts::PREFS_INTERSTITIAL_CLICK_TIME_COUNT_TODAY), 0);
}

}  // namespace
}  // namespace Tolm::Testing
