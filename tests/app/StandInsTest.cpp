// The desktop stand-ins of the SDKs: the files tools read, virtual-time completion, ad modes.
#include "platform/standins/StandIns.h"

#include <gtest/gtest.h>

#include <thread>

#include "app/RunTolm.h"
#include "engine/Logger.h"
#include "support/EngineFixture.h"

namespace Tolm::Testing {
namespace {

// Cuts after each newline and drops whatever follows the last one, so "a\nb" gives just "a". A
// file compared through this must therefore end its final record with a newline too.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t at; (at = text.find('\n', start)) != std::string::npos; start = at + 1)
        out.push_back(text.substr(start, at - start));
    return out;
}

// The delay counts pumps: a post without one runs in the next pump, a post with 3 in the third.
// The first pump runs "worker" and "main", the second the nested post, the third "later".
TEST(MainThreadQueue, RunsPostsFromAnyThreadAtTheirFrameInPostOrder) {
    MainThreadQueue queue;
    std::vector<std::string> ran;
    // Joining before the next post fixes the order: "worker" is queued ahead of the others on
    // every run.
    std::thread([&] { queue.Post([&] { ran.push_back("worker"); }); }).join();
    queue.Post([&] { ran.push_back("later"); }, 3);
    queue.Post([&] {
        ran.push_back("main");
        // A post made from inside a running callback waits for the next pump, so a callback that
        // keeps posting itself cannot hold one frame forever.
        queue.Post([&] { ran.push_back("posted while pumping"); });
    });
    queue.Pump();
    EXPECT_EQ(ran, (std::vector<std::string>{"worker", "main"}));
    queue.Pump();
    EXPECT_EQ(ran.back(), "posted while pumping");
    queue.Pump();
    EXPECT_EQ(ran.back(), "later");
    EXPECT_EQ(queue.pendingCount(), 0u);
}

class StandInsTest : public ::testing::Test {
protected:
    // Logger's keys are static and outlive a test. Clearing them here, before the test body builds
    // its services, keeps one test's keys out of another's crash file.
    StandInsTest() { Logger::ClearCustomKeys(); }
    StandInOptions Options() const {
        StandInOptions options;
        options.dataDir = data.path();
        // No remote.json exists at this address until a test writes it, and it is read again on
        // each fetch, so a test can swap the document between fetches.
        options.remoteConfigUrl = "file://" + data.path() + "/remote.json";
        return options;
    }
    // One pump stands for one frame. Completions are counted in frames, so the tests wait for no
    // real time.
    void Pump(StandInServices& s, int frames) {
        for (int i = 0; i < frames; ++i) s.services().Pump();
    }
    // Belongs to the fixture, so the directory outlives the services, which are locals of the test
    // body.
    TempDir data;
};

TEST_F(StandInsTest, AnalyticsWritesOneObjectPerLineInTheGivenOrder) {
    StandInServices s(Options());
    AnalyticsClient& analytics = *s.services().analytics;
    // The keys are deliberately out of alphabetical order: a writer that sorted them would put
    // "day" first and fail the comparison.
    analytics.LogEvent("game_over", {{"play_num", int64_t(3)}, {"id_blocks", "4,-1,7"}, {"day", int64_t(0)}});
    analytics.LogEvent("first_game_over");
    analytics.SetUserProperty("pr_high_score", "120");
    const std::vector<std::string> expected = {
        R"({"event":"game_over","params":{"play_num":3,"id_blocks":"4,-1,7","day":0}})",
        R"({"event":"first_game_over"})",
        R"({"user_property":"pr_high_score","value":"120"})",
    };
    EXPECT_EQ(s.analytics().lines(), expected);
    // The file is read while the services are still alive, so each record must have reached it by
    // then and not wait for a destructor.
    EXPECT_EQ(Lines(ReadFile(data.path() + "/analytics.jsonl")), expected);
}

// Pins the delay the other tests rely on when they pump three frames: nothing after two, the
// answer on the third.
TEST_F(StandInsTest, AnalyticsDependenciesAreAvailableAfterTheCompletionFrames) {
    StandInServices s(Options());
    std::optional<DependencyStatus> status;
    s.services().analytics->CheckAndFixDependencies([&](DependencyStatus st) { status = st; });
    Pump(s, 2);
    EXPECT_FALSE(status);
    Pump(s, 1);
    EXPECT_EQ(status, DependencyStatus::Available);
}

TEST_F(StandInsTest, CrashKeysKeepTheirFirstOrderAndLatestValue) {
    StandInServices s(Options());
    Logger::SetCustomKey("opened_time", "2");
    Logger::SetCustomKey("losed_time", "1");
    Logger::SetCustomKey("opened_time", "3");
    const std::string text = ReadFile(data.path() + "/crash_keys.json");
    // The raw text is searched instead of parsed, because nlohmann::json sorts object keys by
    // default and would hide the order under test. Setting opened_time again changes 2 to 3 but
    // leaves it ahead of losed_time.
    EXPECT_NE(text.find(R"("opened_time":"3")"), std::string::npos) << text;
    EXPECT_LT(text.find("opened_time"), text.find("losed_time")) << text;
}

TEST_F(StandInsTest, NotificationsFileHoldsWhatIsScheduled) {
    StandInServices s(Options());
    NotificationScheduler& scheduler = *s.services().notifications;
    scheduler.RegisterChannel({"channel_0", "Reminders", "Generic notifications"});
    LocalNotification n;
    n.title = "Come back";
    n.fireTime = {2026, 3, 1, 11, 0, 0};
    n.color = {33, 111, 218, 255};
    scheduler.Send(n, "channel_0");
    auto document = nlohmann::json::parse(ReadFile(data.path() + "/notifications.json"));
    ASSERT_EQ(document["scheduled"].size(), 1u);
    // Day first and zero-padded: 1 March is written 01/03.
    EXPECT_EQ(document["scheduled"][0]["fireTime"], "01/03/2026 11:00:00");
    EXPECT_EQ(document["scheduled"][0]["color"], nlohmann::json({33, 111, 218, 255}));
    EXPECT_EQ(document["channels"][0]["id"], "channel_0");
    scheduler.CancelAllScheduled();
    // Read afresh, since cancelling has to rewrite the file and not just clear the list in memory.
    document = nlohmann::json::parse(ReadFile(data.path() + "/notifications.json"));
    EXPECT_TRUE(document["scheduled"].empty());
}

TEST_F(StandInsTest, RemoteValuesReadAsNumbersIntegersAndTexts) {
    WriteFile(data.path() + "/remote.json", R"({"parameters":{
        "show_tutorial":{"defaultValue":{"value":"1.9"},"valueType":"NUMBER"},
        "banner_click_time_limit":{"defaultValue":{"value":"-4"}},
        "loading_time":{"defaultValue":{"value":"3.0"}},
        "block_groups":{"defaultValue":{"value":"[1,2]"},"valueType":"JSON"},
        "huge":{"defaultValue":{"value":"1e300"}},
        "word":{"defaultValue":{"value":"soon"}},
        "not_text":{"defaultValue":{"value":5}}}})");
    StandInServices s(Options());
    RemoteConfigClient& remote = *s.services().remoteConfig;
    std::optional<FetchOutcome> outcome;
    remote.FetchAsync(0, [&](FetchOutcome o) { outcome = o; });
    // Values become visible in two steps: the fetch completes during a pump, then ActivateFetched
    // publishes what it brought. Until then a key reads as 0.
    EXPECT_EQ(remote.GetNumber("show_tutorial"), 0) << "nothing before activation";
    Pump(s, 3);
    ASSERT_EQ(outcome, FetchOutcome::Completed);
    EXPECT_EQ(remote.info().lastFetchStatus, LastFetchStatus::Success);
    ASSERT_TRUE(remote.ActivateFetched());
    EXPECT_FALSE(remote.ActivateFetched()) << "nothing new the second time";

    struct Case {
        const char* key;
        double number;
        int64_t integer;
        const char* text;
    };
    // The integer drops the fraction, so 1.9 reads as 1, and it is 0 where the number is beyond
    // int64_t, as 1e300 is. Text that is no number reads as 0 but keeps its string. A value that
    // is not a JSON string reads just like an undefined key.
    const Case cases[] = {
        {"show_tutorial", 1.9, 1, "1.9"}, {"banner_click_time_limit", -4, -4, "-4"},
        {"loading_time", 3, 3, "3.0"},    {"block_groups", 0, 0, "[1,2]"},
        {"huge", 1e300, 0, "1e300"},      {"word", 0, 0, "soon"},
        {"not_text", 0, 0, ""},           {"undefined", 0, 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(remote.GetNumber(c.key), c.number) << c.key;
        EXPECT_EQ(remote.GetInt64(c.key), c.integer) << c.key;
        EXPECT_EQ(remote.GetString(c.key), c.text) << c.key;
    }
}

