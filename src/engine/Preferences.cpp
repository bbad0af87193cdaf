/*
 * Keeps typed key-value settings in memory and stores them as one JSON document with a backup
 * beside it. The constructor loads the main file, or else the backup, into m_Values; setters
 * change memory only, and nothing reaches the disk until Save. Lookups go through m_Index, a hash
 * table of pointers to the entries of m_Values, so adding or erasing a key must update both. Files
 * that cannot be used are renamed rather than overwritten. The flags m_MainFileGood and
 * m_MainFileStuck carry the outcome of loading into later saves.
 */
#include "engine/Preferences.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/Files.h"
#include "engine/FrameCode.h"
#include "engine/Json.h"
#include "engine/Logger.h"
#include "engine/Numbers.h"

namespace Tolm {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

// Written by ToJsonText and required by ShapeProblem: after a change here, files with the former
// number are treated as corrupt and set aside.
constexpr int kFormatVersion = 1;
// The store holds whole documents as strings (board, roadmap, remote texts), so its cap is far
// above the default one; depth never goes past 2 in a good file.
constexpr JsonLimits kStoreLimits{Preferences::MAX_BYTES, 8, true};
// Free names for unusable files set aside; a folder with this many is left for a person.
constexpr int kMaxAsideNames = 100000;

std::string Join(const std::string& dir, const char* name) {
    return (fs::path(dir) / name).string();
}

// One scalar as the JSON writer spells it, so the file reads the same as before.
void AppendJson(std::string& out, const ordered_json& value) {
    out += DumpJson(value);
}

// The shortest decimal that reads back as the same float keeps the file readable ("3.75", not
// "3.75000000000000000"); the check guards the rare case where reading it as a double first
// would round differently.
std::optional<int> StoredInt(const ordered_json& value) {
    constexpr int64_t lo = std::numeric_limits<int>::min();
    constexpr int64_t hi = std::numeric_limits<int>::max();
    // Tested first because the JSON library also reports unsigned numbers as integers, and a huge
    // one read as int64_t would turn negative. 3000000000 fails the limit here, while -5 takes the
    // second branch.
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
    // No document means that parsing failed; an empty file gets a plainer reason than the parser's
    // message.
    if (!doc) return text.empty() ? "empty file" : parseError;
    if (!doc->is_object()) return "the document is not an object";
    const ordered_json* version = FindMember(*doc, "version");
    if (!version || !version->is_number_integer() || version->get<int64_t>() != kFormatVersion)
        return "missing or unknown version";
    // A missing map is accepted and reads as empty; a member of the wrong kind rejects the whole
    // document.
    for (const char* map : {"int", "float", "string"})
        if (const ordered_json* member = FindMember(*doc, map); member && !member->is_object())
            return std::string("the ") + map + " map is not an object";
    return {};
}

}  // namespace

Preferences::Preferences(std::string dataDir, Files& files)
    : m_DataDir(dataDir.empty() ? "." : std::move(dataDir)), m_Files(files) {
    // Runs last, since loading needs both the folder and the file layer.
    Load();
}

std::string Preferences::filePath() const {
    return Join(m_DataDir, FILE_NAME);
}

namespace {

// FNV-1a, inline: frames look keys up, and the standard library's hash is code on pages of its own.
std::size_t KeyHash(std::string_view key) {
    uint64_t hash = 14695981039346656037ull;
    for (const char c : key) hash = (hash ^ uint8_t(c)) * 1099511628211ull;
    // Folds the upper half into the lower one, because the table takes its slot from the low bits.
    return std::size_t(hash ^ (hash >> 32));
}

}  // namespace

// Starts at the slot given by the hash and steps forward until it meets the key or an empty slot.
// The size is a power of two, so the mask wraps the walk: in a table of 16, slot 15 is followed by
// slot 0. The loop has no other end, so the table must keep an empty slot.
TOLM_FRAME_CODE const Preferences::Value* Preferences::Find(std::string_view key) const {
    // Before the first entry there is no table, and the mask computed from size 0 would be
    // meaningless.
    if (m_Index.empty()) return nullptr;
    const std::size_t hash = KeyHash(key);
    const std::size_t mask = m_Index.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const IndexSlot& slot = m_Index[i];
        if (!slot.entry) return nullptr;
        // Comparing the stored hashes first spares most string comparisons; the key still decides,
        // as two keys may share a hash.
        if (slot.hash == hash && slot.entry->first == key) return &slot.entry->second;
    }
}

