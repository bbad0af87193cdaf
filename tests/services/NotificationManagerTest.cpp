/*
 * Checks how clock times are parsed and how NotificationManager turns the stored notification
 * contents into a schedule. The game tests never ask the manager for its plan: they run
 * SetupNotifications and read back the JSON it leaves in notifications.json. Day offsets count
 * from the fixture's fixed today, the 15th of January. The schedule made when the game starts is
 * the state each test begins with.
 */
#include "services/NotificationManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/Logger.h"
#include "services/Consts.h"
#include "support/GameFixture.h"

namespace Tolm {
namespace {

TEST(TimeSpan, ParsesClockTimesDayPartsAndRefusesTheRest) {
    struct Case {
        const char* text;
        bool ok;
        TimeSpan span;
    };
    // A lone number means days, two parts mean hours and minutes, and a dot before the clock time
    // sets days apart. Fractions of a second are dropped, so 9.5 becomes 9, and outer spaces are
    // ignored. "1.10" fails because a day part needs a clock time after it.
    const Case cases[] = {
        {"11:00:00", true, {0, 11, 0, 0}},
        {"1.02:30:00", true, {1, 2, 30, 0}},
        {"02:30", true, {0, 2, 30, 0}},
        {" 08:05:09.5 ", true, {0, 8, 5, 9}},
        {"23:59:59", true, {0, 23, 59, 59}},
        {"3", true, {3, 0, 0, 0}},
        {"word", false, {}},
        {"", false, {}},
        {"24:00:00", false, {}},
        {"10:60:00", false, {}},
        {"10:00:61", false, {}},
        {"-01:00:00", false, {}},
        {"1:2:3:4", false, {}},
        {"10::00", false, {}},
        {"+10:00:00", false, {}},
        {"1.10", false, {}},
    };
    for (const Case& c : cases) {
        std::string error;
        const std::optional<TimeSpan> span = TimeSpan::Parse(c.text, error);
        // The quotes make an empty text or outer spaces visible in the failure message.
        ASSERT_EQ(span.has_value(), c.ok) << '"' << c.text << '"';
        if (!span) {
            EXPECT_FALSE(error.empty()) << c.text;
            continue;
        }
        EXPECT_EQ(span->days, c.span.days) << c.text;
        EXPECT_EQ(span->hours, c.span.hours) << c.text;
        EXPECT_EQ(span->minutes, c.span.minutes) << c.text;
        EXPECT_EQ(span->seconds, c.span.seconds) << c.text;
    }
}

class NotificationsGame : public Testing::GameTest {
protected:
    nlohmann::json File() {
        std::ifstream in(DataFile("notifications.json"));
        std::stringstream text;
        text << in.rdbuf();
        return nlohmann::json::parse(text.str());
    }
    std::vector<std::string> FireTimes() {
        std::vector<std::string> times;
        // Held in a named variable because a loop directly over File()["scheduled"] could refer
        // into a temporary that is already destroyed.
        const nlohmann::json file = File();
        for (const auto& entry : file["scheduled"]) times.push_back(entry["fireTime"]);
        return times;
    }
};

// The bundled remote configuration holds two reminders: tomorrow at 11:00 and in three days at 19:30.
TEST_F(NotificationsGame, EachStartReplacesTheScheduleWithOneNotificationPerEntry) {
    EXPECT_EQ(FireTimes(), (std::vector<std::string>{"16/01/2026 11:00:00", "18/01/2026 19:30:00"}));
    Restart();
    // Two more runs on top of the two entries would leave at least 6 if they were added rather
    // than replaced.
    NotificationManager::Instance()->SetupNotifications();
    NotificationManager::Instance()->SetupNotifications();
    const nlohmann::json file = File();
    ASSERT_EQ(file["channels"].size(), 1u);
    const nlohmann::json& channel = file["channels"][0];
    EXPECT_EQ(channel["id"], "orvex_quarn_notification_channel_0");
    EXPECT_EQ(channel["name"], "Orvex Quarn Channel");
    EXPECT_EQ(channel["description"], "Generic notifications");
    EXPECT_EQ(channel["importance"], 4);
    EXPECT_EQ(channel["lockScreenVisibility"], 0);
    ASSERT_EQ(file["scheduled"].size(), 2u);
    EXPECT_EQ(NotificationManager::Instance()->contents().size(), 2u);
    const nlohmann::json& first = file["scheduled"][0];
    EXPECT_EQ(first["channel"], "orvex_quarn_notification_channel_0");
    EXPECT_EQ(first["title"], "Tolm");
    EXPECT_EQ(first["text"], "Your board is waiting for its next line.");
    EXPECT_EQ(first["smallIcon"], "icon_small");
    EXPECT_EQ(first["largeIcon"], "large_icon_id");
    EXPECT_EQ(first["color"], (nlohmann::json{33, 111, 218, 255}));
    EXPECT_EQ(first["group"], "orvex.quarn.group.key");
    EXPECT_EQ(first["groupSummary"], true);
    EXPECT_EQ(first["groupAlertBehaviour"], 1);
}

TEST_F(NotificationsGame, DayPartsAreIgnoredAndABadTimeFallsBackToEleven) {
    // The first entry's day part of 1 is dropped, so day 0 stays on the 15th. The unreadable time
    // and the absent one both become 11:00. Day 31 runs over into February, and day -1 gives the
    // 14th.
    Store(Consts::PREFS_NOTIFICATION_CONTENTS,
          R"({"notification":[{"id":1,"title":"a","text":"x","day":0,"time":"1.02:30:00"},)"
          R"({"id":2,"title":"b","text":"y","day":2,"time":"word"},)"
          R"({"id":3,"title":"c","text":"z","day":31},)"
          R"({"id":4,"title":"d","text":"w","day":-1,"time":"08:15:00"},)"
          R"({"id":5,"title":"e","text":"v","day":2000000000,"time":"08:15:00"}]})");
    Logger::ScopedCapture log;
    NotificationManager::Instance()->SetupNotifications();
    // Today at 02:30 is already past: it is handed over as it is.
    EXPECT_EQ(FireTimes(), (std::vector<std::string>{"15/01/2026 02:30:00", "17/01/2026 11:00:00",
                                                     "15/02/2026 11:00:00", "14/01/2026 08:15:00"}));
    EXPECT_TRUE(log.Contains("Remote parse time error: "));
    EXPECT_TRUE(log.Contains(" \nUse default time!"));
    // Counts the entries read, not the ones scheduled, hence 5 beside four fire times.
    EXPECT_TRUE(log.Contains("Setup Notifications! Count: 5"));
}

TEST_F(NotificationsGame, NoContentsSchedulesNothingAndCancelsNothing) {
    const std::vector<std::string> before = FireTimes();
    // An empty list, text that is not JSON and JSON without the expected key all leave the earlier
    // schedule as it was, so before holds for each round.
    for (const char* contents : {R"({"notification":[]})", "not json", R"({"other":1})"}) {
        Store(Consts::PREFS_NOTIFICATION_CONTENTS, contents);
        NotificationManager::Instance()->SetupNotifications();
        EXPECT_EQ(FireTimes(), before) << contents;
    }
}

}  // namespace
}  // namespace Tolm
