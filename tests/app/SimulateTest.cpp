// `tolm simulate` through the binary: the summary of a fixed seed against its golden file, the
// same trays as the real game for the same seed and moves, the paired comparison of two
// roadmaps, the report page in a real browser, bad input, and Ctrl-C.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <stb/stb_image.h>

#include "app/RunTolm.h"
#include "support/EngineFixture.h"
#include "support/LoopbackHttpServer.h"

namespace Tolm::Testing {
namespace {

ProcessResult Simulate(std::vector<std::string> args) {
    args.insert(args.begin(), {"simulate", "--assets", SourcePath("assets")});
    return RunTolm(args);
}

// A roadmap of one rule from turn 1 on, dealing the everyday groups, with a best-fit offer
// every `interval` turns (0: never).
std::string OneRuleRoadmap(int interval) {
    return R"({"id":)" + std::to_string(100 + interval) +
           R"(,"roadmap":[{"Start":1,"End":100000,"Repeat":0,)" + R"("Interval_spwan_turn":)" +
           std::to_string(interval) + R"(,"Left":"2,3,4","Mid":"3,5,6","Right":"2,3,4,5"}]})";
}

TEST(Simulate, FixedSeedSummaryMatchesTheGoldenFileOnAnyThreadCount) {
    const std::string golden = SourcePath("tests/sim/golden/summary_seed1_200_games.txt");
    const ProcessResult one = Simulate({"--games", "200", "--seed", "1", "--threads", "1"});
    ASSERT_EQ(one.exitCode, 0) << one.err;
    // Rules or data changed on purpose: TOLM_UPDATE_GOLDEN=1 rewrites the file, and the diff shows what
    // moved.
    if (std::getenv("TOLM_UPDATE_GOLDEN")) WriteFile(golden, one.out);
    EXPECT_EQ(one.out, ReadFile(golden));
    const ProcessResult four = Simulate({"--games", "200", "--seed", "1", "--threads", "4"});
    ASSERT_EQ(four.exitCode, 0) << four.err;
    EXPECT_EQ(four.out, one.out);
}

// The simulator's game, written as a script with a dump after each tray comment, replayed by
// `tolm --headless` with the same seed: every tray (shape, angle, colour), its turn and the
// score before it are the same, and the game is lost where the simulator lost it.
TEST(Simulate, SameSeedDealsTheSameTraysAsTheHeadlessGame) {
    TempDir work;
    for (const auto& [bot, seed] :
         std::vector<std::pair<std::string, std::string>>{{"first-fit", "5"}, {"heuristic", "11"}}) {
        const std::string moves = work.path() + "/moves-" + bot + ".txt";
        const ProcessResult sim = Simulate({"--games", "1", "--seed", seed, "--bot", bot, "--moves", moves});
        ASSERT_EQ(sim.exitCode, 0) << sim.err;

        std::istringstream lines(ReadFile(moves));
        std::string script, line;
        std::vector<std::string> trays;
        while (std::getline(lines, line)) {
            script += line + "\n";
            if (line.starts_with("# tray ")) {
                trays.push_back(line);
                script += "dump -\n";
            }
        }
        ASSERT_GT(trays.size(), 5u) << bot;
        const std::string data = work.path() + "/data-" + bot;
        WriteFile(work.path() + "/script.txt", script);
        std::filesystem::create_directories(data);
        // A player past the tutorial, so the first game is a plain one.
        WriteFile(data + "/prefs.json",
                  R"({"version":1,"int":{"prefs_shown_tutorial":1},"float":{},"string":{}})");
        const ProcessResult game =
            RunTolm({"--headless", "--data-dir", data, "--assets", SourcePath("assets"), "--seed", seed,
                     "--script", work.path() + "/script.txt"});
        ASSERT_EQ(game.exitCode, 0) << bot << ": the game did not end where the simulator's did\n"
                                    << game.err;

        std::istringstream dumps(game.out);
        const std::regex trayLine(R"(# tray \d+ turn (\d+) score (\d+):(.*))");
        for (size_t t = 0; t < trays.size(); ++t) {
            ASSERT_TRUE(std::getline(dumps, line)) << bot << ": no dump for " << trays[t];
            const auto dump = nlohmann::json::parse(line);
            std::smatch m;
            ASSERT_TRUE(std::regex_match(trays[t], m, trayLine)) << trays[t];
            std::string dealt;
            for (const auto& piece : dump["tray"])
                dealt += " " + std::to_string(piece["numberId"].get<int>()) + "/" +
                         std::to_string(piece["blockAngle"].get<int>()) + "/" +
                         std::to_string(piece["type"].get<int>());
            EXPECT_EQ(dealt, m[3].str()) << bot << ", " << trays[t];
            EXPECT_EQ(dump["spawnedCount"], std::stoi(m[1].str())) << bot << ", " << trays[t];
            EXPECT_EQ(dump["score"], std::stoi(m[2].str())) << bot << ", " << trays[t];
        }
    }
}

// The document is fetched by the game's own client: served over HTTP it deals what the bundled
// file deals; a server that answers 404 is bad input like a broken file.
TEST(Simulate, ReadsTheRemoteConfigurationOverHttpAsTheGameDoes) {
    auto withoutInputsLine = [](std::string text) {
        return std::regex_replace(text, std::regex("spawn inputs: [^\n]*\n"), "");
    };
    LoopbackHttpServer served({.body = ReadFile(SourcePath("assets/remote_config.json"))});
    ASSERT_TRUE(served.ok());
    const ProcessResult http = Simulate({"--games", "30", "--remote-config", served.Url()});
    ASSERT_EQ(http.exitCode, 0) << http.err;
    EXPECT_NE(http.out.find("remote configuration " + served.Url()), std::string::npos) << http.out;
    const ProcessResult bundled = Simulate({"--games", "30"});
    EXPECT_EQ(withoutInputsLine(http.out), withoutInputsLine(bundled.out));

    LoopbackHttpServer missing({.status = 404, .body = "no such document"});
    const ProcessResult refused = Simulate({"--games", "30", "--remote-config", missing.Url()});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("cannot read the remote configuration " + missing.Url()), std::string::npos)
        << refused.err;
}

class SimulateCompare : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(work.path() + "/every.json", OneRuleRoadmap(1));
        WriteFile(work.path() + "/none.json", OneRuleRoadmap(0));
    }
    TempDir work;
};

