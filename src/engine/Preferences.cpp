#include "engine/Preferences.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/Json.h"
#include "engine/Logger.h"

namespace Tolm {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

constexpr int kFormatVersion = 1;
// The store holds whole documents as strings (board, roadmap, remote texts), so its cap is far
// above the default one; depth never goes past 2 in a good file.
constexpr JsonLimits kStoreLimits{64 * 1024 * 1024, 8};

std::string ErrnoText() {
    return std::strerror(errno);
}

std::string Join(const std::string& dir, const char* name) {
    return (fs::path(dir) / name).string();
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Writes `data` to `path` and syncs it; on failure the partial file is removed.
bool WriteFileSynced(const std::string& path, std::string_view data, std::string& failure) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        failure = "cannot create " + path + ": " + ErrnoText();
        return false;
    }
    bool ok = WriteAll(fd, data);
    if (!ok) failure = "cannot write " + path + ": " + ErrnoText();
    if (ok && ::fsync(fd) != 0) {
        failure = "cannot sync " + path + ": " + ErrnoText();
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        failure = "cannot close " + path + ": " + ErrnoText();
        ok = false;
    }
    if (!ok) ::unlink(path.c_str());
    return ok;
}

bool SyncFolder(const std::string& dir, std::string& failure) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        failure = "cannot open folder " + dir + ": " + ErrnoText();
        return false;
    }
    // EINVAL: a file system that cannot sync folders; its renames are as durable as they get.
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    if (!ok) failure = "cannot sync folder " + dir + ": " + ErrnoText();
    ::close(fd);
    return ok;
}

bool ReadWholeFile(const std::string& path, std::string& out, bool& missing, std::string& failure) {
    missing = false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        missing = errno == ENOENT;
        failure = "cannot open: " + ErrnoText();
        return false;
    }
    char buffer[64 * 1024];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        out.append(buffer, got);
        if (out.size() > kStoreLimits.maxBytes) {
            failure = "larger than " + std::to_string(kStoreLimits.maxBytes) + " bytes";
            return false;
        }
    }
    if (std::ferror(file.get())) {
        failure = "read error";
        return false;
    }
    return true;
}

// The shortest decimal that reads back as the same float keeps the file readable ("3.75", not
// "3.75000000000000000"); the check guards the rare case where reading it as a double first
// would round differently.
std::optional<int> StoredInt(const ordered_json& value) {
    constexpr int64_t lo = std::numeric_limits<int>::min();
    constexpr int64_t hi = std::numeric_limits<int>::max();
    if (value.is_number_unsigned()) {
        const uint64_t n = value.get<uint64_t>();
        if (n <= static_cast<uint64_t>(hi)) return static_cast<int>(n);
    } else if (value.is_number_integer()) {
        const int64_t n = value.get<int64_t>();
        if (n >= lo && n <= hi) return static_cast<int>(n);
    }
    return std::nullopt;
}

// Empty when the parsed document has the store's shape; otherwise what is wrong with it.
std::string ShapeProblem(const std::optional<ordered_json>& doc, const std::string& text,
                         const std::string& parseError) {
    if (!doc) return text.empty() ? "empty file" : parseError;
    if (!doc->is_object()) return "the document is not an object";
    const ordered_json* version = FindMember(*doc, "version");
    if (!version || !version->is_number_integer() || version->get<int64_t>() != kFormatVersion)
        return "missing or unknown version";
    for (const char* map : {"int", "float", "string"})
        if (const ordered_json* member = FindMember(*doc, map); member && !member->is_object())
            return std::string("the ") + map + " map is not an object";
    return {};
}

double FloatForFile(float value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    double shortest = 0;
    auto parsed = std::from_chars(buffer, result.ptr, shortest);
    if (parsed.ec == std::errc() && static_cast<float>(shortest) == value) return shortest;
    return static_cast<double>(value);
}

}  // namespace

Preferences::Preferences(std::string dataDir) : m_DataDir(dataDir.empty() ? "." : std::move(dataDir)) {
    Load();
}

std::string Preferences::filePath() const {
    return Join(m_DataDir, FILE_NAME);
}