// Call it after the entry is in m_Values: the count must include it, and a rebuild picks it up
// from there. With 16 slots the ninth key makes 18 > 16 and triggers Reindex, which chooses 64
// slots.
void Preferences::AddToIndex(const Values::value_type& entry) {
    // Kept at most half full, so a miss ends at an empty slot soon.
    if (m_Values.size() * 2 > m_Index.size()) return Reindex();
    PlaceInIndex(entry);
}

// Does not look for an equal key, so the caller must know that the key is new. It also relies on a
// free slot being there.
void Preferences::PlaceInIndex(const Values::value_type& entry) {
    const std::size_t hash = KeyHash(entry.first);
    const std::size_t mask = m_Index.size() - 1;
    std::size_t i = hash & mask;
    while (m_Index[i].entry) i = (i + 1) & mask;
    // The slot points at the entry inside the map, so a value overwritten later is seen without
    // touching the index.
    m_Index[i] = {hash, &entry};
}

// Leaves at least four slots per key, so many keys can be added before the next rebuild.
void Preferences::Reindex() {
    std::size_t size = 16;
    while (size < m_Values.size() * 4) size *= 2;
    m_Index.assign(size, {});
    for (const auto& entry : m_Values) PlaceInIndex(entry);
}

// A value stored as a float or string is not converted; the default is returned as if the key were
// missing.
TOLM_FRAME_CODE int Preferences::GetInt(std::string_view key, int def) const {
    if (const Value* found = Find(key))
        if (const int* value = std::get_if<int>(found)) return *value;
    return def;
}

float Preferences::GetFloat(std::string_view key, float def) const {
    const Value* found = Find(key);
    if (!found) return def;
    if (const float* value = std::get_if<float>(found)) return *value;
    // Remote values such as the loading time are stored as ints and read as floats.
    if (const int* value = std::get_if<int>(found)) return static_cast<float>(*value);
    return def;
}

std::string Preferences::GetString(std::string_view key, std::string_view def) const {
    if (const Value* found = Find(key))
        if (const std::string* value = std::get_if<std::string>(found)) return *value;
    return std::string(def);
}

void Preferences::SetInt(std::string_view key, int value) {
    // A key has one value of one type: storing an int under a key that held a string replaces the
    // string. Only a new key needs an index slot. The other setters work the same way.
    const auto [it, added] = m_Values.insert_or_assign(std::string(key), value);
    if (added) AddToIndex(*it);
}

void Preferences::SetFloat(std::string_view key, float value) {
    // JSON has no spelling for infinity or NaN, so such a value could not be read back. The
    // previous value under the key stays.
    if (!std::isfinite(value)) {
        Logger::LogError("Preferences: refused to store a non-finite float under \"" + std::string(key) +
                         "\"");
        return;
    }
    const auto [it, added] = m_Values.insert_or_assign(std::string(key), value);
    if (added) AddToIndex(*it);
}

void Preferences::SetString(std::string_view key, std::string_view value) {
    const auto [it, added] = m_Values.insert_or_assign(std::string(key), std::string(value));
    if (added) AddToIndex(*it);
}

bool Preferences::HasKey(std::string_view key) const {
    return Find(key) != nullptr;
}

void Preferences::DeleteKey(std::string_view key) {
    auto it = m_Values.find(key);
    if (it == m_Values.end()) return;
    m_Values.erase(it);
    // Emptying just one slot could cut the probe path to keys placed after it, so the table is
    // rebuilt. It must happen before the next lookup, as the old slot points at the erased entry.
    Reindex();
}

void Preferences::DeleteAll() {
    m_Values.clear();
    Reindex();
}

