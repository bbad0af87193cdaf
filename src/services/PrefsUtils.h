// The game's typed access to the running engine's preference store, with the boolean encoding.
#pragma once
#include <string>
#include <string_view>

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
};

}  // namespace Tolm
