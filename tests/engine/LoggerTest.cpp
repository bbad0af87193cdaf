/*
 * Checks how the logger formats messages and where it sends them: to a capture, to a log file and,
 * for custom keys, to a callback. Logger state is shared by the whole process, so tests that set
 * up a file or a callback take it down again before they end. Captures collect lines while they
 * are in scope.
 */
#include "engine/Logger.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "support/EngineFixture.h"

namespace {

// The explicit value 3 shows that an enum is printed as its number and not as its name or
// position.
enum class Side { Left = 3 };

TEST(Logger, ValueListsGetOneBlankAfterEachValue) {
    Logger::ScopedCapture log;
    // A list of values gets a blank after each one, the last included. A lone text is written
    // unchanged, but a lone number still counts as a list and becomes "7 ".
    Logger::Log("a", 1);
    Logger::Log("score", -12, 2.5f, 0.1, true, std::string("s"), 'c', Side::Left);
    Logger::Log(7);
    Logger::Log("single text");
    Logger::LogError("count", 3u);
    Logger::Log("braces {} {0} stay as written");
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"a 1 ", "score -12 2.5 0.1 true s c 3 ", "7 ", "single text",
                                        "count 3 ", "braces {} {0} stay as written"}));
    // Errors appear among the ordinary lines as well as in this list of their own.
    EXPECT_EQ(log.errors(), (std::vector<std::string>{"count 3 "}));
}

TEST(Logger, NestedCaptureHandsBackToTheOuterOne) {
    Logger::ScopedCapture outer;
    Logger::Log("one");
    {
        // While the inner capture lives, the outer one does not see the messages; it takes over
        // again when this block ends.
        Logger::ScopedCapture inner;
        Logger::Log("two");
        EXPECT_EQ(inner.lines(), std::vector<std::string>{"two"});
    }
    Logger::Log("three");
    EXPECT_EQ(outer.lines(), (std::vector<std::string>{"one", "three"}));
}

TEST(Logger, FileHoldsMessagesExactlyAsWritten) {
    Tolm::Testing::TempDir dir;
    ASSERT_TRUE(Logger::Configure(dir.path()));
    Logger::Log("first line");
    Logger::LogError("multi\nline");
    Logger::Log("x", 2);
    Logger::Configure("");
    Logger::Log("after closing");

    std::ifstream file(std::filesystem::path(dir.path()) / "tolm.log");
    std::stringstream text;
    text << file.rdbuf();
    // Each message ends in one newline and carries no prefix. The line break inside the second
    // message and the trailing blank of the third are kept, and the message logged after the
    // second Configure call is absent.
    EXPECT_EQ(text.str(), "first line\nmulti\nline\nx 2 \n");
}

TEST(Logger, UnopenableFileIsReportedAndLoggingGoesOn) {
    Tolm::Testing::TempDir dir;
    const std::string notAFolder = dir.path() + "/file";
    // The path now names an ordinary file, so no log file can be created beneath it. The temporary
    // stream closes at the end of this statement.
    std::ofstream(notAFolder) << "x";
    Logger::ScopedCapture log;
    EXPECT_FALSE(Logger::Configure(notAFolder));
    EXPECT_TRUE(log.Contains("cannot open"));
    Logger::Log("still here");
    EXPECT_TRUE(log.Contains("still here"));
}

TEST(Logger, CustomKeysReachTheSinkIncludingEarlierOnes) {
    // Set before there is a sink, so the logger has to remember the key and its value.
    Logger::SetCustomKey("opened_time", "3");
    std::map<std::string, std::string> received;
    Logger::SetCustomKeySink(
        [&](const std::string& key, const std::string& value) { received[key] = value; });
    Logger::SetCustomKey("losed_time", "1");
    Logger::SetCustomKey("opened_time", "4");
    // The callback refers to a local map, so it must be removed before the test returns.
    Logger::SetCustomKeySink(nullptr);
    EXPECT_EQ(received["opened_time"], "4");
    EXPECT_EQ(received["losed_time"], "1");
}

TEST(Logger, LinesFromSeveralThreadsAreAllKept) {
    Logger::ScopedCapture log;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 500; ++i) Logger::Log("worker", t, i);
        });
    // The lines are read after the threads have finished. Four threads with 500 messages each must
    // give 2000 whole lines, with none lost or run together.
    for (auto& thread : threads) thread.join();
    const auto lines = log.lines();
    EXPECT_EQ(lines.size(), 2000u);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "worker 3 499 "), 1);
}

}  // namespace
