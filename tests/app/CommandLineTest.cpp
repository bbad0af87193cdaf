// The tolm binary as other tools see it: options, exit codes, dumps, screenshots, the window.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/RunTolm.h"
#include "platform/files/PosixFiles.h"
#include "support/EngineFixture.h"

namespace Tolm::Testing {
namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture for each test, so every test starts with an empty work folder of
// its own. Runs within one test share that folder, and with it the stored preferences.
class TolmBinary : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return work.path() + "/" + name; }
    // The default name is reused, so a second call overwrites the first script. Two scripts that
    // must exist together need different names.
    std::string Script(const std::string& text, const std::string& name = "script.txt") const {
        WriteFile(Path(name), text);
        return Path(name);
    }
    // Points the run at the test's own data folder, so the player's real preferences stay out of
    // it. The extra options come last.
    std::vector<std::string> Headless(std::vector<std::string> extra = {}) const {
        std::vector<std::string> args{"--headless", "--data-dir", Path("data"), "--assets",
                                      SourcePath("assets")};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    TempDir work;
};

// The expected count is 30 frames, one for each of the three touch commands, and 30 for half a
// second at 60 frames a second: 63. Comments and blank lines cost no frame.
TEST_F(TolmBinary, ScriptRunsAndDumpIsOneLineOfJsonWithTheFrameCount) {
    const auto script =
        Script("# boot, then a touch\nframes 30\n\ndown 360 900\nmove 365 800\nup 365 800\nwait 0.5\n");
    auto run = RunTolm(Headless({"--script", script, "--dump", Path("state.json")}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string text = ReadFile(Path("state.json"));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "compact: one line";
    // The ordered variant keeps the keys as they were written, which the check of the first key
    // needs; plain json would sort them. With exceptions off, bad text gives a discarded value.
    auto state = nlohmann::ordered_json::parse(text, nullptr, false);
    ASSERT_FALSE(state.is_discarded()) << text;
    EXPECT_EQ(state.begin().key(), "frame");
    EXPECT_EQ(state["frame"], 30 + 3 + 30);
}

// Returns -1 for a dump that does not parse or has no frame, so a broken dump fails the comparison
// instead of throwing.
int FrameIn(const std::string& dump) {
    auto state = nlohmann::json::parse(dump, nullptr, false);
    return state.is_object() && state.contains("frame") ? state["frame"].get<int>() : -1;
}

// The frame count runs on across the script and a dump line adds nothing to it: 2 frames, then 2 +
// 3 = 5.
TEST_F(TolmBinary, ScriptFromStandardInputAndDumpLinesWriteFiles) {
    auto run = RunTolm(Headless({"--script", "-"}),
                       "frames 2\ndump " + Path("a.json") + "\nframes 3\ndump " + Path("b.json") + "\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(FrameIn(ReadFile(Path("a.json"))), 2);
    EXPECT_EQ(FrameIn(ReadFile(Path("b.json"))), 5);
}

// Everything runs on the virtual clock, so two runs at once on a busy machine agree byte for byte.
TEST_F(TolmBinary, SameScriptSeedAndDateGiveIdenticalDumpsUnderLoad) {
    // The script takes 120 frames of waiting, 20 drags of 3 + 7 frames and 60 more of waiting: 380
    // frames, a little over six virtual seconds. The drags start at x = 100 and move right by 20
    // each time, up to 480.
    std::string body = "wait 2\n";
    for (int i = 0; i < 20; ++i)
        body += "down " + std::to_string(100 + i * 20) + " 1000\nmove 360 600\nup 360 600\nframes 7\n";
    const auto script = Script(body + "wait 1\n");
    std::atomic<bool> busy{true};
    std::vector<std::thread> burners;
    // hardware_concurrency may return 0 when the number is unknown; the minimum of two still gives
    // some load.
    for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i)
        burners.emplace_back([&] {
            // volatile keeps the compiler from dropping the loop's arithmetic, which nothing
            // reads.
            volatile uint64_t x = 0;
            while (busy) x = x * 6364136223846793005ULL + 1;
        });
    auto runOnce = [&](const std::string& tag) {
        // Each run gets its own data folder: the two overlap, and a folder in use refuses a second
        // instance. Both therefore also start from an empty store.
        return RunTolm({"--headless", "--data-dir", Path("data-" + tag), "--assets", SourcePath("assets"),
                        "--seed", "77", "--now", "28/02/2027 23:59:30", "--script", script, "--dump",
                        Path(tag + ".json")});
    };
    auto first = std::async(std::launch::async, runOnce, "one");
    auto second = std::async(std::launch::async, runOnce, "two");
    const auto a = first.get();
    const auto b = second.get();
    // The burners are stopped and joined before the first ASSERT. A failing ASSERT returns from
    // the test, and destroying a thread that is still joinable would terminate the whole test
    // program.
    busy = false;
    for (auto& t : burners) t.join();
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.err;
    // Two empty dumps would compare equal, so one of them is checked for content first.
    EXPECT_FALSE(ReadFile(Path("one.json")).empty());
    EXPECT_EQ(ReadFile(Path("one.json")), ReadFile(Path("two.json")));
}

TEST_F(TolmBinary, BadScriptLineExitsTwoNamingTheLineBeforeAnyFrameRuns) {
    const std::pair<std::string, std::string> cases[] = {
        {"frames 1\n# fine\n\njump 3\n", "script line 4: unknown command 'jump'"},
        {"frames ten\n", "script line 1: expected 'frames N'"},
        {"frames 1\nwait -2\n", "script line 2: expected 'wait S'"},
        {"down 10\n", "script line 1: expected 'down X Y'"},
        {"focus yes\n", "script line 1: expected 'focus 0'"},
        {"frames 1\ntap\n", "script line 2: expected 'tap NAME'"},
    };
    for (const auto& [text, message] : cases) {
        // Removes what an earlier case may have left, so a dump found below belongs to this case.
        fs::remove(Path("state.json"));
        auto run = RunTolm(Headless({"--script", Script(text), "--dump", Path("state.json")}));
        EXPECT_EQ(run.exitCode, 2) << text;
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(Path("state.json"))) << "no dump after a bad script: " << text;
    }
}

TEST_F(TolmBinary, ASecondInstanceOnADataFolderIsRefusedAndTheStoreLeftAlone) {
    fs::create_directories(Path("data"));
    std::string error;
    // The test process itself plays the first instance by holding the folder's lock while the
    // binary starts.
    auto held = FolderLock::Acquire(Path("data"), error);
    ASSERT_TRUE(held) << error;
    auto run = RunTolm(Headless({"--script", Script("quit\n")}));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("another tolm is using the data folder"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(Path("data/prefs.json")));
    // Once the lock is released the same command succeeds and writes the store, which shows that
    // the lock alone caused the refusal.
    held.reset();
    EXPECT_EQ(RunTolm(Headless({"--script", Script("quit\n")})).exitCode, 0);
    EXPECT_TRUE(fs::exists(Path("data/prefs.json")));
}

// The line is well formed, so reading the script cannot reject it; the name is looked up among the
// active objects when the tap runs.
TEST_F(TolmBinary, TapOnAMissingControlExitsTwoNamingTheLine) {
    auto run = RunTolm(Headless({"--script", Script("frames 5\ntap NoSuchButton\n")}));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("script line 2: no active object named 'NoSuchButton'"), std::string::npos)
        << run.err;
}