// Groups the entries by type in one pass. A store with just the int a = 1 gives
// {"version":1,"int":{"a":1},"float":{},"string":{}} and a line break.
std::string Preferences::ToJsonText() const {
    // Written directly rather than through a JSON object, whose inserts search every key
    // before them; the map is already in key order.
    std::string sections[3];
    for (const auto& [key, value] : m_Values) {
        // The position of the type in the variant selects the section, so the order of `names`
        // below has to match the order of the variant's types.
        const std::size_t kind = value.index();
        std::string& out = sections[kind];
        // The first entry opens the brace and later ones add a comma; the closing brace comes when
        // the sections are joined.
        out += out.empty() ? '{' : ',';
        AppendJson(out, ordered_json(key));
        out += ':';
        if (const int* i = std::get_if<int>(&value))
            out += std::to_string(*i);
        else if (const float* f = std::get_if<float>(&value))
            AppendJson(out, ordered_json(ShortestDouble(*f)));
        else
            AppendJson(out, ordered_json(std::get<std::string>(value)));
    }
    std::string text = "{\"version\":" + std::to_string(kFormatVersion);
    const char* names[3] = {",\"int\":", ",\"float\":", ",\"string\":"};
    for (int kind = 0; kind < 3; ++kind) {
        text += names[kind];
        text += sections[kind].empty() ? "{}" : sections[kind] + "}";
    }
    return text + "}\n";
}

bool Preferences::Save() {
    // The outcome is also kept in a member, so it can still be asked for after the call.
    m_LastSaveFailed = !SaveFile();
    return !m_LastSaveFailed;
}

// Everything that can refuse the save is checked before the disk is touched, so a refusal leaves
// both files as they were.
bool Preferences::SaveFile() {
    const std::string main = filePath();
    const std::string backup = Join(m_DataDir, BACKUP_NAME);
    std::string failure;

    // Set by Load when the corrupt main file could not be renamed; writing now would destroy the
    // only copy of its contents.
    if (m_MainFileStuck) {
        Logger::LogError("Preferences: save refused: the unusable " + main +
                         " could not be moved aside and is not written over");
        return false;
    }
    // ReadFile applies the same caps to keys and bytes, so a larger store would be written well
    // and then rejected at the next start.
    if (m_Values.size() > MAX_KEYS) {
        Logger::LogError(
            "Preferences: save refused, previous store kept: " + std::to_string(m_Values.size()) +
            " keys is over the cap of " + std::to_string(MAX_KEYS));
        return false;
    }
    const std::string text = ToJsonText();
    if (text.size() > MAX_BYTES) {
        Logger::LogError("Preferences: save refused, previous store kept: " + std::to_string(text.size()) +
                         " bytes is over the cap of " + std::to_string(MAX_BYTES));
        return false;
    }
    if (!m_Files.CreateFolders(m_DataDir, failure)) {
        Logger::LogError("Preferences: save failed, previous store kept: " + failure);
        return false;
    }

    // The previous good store becomes the backup first, so at every moment one whole store is
    // at one of the two names.
    if (m_MainFileGood && !m_Files.CopyAtomically(main, backup, failure)) {
        // A stale backup is no reason to lose the new values, so the save goes on; the message is
        // cleared for the next call to fill.
        Logger::LogError("Preferences: could not refresh " + backup + ": " + failure);
        failure.clear();
    }
    if (!m_Files.WriteAtomically(main, text, failure)) {
        Logger::LogError("Preferences: save failed, previous store kept: " + failure);
        return false;
    }
    // From now on a save copies the main file to the backup first. After a start from the backup
    // this flag is not set by Load, so the first save leaves the backup alone until a new main
    // file is written.
    m_MainFileGood = true;
    return true;
}

