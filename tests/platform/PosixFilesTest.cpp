#include "platform/files/PosixFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/Logger.h"
#include "engine/Preferences.h"
#include "engine/PrefsVersions.h"
#include "support/EngineFixture.h"

namespace Tolm {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class PosixFilesTest : public ::testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return dir.path() + "/" + name; }
    void Put(const std::string& name, const std::string& text) const {
        std::ofstream(PathOf(name), std::ios::binary) << text;
    }

    Testing::TempDir dir;
    Files& files = SystemFiles();
};

TEST_F(PosixFilesTest, WriteReplacesARegularFileWholeAndLeavesNoTemporaryFile) {
    Put("doc", "old");
    std::string error;
    ASSERT_TRUE(files.WriteAtomically(PathOf("doc"), "new text", error)) << error;
    EXPECT_EQ(Slurp(PathOf("doc")), "new text");
    EXPECT_FALSE(fs::exists(PathOf("doc.tmp")));
    ASSERT_TRUE(files.WriteAtomically(PathOf("fresh"), "", error)) << error;
    EXPECT_TRUE(fs::is_regular_file(PathOf("fresh")));
}

// A dump, a screenshot or a store pointed at a link, a device, a FIFO or a folder must not
// replace it, nor write through it.
TEST_F(PosixFilesTest, TargetsThatAreNotRegularFilesAreRefusedAndLeftAsTheyAre) {
    Put("victim", "keep me");
    fs::create_symlink(PathOf("victim"), PathOf("link"));
    fs::create_symlink(PathOf("nowhere"), PathOf("dangling"));
    ASSERT_EQ(::mkfifo(PathOf("fifo").c_str(), 0644), 0);
    fs::create_directory(PathOf("folder"));
    const std::string targets[] = {PathOf("link"), PathOf("dangling"), PathOf("fifo"), PathOf("folder"),
                                   "/dev/null"};
    for (const std::string& target : targets) {
        const auto before = fs::symlink_status(target).type();
        std::string error;
        EXPECT_FALSE(files.WriteAtomically(target, "payload", error)) << target;
        EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
        error.clear();
        EXPECT_FALSE(files.CopyAtomically(PathOf("victim"), target, error)) << target;
        EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
        EXPECT_EQ(fs::symlink_status(target).type(), before) << target;
    }
    EXPECT_EQ(Slurp(PathOf("victim")), "keep me");
    EXPECT_FALSE(fs::exists(PathOf("nowhere")));
}

TEST_F(PosixFilesTest, APlantedTemporaryLinkIsNotWrittenThrough) {
    Put("victim", "keep me");
    fs::create_symlink(PathOf("victim"), PathOf("doc.tmp"));
    std::string error;
    ASSERT_TRUE(files.WriteAtomically(PathOf("doc"), "new", error)) << error;
    EXPECT_EQ(Slurp(PathOf("victim")), "keep me");
    EXPECT_EQ(Slurp(PathOf("doc")), "new");
}

TEST_F(PosixFilesTest, OnlyRegularFilesAreReadAndNeverPastTheCap) {
    Put("small", "12345");
    ASSERT_EQ(::mkfifo(PathOf("fifo").c_str(), 0644), 0);  // no writer: a blocking open would hang
    fs::create_directory(PathOf("folder"));
    struct Case {
        std::string path;
        size_t cap;
        Files::ReadStatus status;
        const char* error;
    };
    const Case cases[] = {
        {PathOf("small"), 5, Files::ReadStatus::Ok, ""},
        {PathOf("small"), 4, Files::ReadStatus::Failed, "larger than 4 bytes"},
        {PathOf("missing"), 5, Files::ReadStatus::Missing, ""},
        {PathOf("fifo"), 5, Files::ReadStatus::Failed, "not a regular file"},
        {PathOf("folder"), 5, Files::ReadStatus::Failed, "not a regular file"},
        {"/dev/zero", 5, Files::ReadStatus::Failed, "not a regular file"},
    };
    for (const Case& c : cases) {
        std::string text, error;
        EXPECT_EQ(files.Read(c.path, c.cap, text, error), c.status) << c.path;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.path << ": " << error;
        EXPECT_EQ(text, c.status == Files::ReadStatus::Ok ? "12345" : "") << c.path;
    }
}

