// The test runner's main: a passing test prints only the runner's lines; the log of a failing
// one is printed after its failure, so a fault is not buried under thousands of log lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "engine/Logger.h"

namespace {

class QuietLog final : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        {
            std::lock_guard lock(m_Mutex);
            m_Lines.clear();
        }
        // Lines may come from worker threads of the code under test.
        Logger::RedirectStandardError([this](bool error, std::string_view text) {
            std::lock_guard lock(m_Mutex);
            m_Lines.push_back((error ? "E " : "  ") + std::string(text));
        });
    }

    void OnTestEnd(const ::testing::TestInfo& info) override {
        Logger::RedirectStandardError({});
        if (!info.result()->Failed()) return;
        std::lock_guard lock(m_Mutex);
        std::printf("--- log of %s.%s (%zu lines)\n", info.test_suite_name(), info.name(), m_Lines.size());
        for (const std::string& line : m_Lines) std::printf("%s\n", line.c_str());
        std::printf("--- end of log\n");
        std::fflush(stdout);
    }

private:
    std::mutex m_Mutex;
    std::vector<std::string> m_Lines;
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new QuietLog);
    return RUN_ALL_TESTS();
}
