// The file operations the engine's stores need. The platform provides them, so the engine
// itself makes no system call and a test can make any step fail.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace Tolm {

class Files {
public:
    enum class ReadStatus { Ok, Missing, Failed };

    virtual ~Files() = default;

    // The whole file, at most maxBytes. Only a regular file is read: a folder, FIFO or device
    // is refused without blocking. Missing only when nothing is at the path.
    virtual ReadStatus Read(const std::string& path, std::size_t maxBytes, std::string& out,
                            std::string& error) = 0;
    // Replaces `path` with `content` so that a reader, a crash or a power loss sees the old file
    // or the new one, never a mix: a synced temporary file renamed over the path, then the
    // folder synced. A path that exists and is not a regular file (a symlink, a device, a
    // folder) is refused and left as it was.
    virtual bool WriteAtomically(const std::string& path, std::string_view content, std::string& error) = 0;
    // Makes `to` a copy of the regular file `from` in one rename (a hard link where the file
    // system has them); the same refusal as WriteAtomically for `to`.
    virtual bool CopyAtomically(const std::string& from, const std::string& to, std::string& error) = 0;
    // Renames `from` to `to` only while nothing is at `to`.
    virtual bool MoveAside(const std::string& from, const std::string& to, std::string& error) = 0;
    // Appends one line and its newline to a regular file (created if missing) in one write.
    virtual bool AppendLine(const std::string& path, std::string_view line, std::string& error) = 0;
    virtual bool Exists(const std::string& path) = 0;
    // Deletes a regular file; true when nothing is left at the path. Anything else is refused.
    virtual bool Remove(const std::string& path, std::string& error) = 0;
    virtual bool CreateFolders(const std::string& dir, std::string& error) = 0;
};

}  // namespace Tolm