// Judges the file on two levels. A problem with the whole document returns Corrupt before anything
// is put into `out`, while a single bad entry is logged and skipped and the rest still loads.
Preferences::ReadResult Preferences::ReadFile(const std::string& path, Values& out) const {
    std::string text, failure;
    switch (m_Files.Read(path, MAX_BYTES, text, failure)) {
        case Files::ReadStatus::Missing:
            return ReadResult::Missing;
        case Files::ReadStatus::Failed:
            Logger::LogError("Preferences: " + path + " is unreadable (" + failure + ")");
            // A file that exists but cannot be read counts as corrupt, so Load tries to move it
            // aside instead of letting a later save replace it.
            return ReadResult::Corrupt;
        case Files::ReadStatus::Ok:
            break;
    }
    std::string parseError;
    std::optional<ordered_json> doc = ParseJson(text, kStoreLimits, &parseError);
    // Past this check the document is present and an object, which the code below depends on.
    if (const std::string problem = ShapeProblem(doc, text, parseError); !problem.empty()) {
        Logger::LogError("Preferences: " + path + " is corrupt (" + problem + ")");
        return ReadResult::Corrupt;
    }
    std::size_t keys = 0;
    // Counted over the three maps together, before any entry is converted.
    for (const char* map : {"int", "float", "string"}) keys += GetObject(*doc, map).size();
    if (keys > MAX_KEYS) {
        Logger::LogError("Preferences: " + path + " is unusable (" + std::to_string(keys) +
                         " keys, over the cap of " + std::to_string(MAX_KEYS) + ")");
        return ReadResult::Corrupt;
    }

    auto skip = [&](const std::string& key, const char* map, const char* why) {
        Logger::LogError("Preferences: skipped \"" + key + "\" in the " + map + " map of " + path + ": " +
                         why);
    };
    auto take = [&](const std::string& key, const char* map, Value value) {
        // The first map to hold a key wins, in the order int, float, string: a key in both "int"
        // and "float" keeps its int, and the float is logged as skipped.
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
        // The 0.0 only stands in for values that are not numbers, as get<double>() would throw on
        // them. The range is checked before the cast, because converting a double beyond the float
        // range is undefined. A whole number such as 3 is accepted in this map.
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

// Renames the file to the first free numbered name: if .corrupt-1 and .corrupt-2 exist, it becomes
// .corrupt-3. Earlier ones are kept. A failed move ends the search at once instead of trying
// further numbers.
bool Preferences::KeepAside(const std::string& path) const {
    std::string failure;
    for (int n = 1; n <= kMaxAsideNames; ++n) {
        const std::string aside = path + ".corrupt-" + std::to_string(n);
        if (m_Files.Exists(aside)) continue;
        if (m_Files.MoveAside(path, aside, failure)) {
            Logger::LogError("Preferences: kept the unusable file as " + aside);
            return true;
        }
        Logger::LogError("Preferences: could not move " + path + " aside: " + failure);
        return false;
    }
    Logger::LogError("Preferences: could not move " + path + " aside: no free .corrupt-<n> name");
    return false;
}

// Tries the main file, then the backup, then settles for an empty store. The index is rebuilt
// after each move into m_Values, since its slots must point at the entries now held there.
void Preferences::Load() {
    const std::string main = filePath();
    const std::string backup = Join(m_DataDir, BACKUP_NAME);

    Values values;
    const ReadResult mainResult = ReadFile(main, values);
    if (mainResult == ReadResult::Loaded) {
        m_Values = std::move(values);
        Reindex();
        m_Origin = Origin::File;
        m_MainFileGood = true;
        return;
    }
    // A missing main file is not stuck; only a corrupt one that stays in place blocks later saves.
    if (mainResult == ReadResult::Corrupt) m_MainFileStuck = !KeepAside(main);

    values.clear();
    const ReadResult backupResult = ReadFile(backup, values);
    if (backupResult == ReadResult::Loaded) {
        m_Values = std::move(values);
        Reindex();
        m_Origin = Origin::Backup;
        // Logged even when the main file was merely missing, as the restored values may be one
        // save behind.
        Logger::LogError("Preferences: restored the store from " + backup);
        return;
    }
    if (backupResult == ReadResult::Corrupt) KeepAside(backup);
    // When both files are simply missing, as on a first start, nothing is logged.
    if (mainResult == ReadResult::Corrupt || backupResult == ReadResult::Corrupt)
        Logger::LogError("Preferences: no usable store in " + m_DataDir + "; starting from defaults");
}

}  // namespace Tolm
