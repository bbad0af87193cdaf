/*
 * Runs the headless game against a loopback HTTP server, or against the bundled document, and
 * checks what a remote configuration fetch leaves in the preferences and reports to analytics. A
 * test starts the game, may seed the store, triggers the fetch, steps frames until completion is
 * seen, and then reads the stored keys. Preferences, global values and the RemoteConfigure
 * instance are reached statically, so Start has to come before seeding and fetching. Failure cases
 * use markers to prove that nothing was written, and one test leaves a transfer open to time the
 * shutdown.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>

#include <nlohmann/json.hpp>

#include "app/HeadlessGame.h"
#include "core/GameTypes.h"
#include "engine/Resources.h"
#include "platform/headless/HeadlessPlatform.h"
#include "services/AnalyticsHelper.h"
#include "services/Consts.h"
#include "services/GlobalData.h"
#include "services/PrefsUtils.h"
#include "services/RemoteConfigure.h"
#include "support/EngineFixture.h"
#include "support/LoopbackHttpServer.h"

namespace Tolm {
namespace {

using Testing::LoopbackHttpServer;
using Testing::SourcePath;
using Testing::TempDir;
using Behaviour = LoopbackHttpServer::Behaviour;

// Wraps plain name and value pairs in the shape the client parses. For example show_tutorial with
// "0" becomes
// {"parameters":{"show_tutorial":{"defaultValue":{"value":"0"},"valueType":"STRING"}}}. Numbers
// are passed as text as well.
std::string Document(const nlohmann::ordered_json& values) {
    nlohmann::ordered_json document = {{"parameters", nlohmann::ordered_json::object()}};
    for (const auto& [name, value] : values.items())
        document["parameters"][name] = {{"defaultValue", {{"value", value}}}, {"valueType", "STRING"}};
    return document.dump();
}

// The app's headless start-up with its remote configuration at `url` and limits short enough
// that a misbehaving server is given up on within about a second.
class RemoteFetchTest : public ::testing::Test {
protected:
    // Builds a fresh game with the given server. An empty url leaves the setup's own choice in
    // place, which is the bundled document.
    void Start(const std::string& url, bool waitForTransfers = true, std::optional<HttpLimits> limits = {}) {
        // These values are static and outlive the game object, so whatever an earlier test changed
        // would otherwise carry over.
        GlobalData::ResetToDefaults();
        GameSetup setup = GameSetup::For(m_Data.path(), SourcePath("assets"));
        if (!url.empty()) setup.standIns.remoteConfigUrl = url;
        setup.standIns.waitForTransfers = waitForTransfers;
        // A reference into the setup, so the assignments below take effect there. Passing limits
        // replaces the whole struct afterwards, and none of the short values survive.
        HttpLimits& shortLimits = setup.standIns.remoteConfigLimits;
        shortLimits.connectTimeoutSeconds = 1;
        shortLimits.totalTimeoutSeconds = 1.5;
        shortLimits.lowSpeedSeconds = 1;
        if (limits) setup.standIns.remoteConfigLimits = *limits;
        // The test fetches by itself: the game starts no analytics and no fetch of its own,
        // and user properties go straight to the client.
        setup.standIns.playServicesAvailable = false;
        // emplace destroys a game that is still held before it builds the next one. The setup must
        // be complete by now, since it is moved in.
        m_Game.emplace(std::move(setup));
        AnalyticsHelper::firebaseReadyToUse = true;
    }
    RemoteConfigure& Remote() { return *RemoteConfigure::Instance(); }
    // Fetches and runs frames until the wait task has seen the completion.
    void Fetch() {
        Remote().FetchData();
        // Gives up after 600 frames, so a fetch that never completes fails the assertion below and
        // doesn't hang the run.
        for (int i = 0; i < 600 && !Remote().hasCompletedFetch(); ++i) m_Game->driver().Step();
        m_Game->driver().Step(2);
        // An ASSERT in a helper returns from the helper alone; the calling test goes on to its own
        // checks.
        ASSERT_TRUE(Remote().hasCompletedFetch());
    }
    std::vector<std::string> UserProperties() {
        // Keeps the order in which the client logged the lines, which the checks by index depend
        // on.
        std::vector<std::string> out;
        for (const std::string& line : m_Game->services().analytics().lines())
            if (line.find("user_property") != std::string::npos) out.push_back(line);
        return out;
    }

    // Declared before the game and therefore destroyed after it, so the directory object outlives
    // the game that uses it. Games started one after another in a test share this directory.
    TempDir m_Data;
    std::optional<HeadlessGame> m_Game;
};

TEST_F(RemoteFetchTest, ValuesLandUnderTheirKeysByTheFlagAndTruncationRules) {
    LoopbackHttpServer server({.body = Document({
                                   {"show_tutorial", "1.9"},
                                   {"show_score_animation", "2"},
                                   {"banner_format", "1.9"},
                                   {"loading_time", "7"},
                                   {"num_lose_interstitial", "-1.5"},
                                   {"banner_click_time_limit", "-2"},
                                   {"banner_request_failed_limit", "4294967298"},  // 2^32 + 2
                                   {"show_banner", "4294967297"},                  // 2^32 + 1
                                   {"show_interstitial", "2"},
                                   {"block_groups", "[{\"Id\":1,\"BlockIds\":\"1,2\"}]"},
                               })});
    ASSERT_TRUE(server.ok());
    Start(server.Url());
    // The served document has no such parameter. Seeding the key shows that the fetch overwrites
    // it with empty text; without the seed, an untouched key could pass as well.
    PrefsUtils::SetString(Consts::PREFS_CROSS_PROMOTION_CONFIGS, "left from an earlier run");
    Fetch();
    EXPECT_TRUE(Remote().hasFetched());

    EXPECT_TRUE(PrefsUtils::GetBool(Consts::PREFS_CAN_SHOW_TUTORIAL));      // 1.9 → 1 → on
    EXPECT_FALSE(PrefsUtils::GetBool(Consts::PREFS_SHOW_SCORE_ANIMATION));  // 2 → off
    EXPECT_EQ(PrefsUtils::GetInt(Consts::PREFS_BANNER_ADS_TYPE), 1);
    EXPECT_EQ(PrefsUtils::GetFloat(Consts::PREFS_LOADING_TIME), 7.0f);             // seconds, read as a float
    EXPECT_EQ(PrefsUtils::GetInt(Consts::PREFS_LOSED_COUNT_FOR_SHOWING_ADS), -1);  // toward zero
    EXPECT_EQ(PrefsUtils::GetInt(Consts::PREFS_BANNER_CLICK_TIME_LIMIT), -2);      // as is
    EXPECT_EQ(PrefsUtils::GetInt(Consts::PREFS_BANNER_REQUEST_FAILED_TIME_LIMIT), 2);  // low 32 bits
    // The served 4294967297 is cut to its low 32 bits first, which leaves 1, and the flag rule
    // then reads that as on.
    EXPECT_TRUE(PrefsUtils::GetBool(Consts::PREFS_CAN_SHOW_BANNER));
    EXPECT_FALSE(PrefsUtils::GetBool(Consts::PREFS_CAN_SHOW_INTERSTITIAL));
    EXPECT_EQ(PrefsUtils::GetString(Consts::PREFS_SPAWN_BLOCK_GROUPS), "[{\"Id\":1,\"BlockIds\":\"1,2\"}]");
    // Undefined parameters store what the client returns for them: 0 and the empty text.
    EXPECT_FALSE(PrefsUtils::GetBool(Consts::PREFS_FIT_WITH_SUGGESTION));
    EXPECT_EQ(PrefsUtils::GetString(Consts::PREFS_CROSS_PROMOTION_CONFIGS), "");

    const std::vector<std::string> properties = UserProperties();
    // The properties come in an order of their own, not the document's: loading_time is served
    // fourth and reported seventh.
    ASSERT_EQ(properties.size(), 9u);
    EXPECT_EQ(properties[0], R"({"user_property":"pr_show_tutorial","value":"1"})");
    // Analytics gets the truncated number and not the flag, so "2" is reported although the stored
    // preference reads as off.
    EXPECT_EQ(properties[1], R"({"user_property":"pr_show_score_animation","value":"2"})");
    EXPECT_EQ(properties[6], R"({"user_property":"pr_loading_time","value":"7"})");
}

// Every key a fetch writes, holding a marker no server in the cases sends.
void StoreMarkers() {
    for (const RemoteParameter& row : RemoteConfigure::Parameters()) {
        if (row.store == RemoteParameter::Store::Text) {
            // Flags and the loading time are seeded as ints like the other numbers, because an int
            // is what the getters can convert for all of them.
            PrefsUtils::SetString(row.key, "kept");
        } else {
            PrefsUtils::SetInt(row.key, 42);
        }
    }
}

void ExpectMarkers(const char* name) {
    for (const RemoteParameter& row : RemoteConfigure::Parameters()) {
        if (row.store == RemoteParameter::Store::Text) {
            // The fallbacks "" and 0 differ from the markers, so a key the fetch deleted fails
            // just like one it overwrote.
            EXPECT_EQ(PrefsUtils::GetString(row.key, ""), "kept") << name << ": " << row.key;
        } else {
            EXPECT_EQ(PrefsUtils::GetInt(row.key, 0), 42) << name << ": " << row.key;
        }
    }
}

TEST_F(RemoteFetchTest, AFailedFetchLeavesEveryStoredValueAsItWas) {
    // These values differ from the markers, so applying this body in spite of status 500 would
    // show.
    const std::string valid = Document({{"show_tutorial", "0"}, {"loading_time", "9"}});
    // The cases fail at different stages: the status, the time limits, parsing, the document's
    // shape, its size and the redirects. The "another shape" body is valid JSON, but it has
    // "params" where the client expects "parameters".
    const std::pair<const char*, LoopbackHttpServer::Options> cases[] = {
        {"status 500", {.status = 500, .body = valid}},
        {"never answers", {.behaviour = Behaviour::Silent}},
        {"one byte a second", {.behaviour = Behaviour::Trickle}},
        {"garbage", {.body = "<html>\x01\xff not a document"}},
        {"a document of another shape", {.body = "{\"params\":[1,2,3]}"}},
        {"10 MB", {.behaviour = Behaviour::Huge, .announceLength = false}},
        {"redirect loop", {.behaviour = Behaviour::RedirectLoop}},
    };
    for (const auto& [name, options] : cases) {
        LoopbackHttpServer server(options);
        ASSERT_TRUE(server.ok());
        Start(server.Url());
        // Has to follow Start, which brings up the store being written, and precede the fetch
        // whose effect is measured.
        StoreMarkers();
        Fetch();
        // Completion and success are separate: Fetch has already asserted that the attempt
        // completed, and hasFetched stays false when it failed.
        EXPECT_FALSE(Remote().hasFetched()) << name;
        ExpectMarkers(name);
        EXPECT_TRUE(UserProperties().empty()) << name;
        // Ends the game while its server still exists, since the server goes out of scope at the
        // end of this pass.
        m_Game.reset();
    }
}

TEST_F(RemoteFetchTest, FramesRunOnWhileARequestStallsAndQuittingEndsItWithinASecond) {
    LoopbackHttpServer server({.behaviour = Behaviour::Silent});
    ASSERT_TRUE(server.ok());
    // Limits longer than the test, so only the quit can end the transfer.
    HttpLimits patient;
    patient.totalTimeoutSeconds = patient.lowSpeedSeconds = 60;
    Start(server.Url(), /*waitForTransfers=*/false, patient);
    Remote().FetchData();
    // Start may already have run frames, so the difference is compared and not the total.
    const long before = m_Game->platform().frames();
    m_Game->driver().Step(300);  // five seconds of play while the server says nothing
    EXPECT_EQ(m_Game->platform().frames() - before, 300);
    EXPECT_FALSE(Remote().hasCompletedFetch());
    EXPECT_TRUE(m_Game->driver().RunUntil(GameState::Playing, 10));

    const auto start = std::chrono::steady_clock::now();
    // Destroying the game has to abort the open transfer. If it waited for the limits, this line
    // would take up to 60 seconds.
    m_Game.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST_F(RemoteFetchTest, TheBundledDocumentStoresTheValuesTheGameShipsWith) {
    // Parsed here straight from the file, so a parameter missing from it is found without going
    // through the client, which would turn it into 0 or empty text.
    const auto bundled = nlohmann::json::parse(std::ifstream(SourcePath("assets/remote_config.json")));
    for (const RemoteParameter& row : RemoteConfigure::Parameters())
        EXPECT_TRUE(bundled["parameters"].contains(row.parameter))
            << row.parameter << " would store 0 or \"\"";

    Start("");  // the app's default: assets/remote_config.json
    Fetch();
    ASSERT_TRUE(Remote().hasFetched());
    for (const RemoteParameter& parameter : RemoteConfigure::Parameters()) {
        // Joins the two tables by key: the parameter row tells where a value is stored, and the
        // default row tells what a fresh install would read there.
        const PrefKeyDefault* row = FindPrefKeyDefault(parameter.key);
        ASSERT_TRUE(row) << parameter.key;
        if (!row->hasDefault()) continue;
        // The floating score is switched on by the shipped tuning; a fresh store has it off.
        if (std::string_view(row->key) == Consts::PREFS_SHOW_SCORE_ANIMATION.key) {
            EXPECT_TRUE(PrefsUtils::GetBool(Consts::PREFS_SHOW_SCORE_ANIMATION));
        } else if (row->kind == PrefKind::Int || row->kind == PrefKind::Bool) {
            // Flags are compared as raw ints as well. A stored 2 would read as off through GetBool
            // and match a default of 0, but it fails here.
            EXPECT_EQ(PrefsUtils::GetInt(row->key, -1), row->intDefault) << row->key;
        } else if (row->kind == PrefKind::Float) {
            EXPECT_EQ(PrefsUtils::GetFloat(row->key, -1), row->floatDefault) << row->key;
        } else if (!row->stringDefault.empty()) {
            // Text keys are compared only when they have a default to compare with.
            EXPECT_EQ(PrefsUtils::GetString(row->key, ""), row->stringDefault) << row->key;
        }
    }
    // The spawn data and the rating rule are the built-in ones, so a fetch changes no game.
    auto same = [&](const PrefKey<PrefText>& key, const char* resource) {
        const auto builtIn = m_Game->engine().resources().LoadText(resource);
        ASSERT_TRUE(builtIn) << resource;
        // Both sides are parsed first, so spacing and member order may differ as long as the
        // content is equal.
        EXPECT_EQ(nlohmann::json::parse(PrefsUtils::GetString(key)), nlohmann::json::parse(*builtIn))
            << resource;
    };
    same(Consts::PREFS_SPAWN_BLOCK_GROUPS, RemoteConfigure::BLOCK_GROUP_RESOURCE);
    same(Consts::PREFS_SPAWN_ROADMAP, RemoteConfigure::ROADMAP_RESOURCE);
    same(Consts::PREFS_RATING_RULE_DATA, RemoteConfigure::RATING_RESOURCE);
    EXPECT_NE(PrefsUtils::GetString(Consts::PREFS_NOTIFICATION_CONTENTS), "");
}

