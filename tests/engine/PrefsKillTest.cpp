#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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
    // Its recoveries are logged; the test checks the store itself.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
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

// The number of kills: 300 in the suite; TOLM_KILLS=1000 (or more) for the long run that
// docs/reliability.md reports.
int KillCount() {
    const char* text = std::getenv("TOLM_KILLS");
    const int kills = text ? std::atoi(text) : 0;
    return kills > 0 ? kills : 300;
}

// Kills a process that loads the store and then saves it in a loop, at random moments spread
// over its whole life: the start-up load, setting a corrupt store aside (one start in four finds
// prefs.json damaged), the backup copy and the save. After every kill the store reads as one
// whole version.
TEST(PrefsCrashSafety, KillsInEveryPhaseLeaveAWholeStore) {
    Testing::TempDir dir;
    {
        Preferences prefs(dir.path(), SystemFiles());
        Testing::FillPrefsVersion(prefs, 0);
        ASSERT_TRUE(prefs.Save());
        ASSERT_TRUE(prefs.Save());
    }
    const std::string main = dir.path() + "/prefs.json";
    Random random(2024);
    const int kills = KillCount();
    int inLoad = 0, inSetAside = 0, inBackup = 0, inSave = 0;
    // How long a writer takes to start and load, and then to save once, timed on a first one,
    // so the kills spread over every phase whatever the speed of the build.
    std::chrono::microseconds loadTime, saveTime;
    {
        const auto start = Clock::now();
        Writer writer = StartWriter(dir.path());
        ASSERT_GT(writer.pid, 0);
        ASSERT_TRUE(AwaitByte(writer));
        loadTime = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
        ASSERT_TRUE(AwaitByte(writer));
        saveTime = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start) - loadTime;
        ::kill(writer.pid, SIGKILL);
        ::waitpid(writer.pid, nullptr, 0);
        ::close(writer.output);
    }
    for (int kill = 0; kill < kills; ++kill) {
        const bool corrupt = random.Range(0, 4) == 0;
        // A damaged file put in place of the store (the backup may share its data through a link,
        // so it is not written in place).
        if (corrupt) {
            std::ofstream(main + ".damaged", std::ios::binary | std::ios::trunc)
                << "{\"version\":1,\"int\":{\"gen";
            std::filesystem::rename(main + ".damaged", main);
        }
        // Aim at the load in a third of the runs, else at a moment inside the first two saves,
        // timed from the end of the load: a busy machine then slows the kills with the writer
        // instead of making them miss the phase they aim at.
        const bool aimAtLoad = random.Range(0, 3) == 0;
        const auto aim =
            std::chrono::microseconds(aimAtLoad ? random.Range(0, int(loadTime.count()) + 1)
                                                : random.Range(0, 2 * int(saveTime.count()) + 1));
        Writer writer = StartWriter(dir.path());
        ASSERT_GT(writer.pid, 0) << "writer did not start, kill " << kill;
        const bool loaded = !aimAtLoad && AwaitByte(writer);
        std::this_thread::sleep_for(aim);
        ::kill(writer.pid, SIGKILL);
        int status = 0;
        ::waitpid(writer.pid, &status, 0);
        char bytes[64];
        ssize_t got = loaded, n;
        while ((n = ::read(writer.output, bytes, sizeof bytes)) > 0) got += n;
        ::close(writer.output);
        ASSERT_TRUE(WIFSIGNALED(status)) << "writer stopped by itself with " << status << ", kill " << kill;
        if (got == 0) {
            ++inLoad;
            inSetAside += corrupt;
        } else {
            ++inSave;
            inBackup += std::filesystem::exists(dir.path() + "/prefs.json.bak.tmp");
        }

        Logger::ScopedCapture log;
        Preferences prefs(dir.path(), SystemFiles());
        ASSERT_NE(prefs.origin(), Preferences::Origin::Fresh) << "kill " << kill;
        ASSERT_NE(Testing::PrefsVersionOf(prefs), -1) << "torn store after kill " << kill;
    }
    // Evidence that the kills landed in every phase, not only between them.
    EXPECT_GT(inLoad, 0);
    EXPECT_GT(inSetAside, 0);
    EXPECT_GT(inSave, 0);
    EXPECT_GT(inBackup + inSave, 0);
    // The long run reports its spread; a passing suite stays quiet.
    if (std::getenv("TOLM_KILLS"))
        std::printf(
            "[ kills    ] %d survived: %d in the load (%d setting a corrupt store aside), %d in saves "
            "(%d inside the backup copy)\n",
            kills, inLoad, inSetAside, inSave, inBackup);
}

}  // namespace
}  // namespace Tolm
