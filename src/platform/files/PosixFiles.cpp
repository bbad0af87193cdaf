#include "platform/files/PosixFiles.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Tolm {

namespace {

std::string Failure(const char* what, const std::string& path) {
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

std::string FolderOf(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

std::string TempFor(const std::string& path) {
    return path + ".tmp";
}

}  // namespace

int SystemCalls::Open(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}
ssize_t SystemCalls::Read(int fd, void* buffer, size_t size) {
    return ::read(fd, buffer, size);
}
ssize_t SystemCalls::Write(int fd, const void* data, size_t size) {
    return ::write(fd, data, size);
}
int SystemCalls::Sync(int fd) {
    return ::fsync(fd);
}
int SystemCalls::Close(int fd) {
    return ::close(fd);
}
int SystemCalls::Rename(const char* from, const char* to) {
    return ::rename(from, to);
}
int SystemCalls::Link(const char* from, const char* to) {
    return ::link(from, to);
}
int SystemCalls::Unlink(const char* path) {
    return ::unlink(path);
}
int SystemCalls::LinkStat(const char* path, struct stat* out) {
    return ::lstat(path, out);
}
int SystemCalls::FileStat(int fd, struct stat* out) {
    return ::fstat(fd, out);
}

PosixFiles::PosixFiles(SystemCalls& calls) : m_Calls(calls) {}

Files::ReadStatus PosixFiles::Read(const std::string& path, std::size_t maxBytes, std::string& out,
                                   std::string& error) {
    out.clear();
    // Non-blocking, so a FIFO at the path cannot stall the open; it is refused just below.
    const int fd = m_Calls.Open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    if (fd < 0) {
        if (errno == ENOENT) return ReadStatus::Missing;
        error = Failure("cannot open", path);
        return ReadStatus::Failed;
    }
    struct stat info {};
    if (m_Calls.FileStat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = S_ISREG(info.st_mode) ? Failure("cannot inspect", path) : path + " is not a regular file";
        m_Calls.Close(fd);
        return ReadStatus::Failed;
    }
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = m_Calls.Read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = Failure("cannot read", path);
            break;
        }
        if (got == 0) break;
        if (out.size() + size_t(got) > maxBytes) {
            error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
            break;
        }
        out.append(buffer, size_t(got));
    }
    m_Calls.Close(fd);
    if (!error.empty()) {
        out.clear();
        return ReadStatus::Failed;
    }
    return ReadStatus::Ok;
}

bool PosixFiles::RefuseSpecial(const std::string& path, std::string& error) {
    struct stat info {};
    if (m_Calls.LinkStat(path.c_str(), &info) == 0) {
        if (S_ISREG(info.st_mode)) return false;
        error = path + " exists and is not a regular file; it was left as it is";
        return true;
    }
    if (errno == ENOENT) return false;
    error = Failure("cannot inspect", path);
    return true;
}

bool PosixFiles::WriteTemp(const std::string& temp, std::string_view content, std::string& error) {
    // A leftover of a killed save, or anything planted there, goes: the new file is created
    // afresh, never opened through a link.
    m_Calls.Unlink(temp.c_str());
    const int fd = m_Calls.Open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = Failure("cannot create", temp);
        return false;
    }
    bool ok = true;
    while (ok && !content.empty()) {
        const ssize_t n = m_Calls.Write(fd, content.data(), content.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            error = Failure("cannot write", temp);
            ok = false;
        } else {
            content.remove_prefix(size_t(n));
        }
    }
    if (ok && m_Calls.Sync(fd) != 0) {
        error = Failure("cannot sync", temp);
        ok = false;
    }
    if (m_Calls.Close(fd) != 0 && ok) {
        error = Failure("cannot close", temp);
        ok = false;
    }
    if (!ok) m_Calls.Unlink(temp.c_str());
    return ok;
}

bool PosixFiles::SyncFolderOf(const std::string& path, std::string& error) {
    const std::string dir = FolderOf(path);
    const int fd = m_Calls.Open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) {
        error = Failure("cannot open the folder", dir);
        return false;
    }
    // EINVAL: a file system that cannot sync folders; its renames are as durable as they get.
    const bool ok = m_Calls.Sync(fd) == 0 || errno == EINVAL;
    if (!ok) error = Failure("cannot sync the folder", dir);
    m_Calls.Close(fd);
    return ok;
}