int Preferences::GetInt(std::string_view key, int def) const {
    auto it = m_Values.find(key);
    if (it == m_Values.end()) return def;
    if (const int* value = std::get_if<int>(&it->second)) return *value;
    return def;
}

float Preferences::GetFloat(std::string_view key, float def) const {
    auto it = m_Values.find(key);
    if (it == m_Values.end()) return def;
    if (const float* value = std::get_if<float>(&it->second)) return *value;
    // Remote values such as the loading time are stored as ints and read as floats.
    if (const int* value = std::get_if<int>(&it->second)) return static_cast<float>(*value);
    return def;
}

std::string Preferences::GetString(std::string_view key, std::string_view def) const {
    auto it = m_Values.find(key);
    if (it != m_Values.end())
        if (const std::string* value = std::get_if<std::string>(&it->second)) return *value;
    return std::string(def);
}

void Preferences::SetInt(std::string_view key, int value) {
    m_Values.insert_or_assign(std::string(key), value);
}

void Preferences::SetFloat(std::string_view key, float value) {
    if (!std::isfinite(value)) {
        Logger::LogError("Preferences: refused to store a non-finite float under \"" + std::string(key) +
                         "\"");
        return;
    }
    m_Values.insert_or_assign(std::string(key), value);
}

void Preferences::SetString(std::string_view key, std::string_view value) {
    m_Values.insert_or_assign(std::string(key), std::string(value));
}

bool Preferences::HasKey(std::string_view key) const {
    return m_Values.find(key) != m_Values.end();
}

void Preferences::DeleteKey(std::string_view key) {
    auto it = m_Values.find(key);
    if (it != m_Values.end()) m_Values.erase(it);
}

void Preferences::DeleteAll() {
    m_Values.clear();
}

std::string Preferences::ToJsonText() const {
    ordered_json ints = ordered_json::object();
    ordered_json floats = ordered_json::object();
    ordered_json strings = ordered_json::object();
    for (const auto& [key, value] : m_Values) {
        if (const int* i = std::get_if<int>(&value))
            ints[key] = *i;
        else if (const float* f = std::get_if<float>(&value))
            floats[key] = FloatForFile(*f);
        else
            strings[key] = std::get<std::string>(value);
    }
    ordered_json doc = ordered_json::object();
    doc["version"] = kFormatVersion;
    doc["int"] = std::move(ints);
    doc["float"] = std::move(floats);
    doc["string"] = std::move(strings);
    return DumpJson(doc) + "\n";
}

bool Preferences::Save() {
    const std::string main = filePath();
    const std::string temp = main + ".tmp";
    const std::string backup = Join(m_DataDir, BACKUP_NAME);
    const std::string backupTemp = backup + ".tmp";
    std::string failure;

    std::error_code ec;
    fs::create_directories(m_DataDir, ec);

    if (!WriteFileSynced(temp, ToJsonText(), failure)) {
        Logger::LogError("Preferences: save failed, previous store kept: " + failure);
        return false;
    }

    // Keep the previous good store as the backup. A hard link costs nothing; where the file
    // system has none, copy it. Either way the backup is swapped in by a rename.
    if (m_MainFileGood) {
        ::unlink(backupTemp.c_str());
        bool backedUp = ::link(main.c_str(), backupTemp.c_str()) == 0;
        if (!backedUp && errno != ENOENT) {
            std::string previous, readFailure;
            bool missing = false;
            if (ReadWholeFile(main, previous, missing, readFailure))
                backedUp = WriteFileSynced(backupTemp, previous, failure);
            else if (!missing)
                failure = "cannot read " + main + ": " + readFailure;
        }
        if (backedUp && ::rename(backupTemp.c_str(), backup.c_str()) != 0) {
            failure = "cannot rename " + backupTemp + ": " + ErrnoText();
            ::unlink(backupTemp.c_str());
            backedUp = false;
        }
        if (!backedUp && !failure.empty()) {
            Logger::LogError("Preferences: could not refresh " + backup + ": " + failure);
            failure.clear();
        }
    }

    if (::rename(temp.c_str(), main.c_str()) != 0) {
        Logger::LogError("Preferences: save failed, previous store kept: cannot rename " + temp + ": " +
                         ErrnoText());
        ::unlink(temp.c_str());
        return false;
    }
    m_MainFileGood = true;
    if (!SyncFolder(m_DataDir, failure)) {
        Logger::LogError("Preferences: saved, but the store may not survive a power loss: " + failure);
        return false;
    }
    return true;
}

