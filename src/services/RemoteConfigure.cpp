#include "services/RemoteConfigure.h"

#include <optional>
#include <string>

#include "engine/Engine.h"
#include "engine/Logger.h"
#include "engine/Resources.h"
#include "services/Consts.h"
#include "services/GlobalData.h"
#include "services/PrefsUtils.h"

namespace Tolm {

namespace {

// The stored text parsed, or else the built-in resource, which then replaces the stored text:
// an empty text, one dropped by an app update and one that is not a document of the expected
// kind are all treated as absent. nullopt when neither gives a document.
template <class Parse>
auto ReadStoredOrBuiltIn(const PrefKey<PrefText>& key, const char* resource, Parse parse)
    -> decltype(parse(std::string())) {
    const std::string stored = GlobalData::JUST_UPGRADE_VERSION ? std::string() : PrefsUtils::GetString(key);
    if (!stored.empty()) {
        if (auto parsed = parse(stored)) return parsed;
        Logger::LogError(std::string("Remote: the text stored under ") + key.key +
                         " is not a valid document; using the built-in " + resource);
    }
    const std::optional<std::string> builtIn = Engine::Get().resources().LoadText(resource);
    if (!builtIn) {
        Logger::LogError(std::string("Remote: no built-in text resource ") + resource);
        return std::nullopt;
    }
    PrefsUtils::SetString(key, *builtIn);
    PrefsUtils::Save();
    if (builtIn->empty()) return std::nullopt;
    auto parsed = parse(*builtIn);
    if (!parsed)
        Logger::LogError(std::string("Remote: the built-in ") + resource + " is not a valid document");
    return parsed;
}

}  // namespace

void RemoteConfigure::FetchBlockSpawningData() {
    FetchCanFitBlockIdArray();
    FetchBlockGroups();
    FetchSpawnRules();
}

void RemoteConfigure::FetchCanFitBlockIdArray() {
    canFitBlockIdArray.clear();
    // An empty stored text is a choice (no shape may be used for fitting), unlike an absent key.
    std::string text = PrefsUtils::GetString(Consts::PREFS_BLOCK_FOR_FIT_STRING);
    if (text.empty()) return;
    if (CountListParts(text) > MAX_SPAWN_TEXT_PARTS) {
        Logger::LogError(std::string("Remote: the text stored under ") +
                         Consts::PREFS_BLOCK_FOR_FIT_STRING.key + " has more than " +
                         std::to_string(MAX_SPAWN_TEXT_PARTS) + " parts; using the default");
        text = Consts::PREFS_BLOCK_FOR_FIT_STRING.def;
        PrefsUtils::SetString(Consts::PREFS_BLOCK_FOR_FIT_STRING, text);
        PrefsUtils::Save();
    }
    canFitBlockIdArray = ParseIdList(text);
}

void RemoteConfigure::FetchBlockGroups() {
    m_BlockGroups.clear();
    auto groups = ReadStoredOrBuiltIn(Consts::PREFS_SPAWN_BLOCK_GROUPS, BLOCK_GROUP_RESOURCE,
                                      [](const std::string& text) { return ParseBlockGroups(text); });
    if (groups) m_BlockGroups = std::move(*groups);
}

void RemoteConfigure::FetchSpawnRules() {
    spawnRules.clear();
    if (m_BlockGroups.empty()) return;
    auto roadmap = ReadStoredOrBuiltIn(
        Consts::PREFS_SPAWN_ROADMAP, ROADMAP_RESOURCE,
        [this](const std::string& text) { return ParseSpawnRoadmap(text, m_BlockGroups); });
    if (!roadmap) return;
    spawnRuleId = roadmap->id;
    spawnRules = std::move(roadmap->rules);
}

const BlockGroup* RemoteConfigure::GetBlockGroupById(int id) const {
    return FindBlockGroupById(m_BlockGroups, id);
}

void RemoteConfigure::ReleaseReferences() {
    Singleton<RemoteConfigure>::ReleaseReferences();
    ReleaseFields(spawnRules, canFitBlockIdArray, m_BlockGroups);
}

}  // namespace Tolm
