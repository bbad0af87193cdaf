/*
 * Reads whole text files from one folder by plain name. LoadText checks the name first, then takes
 * the first matching file and returns its contents, or nullopt on failure. It keeps no cache, so
 * each call reads the disk again.
 */
#include "engine/Resources.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "engine/Logger.h"

namespace Tolm {

namespace fs = std::filesystem;

Resources::Resources(std::string assetsDir) : m_AssetsDir(std::move(assetsDir)) {}

// The error_code overload makes a failed lookup read as false instead of throwing.
bool Resources::assetsDirExists() const {
    std::error_code ec;
    return fs::is_directory(m_AssetsDir, ec);
}

bool Resources::IsValidName(std::string_view name) {
    if (name.empty() || name.front() == '.') return false;
    // The explicit length of 3 keeps the NUL in the set; a plain literal would end before it.
    if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) return false;
    // Two dots are refused anywhere, so "a..b" is invalid as well.
    return name.find("..") == std::string_view::npos;
}

std::optional<std::string> Resources::LoadText(std::string_view name) const {
    if (!IsValidName(name)) {
        // Escape the name so a control character cannot garble the log line.
        std::string shown;
        // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative and
        // be replaced too.
        for (unsigned char c : name) shown += c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c);
        Logger::LogError("Resources: invalid resource name \"" + shown + "\"; treated as missing");
        return std::nullopt;
    }
    // The first regular file decides the result; if it cannot be read, later extensions are not
    // tried.
    for (const char* extension : {"", ".json", ".txt"}) {
        const fs::path path = fs::path(m_AssetsDir) / (std::string(name) + extension);
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) continue;

        std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
        if (!file) {
            Logger::LogError("Resources: cannot open " + path.string() + ": " + std::strerror(errno));
            return std::nullopt;
        }
        // Read one byte past the cap instead of trusting the size on disk.
        std::string text;
        char buffer[64 * 1024];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
            text.append(buffer, got);
            // Checked after each chunk, so exactly 4194304 bytes pass and an oversized file is
            // dropped at most 64 KiB past the cap.
            if (text.size() > MAX_BYTES) {
                Logger::LogError("Resources: " + path.string() + " is larger than " +
                                 std::to_string(MAX_BYTES) + " bytes; treated as missing");
                return std::nullopt;
            }
        }
        // fread returns 0 both at the end and on an error, and only ferror tells them apart. An
        // empty file gives an empty string, not nullopt.
        if (std::ferror(file.get())) {
            Logger::LogError("Resources: cannot read " + path.string());
            return std::nullopt;
        }
        return text;
    }
    return std::nullopt;
}

}  // namespace Tolm
