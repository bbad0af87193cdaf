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
#include "engine/PrefsVersions.h"
#include "engine/Random.h"
#include "support/EngineFixture.h"

extern char** environ;

namespace Tolm {
namespace {

// Starts the writer on `dir` and returns its pid once it has loaded the store and begun saving.
pid_t StartWriter(const std::string& dir) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    std::string program = TOLM_PREFS_WRITER;
    std::string folder = dir;
    char* argv[] = {program.data(), folder.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    char ready = 0;
    if (pid > 0 && ::read(pipeFds[0], &ready, 1) != 1) {
        ::waitpid(pid, nullptr, 0);  // it exited before saving: the store it found was bad
        pid = -1;
    }
    ::close(pipeFds[0]);
    return pid;
}

TEST(PrefsCrashSafety, KillDuringSaveLeavesTheOldOrTheNewStore) {
    Testing::TempDir dir;
    {
        Preferences prefs(dir.path());
        Testing::FillPrefsVersion(prefs, 0);
        ASSERT_TRUE(prefs.Save());
    }
    const std::string temp = dir.path() + "/prefs.json.tmp";
    Random random(2024);
    int killedMidWrite = 0;
    for (int kill = 0; kill < 300; ++kill) {
        const pid_t pid = StartWriter(dir.path());
        ASSERT_GT(pid, 0) << "writer did not start, kill " << kill;
        std::this_thread::sleep_for(std::chrono::microseconds(random.Range(0, 3000)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "writer stopped by itself, kill " << kill;
        killedMidWrite += std::filesystem::exists(temp);

        Logger::ScopedCapture log;
        Preferences prefs(dir.path());
        ASSERT_EQ(prefs.origin(), Preferences::Origin::File) << "kill " << kill;
        ASSERT_NE(Testing::PrefsVersionOf(prefs), -1) << "torn store after kill " << kill;
        ASSERT_TRUE(log.lines().empty()) << log.lines().front();
    }
    // Evidence that the kills landed inside saves, not only between them.
    EXPECT_GT(killedMidWrite, 0);
}

}  // namespace
}  // namespace Tolm
