/*
 * Writes, appends to and reads files through C stdio, with a unique_ptr closing each handle on
 * every return path. All three functions return false and fill `error` on failure, and leave
 * `error` untouched on success. The atomic write goes temp file, flush, sync, close, rename, and
 * that order is what protects the old file.
 */
#include "platform/standins/Files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include <unistd.h>

namespace Tolm {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Reads errno, so it must run right after the failed call, before a close or remove can overwrite
// it.
std::string Describe(const std::string& path, const char* what) {
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view content, std::string& error) {
    // The temporary sits beside the target, which keeps the rename within one folder.
    const std::string temp = path + ".tmp";
    {
        File file(std::fopen(temp.c_str(), "wb"));
        if (!file) {
            error = Describe(temp, "cannot create");
            return false;
        }
        // fflush empties the stdio buffer into the kernel and fsync pushes it to disk, so the
        // rename can't put a name on data not yet stored.
        if (std::fwrite(content.data(), 1, content.size(), file.get()) != content.size() ||
            std::fflush(file.get()) != 0 || ::fsync(::fileno(file.get())) != 0) {
            error = Describe(temp, "cannot write");
            file.reset();
            std::remove(temp.c_str());
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        error = "cannot replace " + path + ": " + ec.message();
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

bool AppendLine(const std::string& path, std::string_view line, std::string& error) {
    File file(std::fopen(path.c_str(), "ab"));
    if (!file) {
        error = Describe(path, "cannot open");
        return false;
    }
    if (std::fwrite(line.data(), 1, line.size(), file.get()) != line.size() ||
        std::fputc('\n', file.get()) == EOF || std::fflush(file.get()) != 0) {
        error = Describe(path, "cannot write");
        return false;
    }
    return true;
}

bool ReadWholeFile(const std::string& path, size_t maxBytes, std::string& out, std::string& error) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = Describe(path, "cannot open");
        return false;
    }
    out.clear();
    char buffer[16384];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        // Checked before appending, so `out` never exceeds the limit; a file of exactly maxBytes
        // passes.
        if (out.size() + n > maxBytes) {
            error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
            out.clear();
            return false;
        }
        out.append(buffer, n);
    }
    // fread returns 0 both at the end and on an error; only ferror tells them apart.
    if (std::ferror(file.get())) {
        error = Describe(path, "cannot read");
        out.clear();
        return false;
    }
    return true;
}

}  // namespace Tolm