bool PosixFiles::WriteAtomically(const std::string& path, std::string_view content, std::string& error) {
    if (RefuseSpecial(path, error)) return false;
    const std::string temp = TempFor(path);
    if (!WriteTemp(temp, content, error)) return false;
    if (m_Calls.Rename(temp.c_str(), path.c_str()) != 0) {
        error = Failure("cannot replace", path);
        m_Calls.Unlink(temp.c_str());
        return false;
    }
    if (!SyncFolderOf(path, error)) {
        error = path + " was written but may not survive a power loss: " + error;
        return false;
    }
    return true;
}

bool PosixFiles::CopyAtomically(const std::string& from, const std::string& to, std::string& error) {
    if (RefuseSpecial(to, error)) return false;
    const std::string temp = TempFor(to);
    m_Calls.Unlink(temp.c_str());
    if (m_Calls.Link(from.c_str(), temp.c_str()) != 0) {
        if (errno == ENOENT) {
            error = Failure("cannot copy", from);
            return false;
        }
        // A file system without hard links: copy the bytes.
        std::string content;
        if (Read(from, std::size_t(1) << 30, content, error) != ReadStatus::Ok) {
            if (error.empty()) error = from + " is missing";
            return false;
        }
        if (!WriteTemp(temp, content, error)) return false;
    }
    if (m_Calls.Rename(temp.c_str(), to.c_str()) != 0) {
        error = Failure("cannot replace", to);
        m_Calls.Unlink(temp.c_str());
        return false;
    }
    return true;
}

bool PosixFiles::MoveAside(const std::string& from, const std::string& to, std::string& error) {
    // A link fails when `to` exists, so nothing already set aside is ever replaced.
    if (m_Calls.Link(from.c_str(), to.c_str()) == 0) {
        if (m_Calls.Unlink(from.c_str()) == 0) return true;
        error = Failure("cannot remove", from);
        m_Calls.Unlink(to.c_str());
        return false;
    }
    if (errno == EEXIST) {
        error = to + " already exists";
        return false;
    }
    // A file system without hard links: a rename, once nothing is seen at `to`.
    if (errno != ENOENT && !Exists(to) && m_Calls.Rename(from.c_str(), to.c_str()) == 0) return true;
    error = Failure("cannot move aside", from);
    return false;
}

bool PosixFiles::AppendLine(const std::string& path, std::string_view line, std::string& error) {
    const int fd =
        m_Calls.Open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = Failure("cannot open", path);
        return false;
    }
    struct stat info {};
    bool ok = m_Calls.FileStat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (!ok) error = path + " is not a regular file";
    std::string text;
    if (ok) {
        text.reserve(line.size() + 1);
        text.append(line).push_back('\n');
    }
    std::string_view rest = text;
    while (ok && !rest.empty()) {
        const ssize_t n = m_Calls.Write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            error = Failure("cannot write", path);
            ok = false;
        } else {
            rest.remove_prefix(size_t(n));
        }
    }
    m_Calls.Close(fd);
    return ok;
}

bool PosixFiles::Exists(const std::string& path) {
    struct stat info {};
    return m_Calls.LinkStat(path.c_str(), &info) == 0;
}

bool PosixFiles::Remove(const std::string& path, std::string& error) {
    struct stat info {};
    if (m_Calls.LinkStat(path.c_str(), &info) != 0) return true;
    if (!S_ISREG(info.st_mode)) {
        error = path + " is not a regular file; not removed";
        return false;
    }
    if (m_Calls.Unlink(path.c_str()) != 0) {
        error = "cannot remove " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool PosixFiles::CreateFolders(const std::string& dir, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (std::filesystem::is_directory(dir, ec)) return true;
    error = "cannot create the folder " + dir + (ec ? ": " + ec.message() : std::string());
    return false;
}

Files& SystemFiles() {
    static SystemCalls calls;
    static PosixFiles files(calls);
    return files;
}

std::unique_ptr<FolderLock> FolderLock::Acquire(const std::string& dir, std::string& error) {
    const std::string path = (std::filesystem::path(dir) / FILE_NAME).string();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = Failure("cannot open the lock file", path);
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = errno == EWOULDBLOCK ? "another tolm is using the data folder " + dir
                                     : Failure("cannot lock", path);
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<FolderLock>(new FolderLock(fd));
}

FolderLock::~FolderLock() {
    ::close(m_Fd);
}

}  // namespace Tolm
