#include "services/SpawnRules.h"

#include <algorithm>

#include "engine/Json.h"
#include "engine/Logger.h"
#include "engine/Numbers.h"

namespace Tolm {

namespace {

using Json = nlohmann::ordered_json;

// The spawn texts arrive from the remote configuration, whose downloads are capped at this size.
constexpr JsonLimits SPAWN_TEXT_LIMITS{256 * 1024, 16};

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::string_view Trim(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// Every id of the named groups, in group order. A slot naming several groups deals each shape
// once; a slot naming one group keeps its repeats, which is how a group weights a shape.
std::vector<int32_t> ResolveSlot(std::string_view text, std::span<const BlockGroup> groups) {
    const std::vector<std::string_view> parts = Split(text, ',');
    std::vector<int32_t> ids;
    for (std::string_view part : parts) {
        const std::optional<int32_t> groupId = ParseSpawnNumber(part);
        if (!groupId) continue;
        if (const BlockGroup* group = FindBlockGroupById(groups, *groupId))
            ids.insert(ids.end(), group->childrenIdArray.begin(), group->childrenIdArray.end());
    }
    if (parts.size() >= 2) {
        std::vector<int32_t> unique;
        unique.reserve(ids.size());
        for (int32_t id : ids)
            if (std::find(unique.begin(), unique.end(), id) == unique.end()) unique.push_back(id);
        ids = std::move(unique);
    }
    return ids;
}

SpawnByTurnRule ReadRule(const Json& entry, std::span<const BlockGroup> groups) {
    SpawnByTurnRule rule;
    rule.startTurn = GetInt(entry, "Start", 0);
    rule.endTurn = GetInt(entry, "End", 0);
    rule.repeatOnTurn = GetInt(entry, "Repeat", 0);
    rule.spawnCountForFit = GetInt(entry, "Interval_spwan_turn", 0);

    struct Slot {
        const char* key;
        std::string SpawnByTurnRule::*text;
        std::vector<int32_t> SpawnByTurnRule::*ids;
        const char* emptyMessage;
    };
    static constexpr Slot slots[] = {
        {"Left", &SpawnByTurnRule::leftGroupIds, &SpawnByTurnRule::leftBlockIds,
         "Left Block empty with group: "},
        {"Mid", &SpawnByTurnRule::midGroupIds, &SpawnByTurnRule::midBlockIds, "Mid Block empty with group: "},
        {"Right", &SpawnByTurnRule::rightGroupIds, &SpawnByTurnRule::rightBlockIds,
         "Right Block empty with group: "},
    };
    for (const Slot& slot : slots) {
        rule.*slot.text = GetString(entry, slot.key, "");
        rule.*slot.ids = ResolveSlot(rule.*slot.text, groups);
        if ((rule.*slot.ids).empty()) Logger::LogError(slot.emptyMessage + rule.*slot.text);
    }

    if (FindMember(entry, "BlockNumber"))
        rule.spawnCountLimitByIdArray = ParseSpawnLimits(GetString(entry, "BlockNumber", ""));
    return rule;
}

}  // namespace

int32_t SpawnByTurnRule::GetSpawnLimitById(int id) const {
    for (const SpawnCountLimitById& limit : spawnCountLimitByIdArray)
        if (limit.id == id) return limit.spawnCountLimit;
    return -1;
}

const std::vector<int32_t>& SpawnByTurnRule::BlockIdsForSlot(int slot) const {
    if (slot == 0) return leftBlockIds;
    if (slot == 1) return midBlockIds;
    return rightBlockIds;
}

std::optional<int32_t> ParseSpawnNumber(std::string_view part) {
    part = Trim(part);
    if (!part.empty() && part.front() == '+') {
        part.remove_prefix(1);
        if (!part.empty() && part.front() == '-') return std::nullopt;
    }
    return ParseInteger<int32_t>(part);
}

std::vector<int32_t> ParseIdList(std::string_view text) {
    std::vector<int32_t> ids;
    for (std::string_view part : Split(text, ','))
        if (const std::optional<int32_t> id = ParseSpawnNumber(part)) ids.push_back(*id);
    return ids;
}

std::vector<SpawnCountLimitById> ParseSpawnLimits(std::string_view text) {
    std::vector<SpawnCountLimitById> limits;
    for (std::string_view part : Split(text, ',')) {
        const std::vector<std::string_view> pieces = Split(part, '-');
        if (pieces.size() != 2) continue;
        const std::optional<int32_t> id = ParseSpawnNumber(pieces[0]);
        const std::optional<int32_t> limit = ParseSpawnNumber(pieces[1]);
        if (id && limit) limits.push_back({*id, *limit});
    }
    return limits;
}

const BlockGroup* FindBlockGroupById(std::span<const BlockGroup> groups, int id) {
    for (const BlockGroup& group : groups)
        if (group.id == id) return &group;
    return nullptr;
}

std::optional<std::vector<BlockGroup>> ParseBlockGroups(std::string_view text) {
    const std::optional<Json> document = ParseJson(text, SPAWN_TEXT_LIMITS);
    if (!document || !document->is_array()) return std::nullopt;
    std::vector<BlockGroup> groups;
    for (const Json& entry : *document) {
        if (!entry.is_object()) continue;
        groups.push_back({GetInt(entry, "Id", 0), ParseIdList(GetString(entry, "BlockIds", ""))});
    }
    return groups;
}

std::optional<SpawnRoadmap> ParseSpawnRoadmap(std::string_view text, std::span<const BlockGroup> groups) {
    const std::optional<Json> document = ParseJson(text, SPAWN_TEXT_LIMITS);
    if (!document || !document->is_object()) return std::nullopt;
    SpawnRoadmap roadmap;
    roadmap.id = GetInt(*document, "id", 0);
    for (const Json& entry : GetArray(*document, "roadmap")) {
        if (!entry.is_object()) continue;
        roadmap.rules.push_back(ReadRule(entry, groups));
    }
    return roadmap;
}

}  // namespace Tolm