TEST_F(TolmBinary, UnusableOptionsExitTwoWithAMessage) {
    // Besides plain nonsense the table holds near misses: 31 February, a safe area 800 wide on a
    // 720 screen, a seed too long for 64 bits, a scale of 1e-40 that is below the normal float
    // range, and a date that is right but for its trailing newline.
    const std::vector<std::vector<std::string>> cases = {
        {"--no-such-option"},
        {"--aspect", "16:9"},
        {"--aspect", "9x16"},
        {"--aspect", "0:16"},
        {"--now", "2026-01-01"},
        {"--now", "31/02/2026 10:00:00"},
        {"--ads", "sometimes"},
        {"--seed", "minus"},
        {"--safe-area", "0,0,800,100"},
        {"--safe-area", "1,2,3"},
        {"--safe-area", "0,0,720,1080"},  // a top inset of 200: the header would reach the board
        {"--window-scale", "-1"},
        {"--remote-config", "ftp://example.org/config.json"},
        {"--script", "x.txt"},  // needs --headless
        {"stray"},
        {"--seed", "-1"},
        {"--seed", "12345678901234567890123"},
        {"--seed", "0x10"},
        {"--window-scale", "nan"},
        {"--window-scale", "1e-40"},
        {"--window-scale", "8"},
        {"--now", "15/01/2026 10:00:00\n"},
        {"--now", ""},
        {"--safe-area", ""},
        {"--headless", "--dump", ""},
        {"--headless", "--screenshot", ""},
        {"--headless", "--script", ""},
        {"--headless", "--font", ""},
    };
    for (const auto& args : cases) {
        auto withData = args;
        // A valid data folder and assets are added so that the option under test is the only
        // fault, and a run accepted by mistake would write to the temporary folder.
        withData.insert(withData.end(), {"--data-dir", Path("data"), "--assets", SourcePath("assets")});
        auto run = RunTolm(withData);
        EXPECT_EQ(run.exitCode, 2) << args[0] << " " << (args.size() > 1 ? args[1] : "");
        EXPECT_FALSE(run.err.empty()) << args[0];
        // The message names the option that is wrong.
        const std::string& option = args[0] == "--headless" ? args[1] : args[0];
        // The word 'stray' is no option, so for it a non-empty message is enough.
        if (option.starts_with("--")) {
            EXPECT_NE(run.err.find(option), std::string::npos) << run.err;
        }
    }
    // An empty data folder would silently mean the real per-user one.
    auto run = RunTolm({"--headless", "--data-dir", "", "--assets", SourcePath("assets")});
    // This case stands outside the table because the loop adds a data folder of its own to each
    // command.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("--data-dir: expected a value"), std::string::npos) << run.err;
}

