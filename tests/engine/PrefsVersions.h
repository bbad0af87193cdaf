// Two complete, distinguishable stores for the crash-safety test and its writer process.
#pragma once
#include <string>

#include "engine/Preferences.h"

namespace Tolm::Testing {

constexpr int PREFS_VERSION_COUNTERS = 40;

inline std::string PrefsVersionBoard(int version) {
    return std::string(30000, version ? 'b' : 'a');
}

inline void FillPrefsVersion(Preferences& prefs, int version) {
    prefs.SetInt("generation", version);
    for (int i = 0; i < PREFS_VERSION_COUNTERS; ++i)
        prefs.SetInt("counter_" + std::to_string(i), version * 1000 + i);
    prefs.SetFloat("speed", version ? 2.5f : 3.75f);
    prefs.SetString("board", PrefsVersionBoard(version));
}

// 0 or 1 when the store holds exactly one of the two versions, -1 for anything else.
inline int PrefsVersionOf(const Preferences& prefs) {
    const int version = prefs.GetInt("generation", -1);
    if (version != 0 && version != 1) return -1;
    for (int i = 0; i < PREFS_VERSION_COUNTERS; ++i)
        if (prefs.GetInt("counter_" + std::to_string(i), -1) != version * 1000 + i) return -1;
    if (prefs.GetFloat("speed", 0) != (version ? 2.5f : 3.75f)) return -1;
    if (prefs.GetString("board", "") != PrefsVersionBoard(version)) return -1;
    return version;
}

}  // namespace Tolm::Testing