TEST_F(PosixFilesTest, MovingAsideNeverReplacesWhatIsThere) {
    Put("bad", "bad");
    Put("bad.corrupt-1", "older");
    std::string error;
    EXPECT_FALSE(files.MoveAside(PathOf("bad"), PathOf("bad.corrupt-1"), error));
    EXPECT_EQ(Slurp(PathOf("bad.corrupt-1")), "older");
    ASSERT_TRUE(files.MoveAside(PathOf("bad"), PathOf("bad.corrupt-2"), error)) << error;
    EXPECT_EQ(Slurp(PathOf("bad.corrupt-2")), "bad");
    EXPECT_FALSE(fs::exists(PathOf("bad")));
}

TEST_F(PosixFilesTest, ASecondLockOnADataFolderIsRefusedUntilTheFirstGoes) {
    std::string error;
    auto first = FolderLock::Acquire(dir.path(), error);
    ASSERT_TRUE(first) << error;
    EXPECT_FALSE(FolderLock::Acquire(dir.path(), error));
    EXPECT_NE(error.find("another tolm is using the data folder"), std::string::npos) << error;
    first.reset();
    EXPECT_TRUE(FolderLock::Acquire(dir.path(), error)) << error;
}

// Fails one system call, the nth of its kind, with the errno a full, broken or read-only disk
// gives; every other call goes to the real file system.
class FaultyCalls final : public SystemCalls {
public:
    enum class Call { Open, Write, Sync, Close, Rename, Link, LinkStat, Read };

    FaultyCalls(Call call, int nth, int error) : m_Call(call), m_Nth(nth), m_Errno(error) {}
    // Calls are counted from here on.
    void Arm() { m_Armed = true; }
    bool fired() const { return m_Seen >= m_Nth; }

    int Open(const char* path, int flags, mode_t mode) override {
        return Fails(Call::Open) ? -1 : SystemCalls::Open(path, flags, mode);
    }
    ssize_t Read(int fd, void* buffer, size_t size) override {
        return Fails(Call::Read) ? -1 : SystemCalls::Read(fd, buffer, size);
    }
    ssize_t Write(int fd, const void* data, size_t size) override {
        if (Fails(Call::Write)) return -1;
        // Short writes, as a filling disk gives, so a failure can come mid-file.
        if (m_Armed && m_Call == Call::Write) size = size / 2 + 1;
        return SystemCalls::Write(fd, data, size);
    }
    int Sync(int fd) override { return Fails(Call::Sync) ? -1 : SystemCalls::Sync(fd); }
    int Close(int fd) override {
        if (!Fails(Call::Close)) return SystemCalls::Close(fd);
        SystemCalls::Close(fd);  // close reports the error, but the descriptor is gone all the same
        errno = m_Errno;
        return -1;
    }
    int Rename(const char* from, const char* to) override {
        return Fails(Call::Rename) ? -1 : SystemCalls::Rename(from, to);
    }
    int Link(const char* from, const char* to) override {
        return Fails(Call::Link) ? -1 : SystemCalls::Link(from, to);
    }
    int LinkStat(const char* path, struct stat* out) override {
        return Fails(Call::LinkStat) ? -1 : SystemCalls::LinkStat(path, out);
    }

private:
    bool Fails(Call call) {
        if (!m_Armed || call != m_Call || ++m_Seen != m_Nth) return false;
        errno = m_Errno;
        return true;
    }

    Call m_Call;
    int m_Nth;
    int m_Errno;
    int m_Seen = 0;
    bool m_Armed = false;
};

