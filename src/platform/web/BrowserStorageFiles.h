// The data folder of the web build: files live in the page's memory file system and every file
// written under the folder is also kept in the browser's localStorage, which survives reloads.
// localStorage writes are synchronous and each item is replaced whole, so a save made inside the
// browser's "tab hidden" event is stored before the page can be closed, and a store is always the
// old text or the new one. Appended files (the log, the analytics records) stay in memory only.
#pragma once
#include <string>

#include "engine/Files.h"

namespace Tolm {

class BrowserStorageFiles final : public Files {
public:
    // Copies the folder's stored files back into memory, so the stores load them as on a desktop.
    BrowserStorageFiles(Files& memory, std::string dataDir);

    ReadStatus Read(const std::string& path, std::size_t maxBytes, std::string& out,
                    std::string& error) override;
    bool WriteAtomically(const std::string& path, std::string_view content, std::string& error) override;
    bool CopyAtomically(const std::string& from, const std::string& to, std::string& error) override;
    bool MoveAside(const std::string& from, const std::string& to, std::string& error) override;
    bool AppendLine(const std::string& path, std::string_view line, std::string& error) override;
    bool Exists(const std::string& path) override;
    bool Remove(const std::string& path, std::string& error) override;
    bool CreateFolders(const std::string& dir, std::string& error) override;

    // The key of a stored file, "tolm-file:" and its path.
    static std::string KeyOf(const std::string& path);

private:
    bool Stored(const std::string& path) const;
    bool Store(const std::string& path, std::string_view content, std::string& error);

    Files& m_Memory;
    std::string m_DataDir;
};

}  // namespace Tolm
