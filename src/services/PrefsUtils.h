// The game's typed access to the running engine's preference store, with the boolean encoding.
#pragma once
#include <string>
#include <string_view>

#include "services/Consts.h"

namespace Tolm {

class PrefsUtils {
public:
    static int GetInt(std::string_view key, int def);
    static void SetInt(std::string_view key, int value);
    // Stored as the integer 1 or 0; only a stored 1 reads as true, so a stored 2 reads false.
    static bool GetBool(std::string_view key, bool def);
    static void SetBool(std::string_view key, bool value);
    static float GetFloat(std::string_view key, float def);
    static void SetFloat(std::string_view key, float value);
    static std::string GetString(std::string_view key, std::string_view def);
    static void SetString(std::string_view key, std::string_view value);
    static bool HasKey(std::string_view key);
    // Flushes every write to disk; false (logged by the store) when that failed.
    static bool Save();
    static void DeleteKey(std::string_view key);
    static void DeleteAll();

    // By a key of the table: its own type, its one default.
    static int GetInt(const PrefKey<int>& key) { return GetInt(key.key, key.def); }
    static void SetInt(const PrefKey<int>& key, int value) { SetInt(key.key, value); }
    static bool GetBool(const PrefKey<bool>& key) { return GetBool(key.key, key.def); }
    static void SetBool(const PrefKey<bool>& key, bool value) { SetBool(key.key, value); }
    static void SetBool(const UnreadPrefKey<bool>& key, bool value) { SetBool(key.key, value); }
    static float GetFloat(const PrefKey<float>& key) { return GetFloat(key.key, key.def); }
    static void SetFloat(const PrefKey<float>& key, float value) { SetFloat(key.key, value); }
    static std::string GetString(const PrefKey<PrefText>& key) { return GetString(key.key, key.def); }
    static void SetString(const PrefKey<PrefText>& key, std::string_view value) { SetString(key.key, value); }
    template <class T>
    static bool HasKey(const PrefKey<T>& key) {
        return HasKey(key.key);
    }
    template <class T>
    static void DeleteKey(const PrefKey<T>& key) {
        DeleteKey(key.key);
    }
};

}  // namespace Tolm