// Scripts that are not one: a folder (read as empty), an endless device, an endless standard
// input, a line that would drive the terminal, and waits that add up past the cap.
TEST_F(TolmBinary, ScriptsThatCannotBeReadOrRunAreRefusedWithExitTwo) {
    fs::create_directory(Path("folder"));
    struct Case {
        std::string commandLine;
        const char* message;
    };
    // These cases run through a shell because one of them needs a pipe, so each path is quoted for
    // it.
    const std::string tolm = ShellQuote(TOLM_BINARY) + " --headless --data-dir " + ShellQuote(Path("data")) +
                             " --assets " + ShellQuote(SourcePath("assets"));
    const Case cases[] = {
        {tolm + " --script " + ShellQuote(Path("folder")), "is not a regular file"},
        {tolm + " --script /dev/zero", "is not a regular file"},
        {"(cat /dev/zero | " + tolm + " --script -)", "the script is larger than 16 MiB"},
        {tolm + " --script " + ShellQuote(Script("frames 1\n\x1b]0;owned\x07\x1b[31mjump\n")),
         "script line 2: unknown command '\\x1b]0;owned\\x07\\x1b[31mjump'"},
        {tolm + " --script " + ShellQuote(Script("wait 200000\nwait 200000\n", "long.txt")),
         "script line 2: the script would run past 100 hours"},
    };
    for (const Case& c : cases) {
        auto run = RunShell(c.commandLine);
        EXPECT_EQ(run.exitCode, 2) << c.commandLine;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // The unknown command must appear with its control bytes spelled out as text, so not one
        // raw escape byte may reach the error output.
        EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << "raw escape echoed: " << c.commandLine;
    }
}

// A run that stored nothing (a full or read-only disk) must not end as if it had.
TEST_F(TolmBinary, ARunWhoseSavesFailedExitsOne) {
    // A folder already sits at the name of the temporary file, so the save fails even for a user
    // whom file permissions would not stop.
    fs::create_directories(Path("data/prefs.json.tmp"));  // no save can create its temporary file
    auto run = RunTolm(Headless({"--script", Script("frames 30\nquit\n")}));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("the preferences could not be saved"), std::string::npos) << run.err;
    fs::remove(Path("data/prefs.json.tmp"));
    // With the obstacle gone the same script ends with 0, which ties the earlier failure to the
    // save.
    EXPECT_EQ(RunTolm(Headless({"--script", Script("frames 30\nquit\n")})).exitCode, 0);
}

