#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/Logger.h"
#include "engine/Preferences.h"
#include "platform/files/PosixFiles.h"
#include "engine/PrefsVersions.h"
#include "engine/Random.h"
#include "support/EngineFixture.h"

extern char** environ;

namespace Tolm {
namespace {

using Clock = std::chrono::steady_clock;

struct Writer {
    pid_t pid = -1;
    int output = -1;  // one byte after loading, then one per finished save
};

Writer StartWriter(const std::string& dir) {
    Writer writer;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return writer;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    std::string program = TOLM_PREFS_WRITER;
    std::string folder = dir;
    char* argv[] = {program.data(), folder.data(), nullptr};
    if (posix_spawn(&writer.pid, program.c_str(), &actions, nullptr, argv, environ) != 0) writer.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    writer.output = pipeFds[0];
    return writer;
}

bool AwaitByte(const Writer& writer) {
    char byte = 0;
    return ::read(writer.output, &byte, 1) == 1;
}

TEST(PrefsCrashSafety, KillDuringSaveLeavesTheOldOrTheNewStore) {
    Testing::TempDir dir;
    {
        Preferences prefs(dir.path(), SystemFiles());
        Testing::FillPrefsVersion(prefs, 0);
        ASSERT_TRUE(prefs.Save());
    }
    const std::string temp = dir.path() + "/prefs.json.tmp";
    Random random(2024);
    int killedMidWrite = 0;
    for (int kill = 0; kill < 300; ++kill) {
        Writer writer = StartWriter(dir.path());
        ASSERT_GT(writer.pid, 0) << "writer did not start, kill " << kill;
        // Time one whole save, then kill at a random moment within the next one, so the kills
        // spread over every step of a save whatever the speed of the build.
        const bool saving = AwaitByte(writer);
        const auto start = Clock::now();
        const bool saved = saving && AwaitByte(writer);
        const auto period = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
        if (saved)
            std::this_thread::sleep_for(std::chrono::microseconds(random.Range(0, int(period.count()) + 1)));
        ::kill(writer.pid, SIGKILL);
        int status = 0;
        ::waitpid(writer.pid, &status, 0);
        ::close(writer.output);
        ASSERT_TRUE(saved) << "writer stopped by itself, kill " << kill;
        killedMidWrite += std::filesystem::exists(temp);

        Logger::ScopedCapture log;
        Preferences prefs(dir.path(), SystemFiles());
        ASSERT_EQ(prefs.origin(), Preferences::Origin::File) << "kill " << kill;
        ASSERT_NE(Testing::PrefsVersionOf(prefs), -1) << "torn store after kill " << kill;
        ASSERT_TRUE(log.lines().empty()) << log.lines().front();
    }
    // Evidence that the kills landed inside saves, not only between them.
    EXPECT_GT(killedMidWrite, 0);
}

}  // namespace
}  // namespace Tolm
