/*
 * Turns the stored spawn texts into block groups and rules by turn. The groups are parsed first
 * and handed to ParseSpawnRoadmap, where each rule's slots, written as group numbers, are resolved
 * to lists of shape ids. Small errors are passed over: an unreadable number, an unknown group or
 * an entry that is not an object is skipped. Exceeding a size cap refuses the whole document with
 * nullopt, which lets the caller turn to another text. The rules hold copies of the ids, so they
 * do not depend on the groups afterwards.
 */
#include "services/SpawnRules.h"

#include <algorithm>
#include <array>

#include "engine/Json.h"
#include "engine/Logger.h"
#include "engine/Numbers.h"

namespace Tolm {

namespace {

using Json = nlohmann::ordered_json;

constexpr JsonLimits SPAWN_TEXT_LIMITS{MAX_SPAWN_TEXT_BYTES, 16};

// The parts are views into `text`, which has to outlive them. There is always at least one part:
// "" gives one empty part, and "1,,2" gives three with the middle one empty.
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

// The ids already in a slot's list, so each one added is checked in constant time. Holds at most
// MAX_SLOT_IDS + 1 ids: the list is refused as soon as it has one too many.
class SlotIdSet {
public:
    // Returns true when the id is new and false when it was already there.
    bool Insert(int32_t id) {
        // Spreads neighbouring ids over the table: the product wraps at 32 bits and its upper half
        // picks the start. Id 1 starts at place 55 with either table size.
        size_t i = (uint32_t(id) * 2654435761u >> 16) & MASK;
        // Walks on from the start place, wrapping at the end, until it meets the id or a free
        // place. It needs at least one free place to stop.
        for (; m_Used[i]; i = (i + 1) & MASK)
            if (m_Ids[i] == id) return false;
        m_Used[i] = true;
        m_Ids[i] = id;
        return true;
    }

private:
    // A power of two, so MASK can stand in for a modulo. A cap of 63 gives 128 places and 64 gives
    // 256. The table stays at most half full while MAX_SLOT_IDS is 127 or less; a larger cap needs
    // a larger table.
    static constexpr size_t SIZE = 2 * (MAX_SLOT_IDS + 1) > 128 ? 256 : 128;
    static constexpr size_t MASK = SIZE - 1;
    std::array<int32_t, SIZE> m_Ids{};
    // Kept apart from the ids because any int32_t, 0 included, may be an id, so no value could
    // mark a free place.
    std::array<bool, SIZE> m_Used{};
};

// Every id of the named groups, in group order. A slot naming several groups deals each shape
// once; a slot naming one group keeps its repeats, which is how a group weights a shape.
// nullopt (logged) when the slot would deal from more than MAX_SLOT_IDS ids.
std::optional<std::vector<int32_t>> ResolveSlot(std::string_view text, std::span<const BlockGroup> groups) {
    const std::vector<std::string_view> parts = Split(text, ',');
    std::vector<int32_t> ids;
    if (parts.size() == 1) {
        // An unreadable number or an unknown group gives an empty list, not nullopt; ReadRule logs
        // it and keeps the rule.
        if (const std::optional<int32_t> groupId = ParseSpawnNumber(parts.front()))
            if (const BlockGroup* group = FindBlockGroupById(groups, *groupId)) ids = group->childrenIdArray;
        return ids;
    }
    SlotIdSet seen;
    std::vector<const BlockGroup*> merged;
    for (std::string_view part : parts) {
        const std::optional<int32_t> groupId = ParseSpawnNumber(part);
        if (!groupId) continue;
        const BlockGroup* group = FindBlockGroupById(groups, *groupId);
        // A group named twice is merged once. With group 5 holding 1,1,2, the text "5" deals
        // 1,1,2, while "5,5" takes this path and deals 1,2.
        if (!group || std::find(merged.begin(), merged.end(), group) != merged.end()) continue;
        merged.push_back(group);
        for (int32_t id : group->childrenIdArray) {
            if (!seen.Insert(id)) continue;
            // Tested after Insert, so repeated ids do not count towards the cap; the first
            // distinct id beyond it refuses the slot.
            if (ids.size() == MAX_SLOT_IDS) {
                Logger::LogError("Spawn data: the slot \"" + std::string(text) + "\" names more than " +
                                 std::to_string(MAX_SLOT_IDS) + " shape ids");
                return std::nullopt;
            }
            ids.push_back(id);
        }
    }
    return ids;
}

// False (logged) when a list has more parts than MAX_SPAWN_TEXT_PARTS.
bool ListWithinCaps(std::string_view text, std::string_view what) {
    // Counts commas only, so an oversized text is refused before anything is allocated for its
    // parts.
    const size_t parts = CountListParts(text);
    if (parts <= MAX_SPAWN_TEXT_PARTS) return true;
    Logger::LogError("Spawn data: " + std::string(what) + " has " + std::to_string(parts) +
                     " parts, at most " + std::to_string(MAX_SPAWN_TEXT_PARTS) + " are read");
    return false;
}

bool DocumentWithinCaps(const Json& list, std::string_view what) {
    if (list.size() <= MAX_SPAWN_TEXT_PARTS) return true;
    Logger::LogError("Spawn data: the " + std::string(what) + " list has " + std::to_string(list.size()) +
                     " entries, at most " + std::to_string(MAX_SPAWN_TEXT_PARTS) + " are read");
    return false;
}

// nullopt means that a cap was exceeded, and the caller then drops the whole roadmap.
std::optional<SpawnByTurnRule> ReadRule(const Json& entry, std::span<const BlockGroup> groups) {
    SpawnByTurnRule rule;
    rule.startTurn = GetInt(entry, "Start", 0);
    rule.endTurn = GetInt(entry, "End", 0);
    rule.repeatOnTurn = GetInt(entry, "Repeat", 0);
    // The spelling of this key is the one looked up in the documents, so it has to change together
    // with them.
    rule.spawnCountForFit = GetInt(entry, "Interval_spwan_turn", 0);

    // Member pointers let one loop fill the three slots alike: the text as written and the ids
    // resolved from it.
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
        if (!ListWithinCaps(rule.*slot.text, std::string("the slot text ") + slot.key)) return std::nullopt;
        std::optional<std::vector<int32_t>> ids = ResolveSlot(rule.*slot.text, groups);
        if (!ids) return std::nullopt;
        rule.*slot.ids = std::move(*ids);
        // An empty slot is only logged; the rule stays, so users of BlockIdsForSlot can meet an
        // empty list.
        if ((rule.*slot.ids).empty()) Logger::LogError(slot.emptyMessage + rule.*slot.text);
    }