TEST_F(StandInsTest, ABrokenRemoteDocumentFailsTheFetchAndKeepsTheActiveValues) {
    WriteFile(data.path() + "/remote.json",
              R"({"parameters":{"loading_time":{"defaultValue":{"value":"5"}}}})");
    StandInServices s(Options());
    RemoteConfigClient& remote = *s.services().remoteConfig;
    // The callback may be empty; this fetch just sets up the active value 5 that the failures
    // below must leave alone.
    remote.FetchAsync(0, {});
    Pump(s, 3);
    remote.ActivateFetched();
    ASSERT_EQ(remote.GetInt64("loading_time"), 5);

    // Just the first text is malformed. The others are valid JSON: an array at the root, an object
    // behind 300 KiB of blanks, and arrays nested 100 deep. Each must still fail the fetch.
    const std::string broken[] = {"{\"parameters\":", "[1,2,3]", std::string(300 * 1024, ' ') + "{}",
                                  std::string(100, '[') + std::string(100, ']')};
    for (const auto& text : broken) {
        WriteFile(data.path() + "/remote.json", text);
        std::optional<FetchOutcome> outcome;
        // A new capture for each text, so an error logged for an earlier one cannot satisfy the
        // check below.
        Logger::ScopedCapture log;
        remote.FetchAsync(0, [&](FetchOutcome o) { outcome = o; });
        Pump(s, 3);
        EXPECT_EQ(outcome, FetchOutcome::Faulted) << text.substr(0, 20);
        EXPECT_EQ(remote.info().lastFetchStatus, LastFetchStatus::Failure);
        EXPECT_EQ(remote.info().lastFetchFailureReason, FetchFailureReason::Error);
        EXPECT_FALSE(remote.ActivateFetched());
        EXPECT_EQ(remote.GetInt64("loading_time"), 5);
        EXPECT_FALSE(log.errors().empty());
    }
}

