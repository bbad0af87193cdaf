// The persistent key-value store: typed int / float / string values by key, kept in memory until
// Save writes prefs.json in the data folder atomically.
#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Tolm {

class Files;

class Preferences {
public:
    // Where the values in memory came from when the store was opened.
    enum class Origin { Fresh, File, Backup };

    static constexpr const char* FILE_NAME = "prefs.json";
    static constexpr const char* BACKUP_NAME = "prefs.json.bak";

    // A file over either cap is unusable, as a corrupt one is; Save refuses to write one.
    static constexpr std::size_t MAX_BYTES = 64 * 1024 * 1024;
    static constexpr std::size_t MAX_KEYS = 65536;

    // Loads prefs.json, or prefs.json.bak when the main file is unusable (kept aside as
    // prefs.json.corrupt-<n>, never deleted); with neither, the store starts empty.
    Preferences(std::string dataDir, Files& files);

    // A float read of an int-stored key returns the int; every other read of a key stored with
    // another type returns the default.
    int GetInt(std::string_view key, int def) const;
    float GetFloat(std::string_view key, float def) const;
    std::string GetString(std::string_view key, std::string_view def) const;

    // A key lives under one type: setting another type replaces it. A float that is not finite
    // cannot be stored in the file, so it is refused with a log line and the old value stays.
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);

    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes every value. False (with a log line) when the write or a sync failed, or the store
    // is over a cap; the previous file is then still in place.
    bool Save();

    // Whether the last Save of this run failed (false before any), so a run can say its
    // progress was not stored.
    bool lastSaveFailed() const { return m_LastSaveFailed; }

    // The document Save writes: {"version":1,"int":{...},"float":{...},"string":{...}}.
    std::string ToJsonText() const;

    Origin origin() const { return m_Origin; }
    const std::string& dataDir() const { return m_DataDir; }
    std::string filePath() const;

private:
    using Value = std::variant<int, float, std::string>;
    using Values = std::map<std::string, Value, std::less<>>;

    enum class ReadResult { Missing, Loaded, Corrupt };
    ReadResult ReadFile(const std::string& path, Values& out) const;
    bool KeepAside(const std::string& path) const;
    bool SaveFile();
    void Load();
    // The value under key, found through m_Index; null when there is none.
    const Value* Find(std::string_view key) const;
    void AddToIndex(const Values::value_type& entry);
    void PlaceInIndex(const Values::value_type& entry);  // into a free slot; the index has room
    void Reindex();

    std::string m_DataDir;
    Files& m_Files;
    Values m_Values;
    // An open-addressed table over m_Values' entries (which never move), so a read touches a slot
    // and its entry rather than every node on a path down the tree; the tree keeps the file's order.
    struct IndexSlot {
        std::size_t hash = 0;
        const Values::value_type* entry = nullptr;
    };
    std::vector<IndexSlot> m_Index;
    Origin m_Origin = Origin::Fresh;
    // Only a file known to be good may become the backup, so a corrupt prefs.json that could
    // not be moved aside never replaces a good prefs.json.bak.
    bool m_MainFileGood = false;
    // An unusable prefs.json that could not be moved aside is never saved over.
    bool m_MainFileStuck = false;
    bool m_LastSaveFailed = false;
};

}  // namespace Tolm
