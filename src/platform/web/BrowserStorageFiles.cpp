/*
 * Wraps a memory file system and mirrors the files under the data folder into the page's
 * localStorage. The constructor restores the mirror into memory, and from then on reads are
 * answered from memory alone. Writes and copies go to the browser first and stop if it refuses,
 * while moves and removals change memory first and the browser after it.
 */
#include "platform/web/BrowserStorageFiles.h"

#include <emscripten.h>

#include "engine/Logger.h"

namespace Tolm {

namespace {

// Caps one file, both when it is stored and when it is read back from memory to be copied or
// moved. A file of exactly 4194304 bytes still passes.
constexpr std::size_t MAX_STORED_FILE = 4 * 1024 * 1024;

// Bytes are kept one per character (0 to 255), so any file reads back exactly.
EM_JS(int, tolm_storage_set, (const char* key, const char* data, int size), {
    try {
        // Built in pieces because apply passes every byte as an argument, and JavaScript engines
        // limit how many a call may take.
        var text = "";
        for (var i = 0; i < size; i += 8192)
            text +=
                String.fromCharCode.apply(null, HEAPU8.subarray(data + i, data + Math.min(size, i + 8192)));
        // Throws when the quota is used up or storage is disabled; the catch turns that into 0,
        // which Store reports as an error.
        window.localStorage.setItem(UTF8ToString(key), text);
        return 1;
    } catch (e) {
        console.error("localStorage: " + e);
        return 0;
    }
});

EM_JS(void, tolm_storage_remove, (const char* key), {
    try {
        window.localStorage.removeItem(UTF8ToString(key));
    } catch (e) {
        console.error("localStorage: " + e);
    }
});

// Writes every stored file under the folder into the memory file system; returns how many.
EM_JS(int, tolm_storage_restore, (const char* prefix), {
    var wanted = UTF8ToString(prefix);
    var restored = 0;
    try {
        var storage = window.localStorage;
        for (var i = 0; i < storage.length; ++i) {
            var key = storage.key(i);
            if (!key || key.indexOf(wanted) != 0) continue;
            // Cuts off the prefix that KeyOf adds, so the two literals must change together.
            var path = key.substring("tolm-file:".length);
            var text = storage.getItem(key);
            var bytes = new Uint8Array(text.length);
            for (var j = 0; j < text.length; ++j) bytes[j] = text.charCodeAt(j) & 255;
            FS.writeFile(path, bytes);
            ++restored;
        }
    } catch (e) {
        console.error("localStorage: " + e);
    }
    return restored;
});

}  // namespace

std::string BrowserStorageFiles::KeyOf(const std::string& path) {
    return "tolm-file:" + path;
}

BrowserStorageFiles::BrowserStorageFiles(Files& memory, std::string dataDir)
    : m_Memory(memory), m_DataDir(std::move(dataDir)) {
    std::string error;
    if (!m_Memory.CreateFolders(m_DataDir, error)) Logger::LogError("web storage: " + error);
    // The slash keeps the match to this folder: with "/data", a key for "/database/x" is not
    // restored. The folder has to be created first, since the restore writes files into it.
    const int restored = tolm_storage_restore(KeyOf(m_DataDir + "/").c_str());
    Logger::Log("web storage: " + std::to_string(restored) + " stored files in " + m_DataDir);
}

// True only for a path below the folder. With "/data", "/data/a" passes, while "/data/" has no
// file name and "/database" lacks the slash at index 5.
bool BrowserStorageFiles::Stored(const std::string& path) const {
    return path.size() > m_DataDir.size() + 1 && path.compare(0, m_DataDir.size(), m_DataDir) == 0 &&
           path[m_DataDir.size()] == '/';
}

bool BrowserStorageFiles::Store(const std::string& path, std::string_view content, std::string& error) {
    if (content.size() > MAX_STORED_FILE) {
        error = "cannot store " + path + " in the browser: larger than 4 MiB";
        return false;
    }
    // The size check above keeps the cast within the range of int.
    if (!tolm_storage_set(KeyOf(path).c_str(), content.data(), int(content.size()))) {
        error = "the browser refused to store " + path + " (storage full or disabled)";
        return false;
    }
    return true;
}

Files::ReadStatus BrowserStorageFiles::Read(const std::string& path, std::size_t maxBytes, std::string& out,
                                            std::string& error) {
    return m_Memory.Read(path, maxBytes, out, error);
}

// The browser's copy is written first: it is the one that outlives the page.
bool BrowserStorageFiles::WriteAtomically(const std::string& path, std::string_view content,
                                          std::string& error) {
    // A refused store returns before memory is touched, so both sides keep the old content.
    if (Stored(path) && !Store(path, content, error)) return false;
    return m_Memory.WriteAtomically(path, content, error);
}

bool BrowserStorageFiles::CopyAtomically(const std::string& from, const std::string& to, std::string& error) {
    if (!Stored(to)) return m_Memory.CopyAtomically(from, to, error);
    std::string content;
    if (m_Memory.Read(from, MAX_STORED_FILE, content, error) != ReadStatus::Ok) {
        // Read can fail without setting a text, and the caller needs a reason with the false.
        if (error.empty()) error = "no file at " + from;
        return false;
    }
    if (!Store(to, content, error)) return false;
    return m_Memory.CopyAtomically(from, to, error);
}

bool BrowserStorageFiles::MoveAside(const std::string& from, const std::string& to, std::string& error) {
    // Read before the move, because afterwards memory no longer has the content under the old
    // name.
    std::string content, readError;
    const bool keep =
        Stored(from) && m_Memory.Read(from, MAX_STORED_FILE, content, readError) == ReadStatus::Ok;
    if (!m_Memory.MoveAside(from, to, error)) return false;
    if (!keep) return true;
    // Both names for a moment rather than neither: the set-aside copy first.
    std::string storeError;
    // Memory has already moved the file, so a refused store is only logged and the move still
    // counts as done.
    if (Stored(to) && !Store(to, content, storeError)) Logger::LogError("web storage: " + storeError);
    tolm_storage_remove(KeyOf(from).c_str());
    return true;
}

bool BrowserStorageFiles::AppendLine(const std::string& path, std::string_view line, std::string& error) {
    return m_Memory.AppendLine(path, line, error);
}

bool BrowserStorageFiles::Exists(const std::string& path) {
    return m_Memory.Exists(path);
}

bool BrowserStorageFiles::Remove(const std::string& path, std::string& error) {
    // When memory cannot remove the file, the browser's copy stays too, so the two still agree.
    if (!m_Memory.Remove(path, error)) return false;
    if (Stored(path)) tolm_storage_remove(KeyOf(path).c_str());
    return true;
}

bool BrowserStorageFiles::CreateFolders(const std::string& dir, std::string& error) {
    return m_Memory.CreateFolders(dir, error);
}

}  // namespace Tolm