    // Without this member the rule has no limits, and GetSpawnLimitById answers -1 for every id.
    if (FindMember(entry, "BlockNumber")) {
        const std::string limits = GetString(entry, "BlockNumber", "");
        if (!ListWithinCaps(limits, "a BlockNumber text")) return std::nullopt;
        rule.spawnCountLimitByIdArray = ParseSpawnLimits(limits);
    }
    return rule;
}

}  // namespace

// The first entry for an id wins; -1 means it has none. A parsed limit cannot be -1, because
// ParseSpawnLimits treats '-' as a separator.
int32_t SpawnByTurnRule::GetSpawnLimitById(int id) const {
    for (const SpawnCountLimitById& limit : spawnCountLimitByIdArray)
        if (limit.id == id) return limit.spawnCountLimit;
    return -1;
}

// Any slot other than 0 and 1 gives the right list. The reference is valid as long as the rule is.
const std::vector<int32_t>& SpawnByTurnRule::BlockIdsForSlot(int slot) const {
    if (slot == 0) return leftBlockIds;
    if (slot == 1) return midBlockIds;
    return rightBlockIds;
}

std::optional<int32_t> ParseSpawnNumber(std::string_view part) {
    part = Trim(part);
    if (!part.empty() && part.front() == '+') {
        part.remove_prefix(1);
        // With the plus sign removed, "+-5" would read as -5, so it is refused here; " +7 " gives
        // 7.
        if (!part.empty() && part.front() == '-') return std::nullopt;
    }
    return ParseInteger<int32_t>(part);
}