TEST_F(TolmBinary, MissingAssetsFolderIsNamedWithTheOptionToFixIt) {
    const std::string missing = Path("no-assets-here");
    auto run = RunTolm({"--headless", "--data-dir", Path("data"), "--assets", missing});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find(missing), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--assets"), std::string::npos) << run.err;
}

// A catalogue the reader refuses leaves no game to run: status 1 with the reason, scripted or not.
TEST_F(TolmBinary, RefusedShapeCatalogueExitsAsAnAppThatCannotRun) {
    const std::string assets = Path("assets");
    // The catalogue is replaced in a copy, so the source tree stays untouched and the other assets
    // remain valid.
    fs::copy(SourcePath("assets"), assets, fs::copy_options::recursive);
    WriteFile(assets + "/blocks.json", R"({"blocks":[{"name":"dot","squares":[[0,0]],"angles":[0]}]})");
    const std::string script = Script("until Playing\ndrop 0 4 4\n");
    // The scripted variant waits for a state that is never reached without a catalogue. It must
    // still end with 1 and the catalogue's own reason, not with the 2 of a script error.
    for (const auto& extra : {std::vector<std::string>{}, {"--script", script}}) {
        SCOPED_TRACE(extra.empty() ? "without a script" : "with a script");
        std::vector<std::string> args{"--headless", "--data-dir", Path("data"), "--assets", assets};
        args.insert(args.end(), extra.begin(), extra.end());
        const auto run = RunTolm(args);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find("1 valid shapes, at least 19 are needed"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("shape catalogue"), std::string::npos) << run.err;
    }
}

TEST_F(TolmBinary, MissingFontIsNamedWhenAScreenshotNeedsIt) {
    const std::string font = Path("missing.ttf");
    auto run = RunTolm(Headless({"--font", font, "--screenshot", Path("shot.png")}));
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find(font), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--font"), std::string::npos) << run.err;
    // Without a picture to draw, headless runs need no font.
    EXPECT_EQ(RunTolm(Headless({"--font", font})).exitCode, 0);
}