// No fetch runs here: each case writes the stored text itself and has only the rule read again.
TEST_F(RemoteFetchTest, TheRatingRuleFallsBackToTheBuiltInText) {
    Start("");
    struct Case {
        const char* stored;
        int32_t openGame, gameOver;
    };
    // Empty text alone brings the built-in 5 and 3 back. Text that isn't JSON gives 0 and 0, as
    // does a member that is out of range for an int (1e30) or of the wrong kind ("x").
    const Case cases[] = {
        {"", 5, 3},  // the built-in text, which then replaces the empty one
        {R"({"open_game":2,"game_over":9})", 2, 9},
        {R"({"open_game":4})", 4, 0},  // a missing member reads as 0
        {"not json", 0, 0},
        {R"({"open_game":1e30,"game_over":"x"})", 0, 0},
    };
    for (const Case& c : cases) {
        PrefsUtils::SetString(Consts::PREFS_RATING_RULE_DATA, c.stored);
        Remote().FetchRatingRule();
        EXPECT_EQ(Remote().ratingRule().openGameCount, c.openGame) << c.stored;
        EXPECT_EQ(Remote().ratingRule().gameOverCount, c.gameOver) << c.stored;
    }
    // The loop's last case left other text in the store, so it is emptied again to see the
    // built-in text written back, character for character.
    PrefsUtils::SetString(Consts::PREFS_RATING_RULE_DATA, "");
    Remote().FetchRatingRule();
    EXPECT_EQ(PrefsUtils::GetString(Consts::PREFS_RATING_RULE_DATA),
              *m_Game->engine().resources().LoadText(RemoteConfigure::RATING_RESOURCE));
}

}  // namespace
}  // namespace Tolm