// Holds the bundled document to the same checks that refuse the broken ones above.
TEST_F(StandInsTest, TheBundledRemoteDocumentFetches) {
    StandInOptions options = Options();
    options.remoteConfigUrl = "file://" + SourcePath("assets/remote_config.json");
    StandInServices s(options);
    std::optional<FetchOutcome> outcome;
    s.services().remoteConfig->FetchAsync(0, [&](FetchOutcome o) { outcome = o; });
    Pump(s, 3);
    EXPECT_EQ(outcome, FetchOutcome::Completed);
}

TEST_F(StandInsTest, AdModesDecideWhetherLoadsFill) {
    const std::tuple<AdsMode, bool, std::string> cases[] = {{AdsMode::House, true, ""},
                                                            {AdsMode::Off, false, "No fill"},
                                                            {AdsMode::Fail, false, "Network error"}};
    for (const auto& [mode, fills, error] : cases) {
        StandInOptions options = Options();
        options.ads = mode;
        StandInServices s(options);
        AdsClient& ads = *s.services().ads;
        bool initialised = false;
        // Initialisation reports adapters in each mode, even when no load will fill.
        ads.Initialize([&](const AdapterStatusMap& adapters) { initialised = !adapters.empty(); });
        auto banner = ads.CreateBanner("banner", BannerSize::AnchoredAdaptive, AdPosition::Bottom);
        auto interstitial = ads.CreateInterstitial("interstitial");
        int loaded = 0;
        std::vector<std::string> failures;
        // The handlers are attached before LoadAd, and both ads share one counter and one failure
        // list. House therefore gives 2 loads, while Off and Fail give the same error twice.
        for (AdEvents* events : {&banner->events, &interstitial->events}) {
            events->onLoaded = [&] { ++loaded; };
            events->onFailedToLoad = [&](const std::string& e) { failures.push_back(e); };
        }
        banner->LoadAd({{{"color_bg", "000000"}}});
        interstitial->LoadAd({});
        Pump(s, 3);
        EXPECT_TRUE(initialised);
        EXPECT_EQ(loaded, fills ? 2 : 0);
        const std::vector<std::string> expectedFailures =
            fills ? std::vector<std::string>() : std::vector<std::string>(2, error);
        EXPECT_EQ(failures, expectedFailures);
        EXPECT_EQ(interstitial->IsLoaded(), fills);
    }
}

