// The platform's file layer: the one atomic writer, reads of regular files only, and the lock
// that keeps a second instance off a data folder.
#pragma once
#include <memory>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

#include "engine/Files.h"

namespace Tolm {

// The system calls the file layer makes, one virtual each, so a test can fail any one of them
// with the errno a full, broken or read-only disk gives.
class SystemCalls {
public:
    virtual ~SystemCalls() = default;
    virtual int Open(const char* path, int flags, mode_t mode);
    virtual ssize_t Read(int fd, void* buffer, size_t size);
    virtual ssize_t Write(int fd, const void* data, size_t size);
    virtual int Sync(int fd);
    virtual int Close(int fd);
    virtual int Rename(const char* from, const char* to);
    virtual int Link(const char* from, const char* to);
    virtual int Unlink(const char* path);
    virtual int LinkStat(const char* path, struct stat* out);
    virtual int FileStat(int fd, struct stat* out);
};

class PosixFiles final : public Files {
public:
    explicit PosixFiles(SystemCalls& calls);

    ReadStatus Read(const std::string& path, std::size_t maxBytes, std::string& out,
                    std::string& error) override;
    bool WriteAtomically(const std::string& path, std::string_view content, std::string& error) override;
    bool CopyAtomically(const std::string& from, const std::string& to, std::string& error) override;
    bool MoveAside(const std::string& from, const std::string& to, std::string& error) override;
    bool AppendLine(const std::string& path, std::string_view line, std::string& error) override;
    bool Exists(const std::string& path) override;
    bool Remove(const std::string& path, std::string& error) override;
    bool CreateFolders(const std::string& dir, std::string& error) override;

private:
    bool RefuseSpecial(const std::string& path, std::string& error);
    bool WriteTemp(const std::string& temp, std::string_view content, std::string& error);
    bool SyncFolderOf(const std::string& path, std::string& error);

    SystemCalls& m_Calls;
};

// The real file system, for everything that is not a test of failures.
Files& SystemFiles();

// Held while an instance uses a data folder; released when the process ends, however it ends.
class FolderLock {
public:
    static constexpr const char* FILE_NAME = "tolm.lock";
    // Null (with `error`) when another process holds the folder or the lock cannot be taken.
    static std::unique_ptr<FolderLock> Acquire(const std::string& dir, std::string& error);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    explicit FolderLock(int fd) : m_Fd(fd) {}
    int m_Fd;
};

}  // namespace Tolm