TEST_F(SimulateCompare, BestFitEveryTurnLastsClearlyLongerThanNone) {
    const ProcessResult run =
        Simulate({"--games", "60", "--max-trays", "300", "--compare", work.path() + "/none.json",
                  work.path() + "/every.json", "--report", work.path() + "/report.html"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::smatch m;
    const std::regex length(
        R"(length \(trays\) +([\d.]+) +([\d.]+) +\+([\d.]+) +\+([\d.]+) to \+([\d.]+) +clear)");
    ASSERT_TRUE(std::regex_search(run.out, m, length)) << run.out;
    EXPECT_GT(std::stod(m[2].str()), 1.5 * std::stod(m[1].str())) << run.out;
    EXPECT_NE(run.out.find("best-fit trays %"), std::string::npos);

    const std::string page = ReadFile(work.path() + "/report.html");
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(std::regex_search(page, std::regex(R"((src|href)\s*=)")), false) << "the page fetches nothing";
    EXPECT_EQ(std::count(page.begin(), page.end(), '\n') > 3, true);
    EXPECT_NE(page.find("<svg"), std::string::npos);
}

// The page as a browser draws it: chromium headless takes a screenshot, in which the bars of
// both runs (blue A, orange B) cover a real part of the page.
TEST_F(SimulateCompare, ReportDrawsItsChartsInChromium) {
    const std::string report = work.path() + "/report.html", shot = work.path() + "/report.png";
    ASSERT_EQ(Simulate({"--games", "40", "--max-trays", "300", "--compare", work.path() + "/none.json",
                        work.path() + "/every.json", "--report", report})
                  .exitCode,
              0);
    const ProcessResult browser = RunShell(
        "timeout 60 chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size=920,1320 "
        "--screenshot=" +
        ShellQuote(shot) + " " + ShellQuote("file://" + report) + " 2>&1");
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load(shot.c_str(), &width, &height, &channels, 3);
    if (!pixels)
        GTEST_SKIP() << "chromium could not start here (exit " << browser.exitCode
                     << "): " << browser.out.substr(0, 400);
    if (const char* keep = std::getenv("TOLM_KEEP_REPORT_SHOT")) WriteFile(keep, ReadFile(shot));
    auto near = [](const unsigned char* p, int r, int g, int b) {
        return std::abs(p[0] - r) + std::abs(p[1] - g) + std::abs(p[2] - b) < 60;
    };
    long blue = 0, orange = 0;
    for (long i = 0; i < long(width) * height; ++i) {
        const unsigned char* p = pixels + 3 * i;
        blue += near(p, 0x2f, 0x6f, 0xd0) || near(p, 0x8e, 0xb0, 0xe6);    // A bars, alone or half-covered
        orange += near(p, 0xe0, 0x70, 0x1f) || near(p, 0xeb, 0xa6, 0x74);  // B bars
    }
    stbi_image_free(pixels);
    EXPECT_EQ(width, 920);
    EXPECT_GT(blue, 2000) << "the A bars are missing from the screenshot";
    EXPECT_GT(orange, 2000) << "the B bars are missing from the screenshot";
}

TEST(Simulate, BadInputIsAClearMessageAndExitTwo) {
    TempDir work;
    WriteFile(work.path() + "/broken.json", R"({"parameters": {"spawn_roadmap": )");
    WriteFile(work.path() + "/array-roadmap.json", R"([{"Start":1,"End":5}])");
    const std::string wrongKind = R"({"parameters":{"spawn_roadmap":{"defaultValue":{"value":"[1,2,3]"}}}})";
    WriteFile(work.path() + "/wrong-kind.json", wrongKind);
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--remote-config", work.path() + "/broken.json"}, "cannot read the remote configuration"},
        {{"--remote-config", work.path() + "/missing.json"}, "cannot read the remote configuration"},
        {{"--remote-config", work.path() + "/wrong-kind.json"}, "the roadmap is not a roadmap"},
        {{"--roadmap", work.path() + "/array-roadmap.json"}, "the roadmap is not a roadmap"},
        {{"--games", "0"}, "--games needs a whole number from 1 to 1000000"},
        {{"--games", "-5"}, "--games needs a whole number"},
        {{"--games", "5000000000"}, "--games needs a whole number"},
        {{"--games", "1e9"}, "--games needs a whole number"},
        {{"--games", ""}, "--games needs a value"},
        {{"--threads", "0"}, "--threads needs a whole number from 1 to 256"},
        {{"--bot", "oracle"}, "no bot 'oracle'; the bots are heuristic, first-fit"},
        {{"--seed"}, "--seed needs a value"},
        {{"--compare", "a.json"}, "--compare needs two values"},
        {{"--colour", "red"}, "unknown option --colour"},
    };
    for (const Case& c : cases) {
        const ProcessResult run = Simulate(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.args.front() << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << c.args.front();
    }
}

// Ctrl-C during a run far too long to finish: the summary of the games played so far is
// printed, with the progress lines before it, and the exit status is that of an interrupt.
TEST(Simulate, InterruptPrintsWhatIsDone) {
    const ProcessResult run =
        RunShell("timeout --preserve-status -s INT 2 " + ShellQuote(TOLM_BINARY) + " simulate --assets " +
                 ShellQuote(SourcePath("assets")) + " --games 1000000 --threads 2");
    EXPECT_EQ(run.exitCode, 130) << run.err;
    EXPECT_NE(run.out.find("of 1000000 (interrupted)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("length (trays)"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("simulate: "), std::string::npos) << "progress on standard error";
}

}  // namespace
}  // namespace Tolm::Testing