TEST_F(StandInsTest, AShownInterstitialOpensClosesAndMayBeDestroyedFromItsCloseHandler) {
    StandInServices s(Options());
    auto interstitial = s.services().ads->CreateInterstitial("interstitial");
    std::vector<std::string> events;
    interstitial->events.onOpening = [&] { events.push_back("opening"); };
    interstitial->events.onClosed = [&] {
        events.push_back("closed");
        // Destroys the ad from within its own handler. The event is recorded first, because the
        // reset may destroy this lambda and its captures with the ad.
        interstitial.reset();
    };
    interstitial->LoadAd({});
    Pump(s, 3);
    ASSERT_TRUE(interstitial->IsLoaded());
    interstitial->Show();
    // Nothing taps the ad: it opens and closes by itself within these frames.
    Pump(s, 10);
    EXPECT_EQ(events, (std::vector<std::string>{"opening", "closed"}));
    EXPECT_FALSE(interstitial);
}

// The ad goes while its load is still pending. Five frames is past the usual three, so a
// completion that ignored the destruction would show up here.
TEST_F(StandInsTest, ADestroyedAdRaisesNothing) {
    StandInServices s(Options());
    auto banner = s.services().ads->CreateBanner("banner", BannerSize::Standard, AdPosition::Top);
    bool raised = false;
    banner->events.onLoaded = [&] { raised = true; };
    banner->LoadAd({});
    banner.reset();
    Pump(s, 5);
    EXPECT_FALSE(raised);
}

TEST_F(StandInsTest, SystemDigestAndDownloads) {
    StandInOptions options = Options();
    options.playServicesAvailable = false;
    StandInServices s(options);
    int code = -1;
    EXPECT_FALSE(s.services().system->IsPlayServicesAvailable(code));
    EXPECT_NE(code, 0);
    EXPECT_EQ(s.services().system->versionCode(), VersionCodeOf(TOLM_VERSION));

    // Spells each byte as two lower-case digits, high half first: 0xd4 becomes "d4".
    auto hex = [&](std::string_view text) {
        std::string out;
        for (uint8_t b : s.services().digest->Md5(text)) {
            static constexpr char HEX[] = "0123456789abcdef";
            out += HEX[b >> 4];
            out += HEX[b & 15];
        }
        return out;
    };
    EXPECT_EQ(hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(hex("abc"), "900150983cd24fb0d6963f7d28e17f72");

    // File addresses work for the remote configuration but not for this client, which must answer
    // at once, without a pump, with an error and no bytes.
    auto local = s.services().http->Get("file:///etc/passwd", {});
    EXPECT_TRUE(local->isDone());
    EXPECT_FALSE(local->error().empty());
    EXPECT_TRUE(local->bytes().empty());
}

// Major times 10000, plus minor times 100, plus patch: 1.2.3 gives 10203, and a missing patch
// counts as 0, so 2.10 gives 21000. A minor of 100 would make 1.100.0 collide with 2.0.0 at 20000,
// so it gives 0, as does text that is no version.
TEST(VersionCode, FromTheBuildVersion) {
    const std::pair<const char*, int> cases[] = {
        {"0.1.0", 100}, {"1.2.3", 10203}, {"2.10", 21000}, {"1.100.0", 0}, {"x", 0}};
    for (auto [version, code] : cases) EXPECT_EQ(VersionCodeOf(version), code) << version;
}

}  // namespace
}  // namespace Tolm::Testing