// Every step of a save, failing with each of ENOSPC, EIO and EACCES: the store on disk is always
// one whole version, the old one unless the new one was completely in place, the backup stays
// the previous good store, no temporary file is left, and the next save writes everything.
TEST(StoreFaults, AFailureAtAnyStepOfASaveLeavesAWholeStore) {
    using Call = FaultyCalls::Call;
    struct Step {
        const char* name;
        Call call;
        int nth;
        bool saved;  // what Save reports
        int after;   // the version prefs.json then holds
    };
    // A save: the backup (inspect it, link the store to its temporary name, rename that), then the
    // store (inspect it, create, write, sync and close the temporary file, rename it, open and
    // sync the folder).
    const Step steps[] = {
        {"inspect the backup", Call::LinkStat, 1, true, 1},
        {"link the backup", Call::Link, 1, true, 1},  // falls back to a copy
        {"rename the backup", Call::Rename, 1, true, 1},
        {"inspect the store", Call::LinkStat, 2, false, 0},
        {"create the temporary file", Call::Open, 1, false, 0},
        {"write the temporary file", Call::Write, 1, false, 0},
        {"write the rest of it", Call::Write, 2, false, 0},
        {"sync the temporary file", Call::Sync, 1, false, 0},
        {"close the temporary file", Call::Close, 1, false, 0},
        {"rename over the store", Call::Rename, 2, false, 0},
        {"open the folder", Call::Open, 2, false, 1},
        {"sync the folder", Call::Sync, 2, false, 1},
    };
    const std::pair<int, const char*> errors[] = {{ENOSPC, "ENOSPC"}, {EIO, "EIO"}, {EACCES, "EACCES"}};
    for (const Step& step : steps) {
        for (const auto& [error, errorName] : errors) {
            const std::string label = std::string(step.name) + " fails with " + errorName;
            Testing::TempDir dir;
            {
                Preferences prefs(dir.path(), SystemFiles());
                Testing::FillPrefsVersion(prefs, 0);
                ASSERT_TRUE(prefs.Save());
                ASSERT_TRUE(prefs.Save());  // version 0 is the backup too
            }
            FaultyCalls calls(step.call, step.nth, error);
            PosixFiles faulty(calls);
            bool saved;
            {
                Logger::ScopedCapture log;
                Preferences prefs(dir.path(), faulty);
                ASSERT_EQ(Testing::PrefsVersionOf(prefs), 0) << label;
                Testing::FillPrefsVersion(prefs, 1);
                calls.Arm();
                saved = prefs.Save();
                EXPECT_TRUE(calls.fired()) << label;
                EXPECT_EQ(saved, step.saved) << label;
                EXPECT_EQ(log.errors().empty(),
                          saved && step.call != Call::LinkStat && step.call != Call::Rename)
                    << label;
            }
            EXPECT_FALSE(fs::exists(dir.path() + "/prefs.json.tmp")) << label;
            EXPECT_FALSE(fs::exists(dir.path() + "/prefs.json.bak.tmp")) << label;
            {
                Logger::ScopedCapture log;
                Preferences reopened(dir.path(), SystemFiles());
                EXPECT_EQ(reopened.origin(), Preferences::Origin::File) << label;
                EXPECT_EQ(Testing::PrefsVersionOf(reopened), step.after) << label;
                EXPECT_TRUE(log.lines().empty()) << label;
                ASSERT_TRUE(reopened.Save()) << label;
            }
            fs::create_directory(dir.path() + "/backup-view");
            fs::copy_file(dir.path() + "/prefs.json.bak", dir.path() + "/backup-view/prefs.json");
            EXPECT_EQ(Testing::PrefsVersionOf(Preferences(dir.path() + "/backup-view", SystemFiles())),
                      step.after)
                << label << ": the backup is the store as it was before the last save";
        }
    }
}

}  // namespace
}  // namespace Tolm
