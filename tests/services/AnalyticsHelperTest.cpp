// The analytics queue: what reaches the client, and in which order, around its readiness.
#include "services/AnalyticsHelper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Services.h"
#include "support/EngineFixture.h"

namespace Tolm::Testing {
namespace {

// Writes every call down as one line: "event name", "event name p=v,..." or "property k=v".
class ListingAnalytics final : public AnalyticsClient {
public:
    void CheckAndFixDependencies(std::function<void(DependencyStatus)> continuation) override {
        // Answers inside the call, so a caller never has to wait for the dependency check.
        continuation(DependencyStatus::Available);
    }
    void LogEvent(std::string_view name) override { calls.push_back("event " + std::string(name)); }
    void LogEvent(std::string_view name, const std::vector<AnalyticsParameter>& parameters) override {
        // The space is added even for an empty parameter list, so this overload's line always
        // differs from the one without parameters.
        std::string line = "event " + std::string(name) + " ";
        for (const AnalyticsParameter& p : parameters) {
            line += p.name + "=";
            std::visit(
                [&](const auto& v) {
                    // The choice has to be made at compile time: std::to_string takes no
                    // std::string, so a plain if would not compile. Strings go in unquoted, so the
                    // value 4,-1,7 ends up as "id_blocks=4,-1,7,".
                    if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>)
                        line += v;
                    else
                        line += std::to_string(v);
                },
                p.value);
            line += ",";
        }
        calls.push_back(line);
    }
    void SetUserProperty(std::string_view name, std::string_view value) override {
        calls.push_back("property " + std::string(name) + "=" + std::string(value));
    }
    // One list for events and properties alike, so a test can compare the order across both.
    std::vector<std::string> calls;
};

class AnalyticsHelperTest : public EngineTest {
protected:
    // The helper's queues and readiness flag are static and outlast a test. They are cleared here
    // and again in the destructor, so no test starts with another's leftovers, whatever the order
    // they run in.
    AnalyticsHelperTest() {
        services.analytics = &client;
        platform.servicesOverride = &services;
        AnalyticsHelper::ResetForNewProcess();
    }
    ~AnalyticsHelperTest() override { AnalyticsHelper::ResetForNewProcess(); }

    ListingAnalytics client;
    PlatformServices services;
};

TEST_F(AnalyticsHelperTest, EventsBeforeReadinessFollowTheFirstEventAfterItInTheirOrder) {
    AnalyticsHelper::LogEvent("first_game_over");
    AnalyticsHelper::LogEvent(
        "game_over", std::vector<AnalyticsParameter>{{"play_num", int64_t(3)}, {"id_blocks", "4,-1,7"}});
    AnalyticsHelper::LogEvent("first_replay_game");
    EXPECT_TRUE(client.calls.empty()) << "nothing reaches a client that is not ready";

    AnalyticsHelper::firebaseReadyToUse = true;
    EXPECT_TRUE(client.calls.empty()) << "readiness alone sends nothing";
    // The event that finds the client ready goes out first and the queue follows, so play_game
    // comes before three events logged earlier. Those three keep their own order.
    AnalyticsHelper::LogEvent("play_game", std::vector<AnalyticsParameter>{{"day", int64_t(0)}});
    EXPECT_EQ(client.calls, (std::vector<std::string>{"event play_game day=0,", "event first_game_over",
                                                      "event game_over play_num=3,id_blocks=4,-1,7,",
                                                      "event first_replay_game"}));
    EXPECT_TRUE(AnalyticsHelper::queuedEvents().empty());

    AnalyticsHelper::LogEvent("reload_game");
    EXPECT_EQ(client.calls.back(), "event reload_game") << "once flushed, events go straight through";
    // One direct event, three from the queue and one more make 5, so the flush sent nothing twice.
    EXPECT_EQ(client.calls.size(), 5u);
}

TEST_F(AnalyticsHelperTest, QueuedEventsWaitForTheNextCallAfterReadinessOrAnExplicitFlush) {
    AnalyticsHelper::LogEvent("first_play_game");
    AnalyticsHelper::FirebaseLogQueuedEvents();
    EXPECT_TRUE(client.calls.empty()) << "a flush before readiness keeps the queue";
    AnalyticsHelper::firebaseReadyToUse = true;
    // The same call did nothing before readiness. Now it sends the event, exactly once, without a
    // new event to set it off.
    AnalyticsHelper::FirebaseLogQueuedEvents();
    EXPECT_EQ(client.calls, (std::vector<std::string>{"event first_play_game"}));
    EXPECT_TRUE(AnalyticsHelper::queuedEvents().empty());
}

// An older queued value must not land after, and so over, a newer one.
TEST_F(AnalyticsHelperTest, QueuedUserPropertiesAreSetBeforeTheNewerValue) {
    AnalyticsHelper::SetUserProperty("pr_high_score", "10");
    AnalyticsHelper::SetUserProperty("pr_spawn_roadmap", "2");
    AnalyticsHelper::firebaseReadyToUse = true;
    // Properties flush the other way round from events: the queue goes first, then the new value.
    // The client sees 10, then 20, and ends on 20; in the order used for events it would end on
    // 10.
    AnalyticsHelper::SetUserProperty("pr_high_score", "20");
    EXPECT_EQ(client.calls,
              (std::vector<std::string>{"property pr_high_score=10", "property pr_spawn_roadmap=2",
                                        "property pr_high_score=20"}));
    EXPECT_TRUE(AnalyticsHelper::queuedUserProperties().empty());
    AnalyticsHelper::SetUserProperty("pr_high_score", "30");
    EXPECT_EQ(client.calls.back(), "property pr_high_score=30");
    // Two queued values and two direct ones make 4; the older values are not sent again.
    EXPECT_EQ(client.calls.size(), 4u);
}

// A start logs its event before the client is ready; it must not wait for a later event that a
// short session never logs.
TEST_F(AnalyticsHelperTest, ReadinessHandsOverEverythingQueuedInOrder) {
    AnalyticsHelper::SetUserProperty("pr_high_score", "10");
    AnalyticsHelper::LogEvent("play_game", std::vector<AnalyticsParameter>{{"play_num", int64_t(1)}});
    AnalyticsHelper::LogEvent("first_play_game");
    // Unlike setting firebaseReadyToUse alone, which sends nothing, this also empties both queues
    // at once. The property was queued first and arrives first, followed by the events in the
    // order they were logged.
    AnalyticsHelper::HandleFirebaseReady();
    EXPECT_EQ(client.calls,
              (std::vector<std::string>{"property pr_high_score=10", "event play_game play_num=1,",
                                        "event first_play_game"}));
    EXPECT_TRUE(AnalyticsHelper::queuedEvents().empty());
    EXPECT_TRUE(AnalyticsHelper::queuedUserProperties().empty());
}

}  // namespace
}  // namespace Tolm::Testing