// Agrees with Split on commas: an empty text counts as one part.
size_t CountListParts(std::string_view text) {
    return size_t(std::count(text.begin(), text.end(), ',')) + 1;
}

std::vector<int32_t> ParseIdList(std::string_view text) {
    std::vector<int32_t> ids;
    // Order and repeats are kept, since a repeated id is what gives a shape more weight in its
    // group.
    for (std::string_view part : Split(text, ','))
        if (const std::optional<int32_t> id = ParseSpawnNumber(part)) ids.push_back(*id);
    return ids;
}

std::vector<SpawnCountLimitById> ParseSpawnLimits(std::string_view text) {
    std::vector<SpawnCountLimitById> limits;
    for (std::string_view part : Split(text, ',')) {
        const std::vector<std::string_view> pieces = Split(part, '-');
        // "12-3" limits id 12 to 3. "12" has one piece and "-1-3" has three, so both are skipped,
        // which also rules out negative ids and limits.
        if (pieces.size() != 2) continue;
        const std::optional<int32_t> id = ParseSpawnNumber(pieces[0]);
        const std::optional<int32_t> limit = ParseSpawnNumber(pieces[1]);
        if (id && limit) limits.push_back({*id, *limit});
    }
    return limits;
}

// When groups share an id the first one is found. The pointer leads into the caller's groups.
const BlockGroup* FindBlockGroupById(std::span<const BlockGroup> groups, int id) {
    for (const BlockGroup& group : groups)
        if (group.id == id) return &group;
    return nullptr;
}

std::optional<std::vector<BlockGroup>> ParseBlockGroups(std::string_view text) {
    const std::optional<Json> document = ParseJson(text, SPAWN_TEXT_LIMITS);
    // An empty array passes and gives an empty list, not nullopt, so a caller that falls back on
    // nullopt keeps it as a valid document.
    if (!document || !document->is_array() || !DocumentWithinCaps(*document, "groups")) return std::nullopt;
    std::vector<BlockGroup> groups;
    groups.reserve(document->size());
    for (const Json& entry : *document) {
        if (!entry.is_object()) continue;
        const std::string ids = GetString(entry, "BlockIds", "");
        // One oversized group refuses the whole document; skipping it would leave rules naming a
        // group that is not there.
        if (!ListWithinCaps(ids, "a group's BlockIds")) return std::nullopt;
        groups.push_back({GetInt(entry, "Id", 0), ParseIdList(ids)});
    }
    return groups;
}

std::optional<SpawnRoadmap> ParseSpawnRoadmap(std::string_view text, std::span<const BlockGroup> groups) {
    const std::optional<Json> document = ParseJson(text, SPAWN_TEXT_LIMITS);
    if (!document || !document->is_object()) return std::nullopt;
    const Json* rules = FindMember(*document, "roadmap");
    if (!rules || !rules->is_array()) {
        Logger::LogError("Spawn data: the roadmap document has no \"roadmap\" list of rules");
        return std::nullopt;
    }
    if (!DocumentWithinCaps(*rules, "roadmap")) return std::nullopt;
    SpawnRoadmap roadmap;
    roadmap.id = GetInt(*document, "id", 0);
    roadmap.rules.reserve(rules->size());
    for (const Json& entry : *rules) {
        if (!entry.is_object()) continue;
        std::optional<SpawnByTurnRule> rule = ReadRule(entry, groups);
        // One refused rule refuses the roadmap, so the caller never gets a list with some of its
        // turns silently left out.
        if (!rule) return std::nullopt;
        roadmap.rules.push_back(std::move(*rule));
    }
    return roadmap;
}

}  // namespace Tolm