Preferences::ReadResult Preferences::ReadFile(const std::string& path, Values& out) const {
    std::string text, failure;
    bool missing = false;
    if (!ReadWholeFile(path, text, missing, failure)) {
        if (missing) return ReadResult::Missing;
        Logger::LogError("Preferences: " + path + " is unreadable (" + failure + ")");
        return ReadResult::Corrupt;
    }
    std::string parseError;
    std::optional<ordered_json> doc = ParseJson(text, kStoreLimits, &parseError);
    if (const std::string problem = ShapeProblem(doc, text, parseError); !problem.empty()) {
        Logger::LogError("Preferences: " + path + " is corrupt (" + problem + ")");
        return ReadResult::Corrupt;
    }

    auto skip = [&](const std::string& key, const char* map, const char* why) {
        Logger::LogError("Preferences: skipped \"" + key + "\" in the " + map + " map of " + path + ": " +
                         why);
    };
    auto take = [&](const std::string& key, const char* map, Value value) {
        if (!out.emplace(key, std::move(value)).second)
            skip(key, map, "key already stored under another type");
    };
    for (const auto& [key, value] : GetObject(*doc, "int").items()) {
        if (std::optional<int> n = StoredInt(value))
            take(key, "int", *n);
        else
            skip(key, "int", value.is_number_integer() ? "out of the 32-bit range" : "not an integer");
    }
    for (const auto& [key, value] : GetObject(*doc, "float").items()) {
        const double d = value.is_number() ? value.get<double>() : 0.0;
        if (!value.is_number())
            skip(key, "float", "not a number");
        else if (!FitsFloat(d))
            skip(key, "float", "out of the float range");
        else
            take(key, "float", static_cast<float>(d));
    }
    for (const auto& [key, value] : GetObject(*doc, "string").items()) {
        if (!value.is_string())
            skip(key, "string", "not a string");
        else
            take(key, "string", value.get<std::string>());
    }
    return ReadResult::Loaded;
}

void Preferences::KeepAside(const std::string& path) const {
    for (int n = 1; n <= 1000; ++n) {
        const std::string aside = path + ".corrupt-" + std::to_string(n);
        std::error_code ec;
        if (fs::exists(aside, ec) || ec) continue;
        if (::rename(path.c_str(), aside.c_str()) == 0) {
            Logger::LogError("Preferences: kept the unusable file as " + aside);
        } else {
            Logger::LogError("Preferences: could not move " + path + " aside: " + ErrnoText());
        }
        return;
    }
    Logger::LogError("Preferences: could not move " + path + " aside: no free .corrupt-<n> name");
}

void Preferences::Load() {
    const std::string main = filePath();
    const std::string backup = Join(m_DataDir, BACKUP_NAME);

    Values values;
    const ReadResult mainResult = ReadFile(main, values);
    if (mainResult == ReadResult::Loaded) {
        m_Values = std::move(values);
        m_Origin = Origin::File;
        m_MainFileGood = true;
        return;
    }
    if (mainResult == ReadResult::Corrupt) KeepAside(main);

    values.clear();
    const ReadResult backupResult = ReadFile(backup, values);
    if (backupResult == ReadResult::Loaded) {
        m_Values = std::move(values);
        m_Origin = Origin::Backup;
        Logger::LogError("Preferences: restored the store from " + backup);
        return;
    }
    if (backupResult == ReadResult::Corrupt) KeepAside(backup);
    if (mainResult == ReadResult::Corrupt || backupResult == ReadResult::Corrupt)
        Logger::LogError("Preferences: no usable store in " + m_DataDir + "; starting from defaults");
}

}  // namespace Tolm