TEST_F(TolmBinary, VersionAndHelp) {
    auto version = RunTolm({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // The output is compared whole, so one extra line or word on standard output fails the test.
    EXPECT_EQ(version.out, std::string("tolm ") + TOLM_VERSION + "\n");
    auto help = RunTolm({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* option :
         {"--data-dir", "--assets", "--seed", "--now", "--aspect", "--window-scale", "--safe-area",
          "--remote-config", "--ads", "--font", "--headless", "--script", "--dump", "--screenshot"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

TEST_F(TolmBinary, WithoutAScriptHeadlessBootsAndExits) {
    auto run = RunTolm(Headless({"--dump", Path("state.json")}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    auto state = nlohmann::json::parse(ReadFile(Path("state.json")), nullptr, false);
    ASSERT_TRUE(state.is_object());
    // The length of an unscripted run is not pinned, only that some frames ran.
    EXPECT_GT(state["frame"].get<int>(), 0);
    EXPECT_TRUE(fs::exists(Path("data/tolm.log")));
}

// Quit is a normal end: the exit code is 0, the final dump is still written, and the 50 frames
// after it are dropped.
TEST_F(TolmBinary, QuitSavesThePreferencesAndEndsTheScript) {
    auto run =
        RunTolm(Headless({"--script", Script("frames 10\nquit\nframes 50\n"), "--dump", Path("state.json")}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::exists(Path("data/prefs.json")));
    EXPECT_EQ(FrameIn(ReadFile(Path("state.json"))), 10) << "nothing runs after quit";
}

// Outputs go through the atomic writer: a link or a folder at the path is refused, never replaced
// or written through, and the run says so.
TEST_F(TolmBinary, DumpsAndShotsRefuseTargetsThatAreNotRegularFiles) {
    // The link points at a file with known content, so writing through it would show as a change
    // there, and replacing it would show as a missing link.
    WriteFile(Path("victim"), "keep me");
    fs::create_symlink(Path("victim"), Path("link"));
    fs::create_directory(Path("folder"));
    for (const char* option : {"--dump", "--screenshot"}) {
        for (const char* target : {"link", "folder"}) {
            auto run = RunTolm(Headless({option, Path(target)}));
            // An unusable target counts as a failed run with status 1, unlike the 2 given for a
            // bad option or script.
            EXPECT_EQ(run.exitCode, 1) << option << " " << target;
            EXPECT_NE(run.err.find("is not a regular file"), std::string::npos) << run.err;
        }
    }
    EXPECT_TRUE(fs::is_symlink(Path("link")));
    EXPECT_TRUE(fs::is_directory(Path("folder")));
    EXPECT_EQ(ReadFile(Path("victim")), "keep me");
}

// A PNG starts with its signature, then the IHDR chunk with the width and height big-endian.
TEST_F(TolmBinary, ShotsArePngsOfTheWholeScreen) {
    const std::pair<const char*, int> aspects[] = {{"9:16", 1280}, {"9:19.5", 1560}};
    for (const auto& [aspect, height] : aspects) {
        // Takes both routes to a picture in one run: the script's own shot line and the option
        // that draws at the end.
        auto run =
            RunTolm(Headless({"--aspect", aspect, "--script", Script("wait 1\nshot " + Path("a.png") + "\n"),
                              "--screenshot", Path("b.png")}));
        ASSERT_EQ(run.exitCode, 0) << run.err;
        for (const char* name : {"a.png", "b.png"}) {
            const std::string png = ReadFile(Path(name));
            // Eight signature bytes, a four-byte chunk length and the four-byte chunk name put the
            // width at offset 16 and the height at 20, so the header fields end at byte 24.
            ASSERT_GT(png.size(), 24u) << name;
            EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
            // The casts matter where char is signed: 720 is 0x02D0, and its byte 0xD0 would widen
            // to a negative number and spoil the bits above it.
            auto be32 = [&](size_t at) {
                return int(uint8_t(png[at])) << 24 | int(uint8_t(png[at + 1])) << 16 |
                       int(uint8_t(png[at + 2])) << 8 | int(uint8_t(png[at + 3]));
            };
            EXPECT_EQ(be32(16), 720) << aspect;
            EXPECT_EQ(be32(20), height) << aspect;
        }
    }
}

TEST(TolmWindow, RunsUnderXvfbAndQuitsCleanlyOnSigterm) {
    // Without a virtual display there is nothing to open a window on, so the test is skipped
    // instead of failing.
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    TempDir data;
    const std::string tolm = ShellQuote(TOLM_BINARY) + " --data-dir " + ShellQuote(data.path()) +
                             " --assets " + ShellQuote(SourcePath("assets"));
    // The window's line means the video system is up and turns a SIGTERM into a clean quit; a
    // run that never gets there is stopped after 30 s and fails.
    const std::string log = ShellQuote(data.path() + "/stderr.txt");
    // Polls the log every 0.05 s, up to 600 times, and leaves early if the process has died. The
    // exit status is stored before the log is printed, as cat would otherwise replace it with its
    // own.
    const std::string inner = tolm + " 2>" + log + " & pid=$!; i=0; until grep -q '^window ' " + log +
                              " || [ $i -ge 600 ]; do kill -0 $pid 2>/dev/null || break; i=$((i+1)); "
                              "sleep 0.05; done; kill -TERM $pid; wait $pid; rc=$?; cat " +
                              log + " >&2; exit $rc";
    // The X and D-Bus client libraries keep a few allocations to the end; leaks of our own code
    // are the headless runs' to find.
    auto run = RunShell(
        "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 SDL_AUDIODRIVER=dummy "
        "xvfb-run -a -s '-screen 0 1280x1024x24' sh -c " +
        ShellQuote(inner));
    // The shell passes on the binary's own status, so a process ended by the signal itself would
    // not give 0.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::exists(data.path() + "/prefs.json")) << "the close path saves the preferences";
}

}  // namespace
}  // namespace Tolm::Testing
