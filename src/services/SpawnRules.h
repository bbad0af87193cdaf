// The remotely tuned spawn data: groups of shape ids, the roadmap of per-turn rules that say
// which groups each tray slot deals from, and the readers that turn the stored texts into them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Tolm {

// Caps on the spawn texts, which come from outside: a text beyond them is not used at all.
// Parts of a text: the entries of the groups or roadmap document, the comma parts of a list.
inline constexpr size_t MAX_SPAWN_TEXT_PARTS = 64;
// The size of one spawn text. Well above what a tuned roadmap needs, and small enough that the
// dearest document of that size is read in a few milliseconds.
inline constexpr size_t MAX_SPAWN_TEXT_BYTES = 16 * 1024;
// The ids one slot of a rule deals from, repeats removed (one group's own repeats are kept).
inline constexpr size_t MAX_SLOT_IDS = 64;

struct BlockGroup {
    int32_t id = 0;
    std::vector<int32_t> childrenIdArray;  // shape ids in the written order, repeats kept
};

struct SpawnCountLimitById {
    int32_t id = 0;  // shape id
    int32_t spawnCountLimit = 0;
};

struct SpawnByTurnRule {
    int32_t startTurn = 0;
    int32_t endTurn = 0;  // negative: never in force; on the last rule it sends the turn back
    std::string leftGroupIds;
    std::string midGroupIds;
    std::string rightGroupIds;
    std::vector<int32_t> leftBlockIds;
    std::vector<int32_t> midBlockIds;
    std::vector<int32_t> rightBlockIds;
    int32_t spawnCountForFit = 0;  // a best-fit piece every this many turns from startTurn; <= 0 never
    std::vector<SpawnCountLimitById> spawnCountLimitByIdArray;
    int32_t repeatOnTurn = 0;

    // The limit of the first entry for the shape, or -1 (no limit).
    int32_t GetSpawnLimitById(int id) const;
    // Slot 0 deals from the left list, 1 from the middle one, any other slot from the right one.
    const std::vector<int32_t>& BlockIdsForSlot(int slot) const;
};

// The roadmap document: its id (reported to analytics) and its rules in order.
struct SpawnRoadmap {
    int32_t id = 0;
    std::vector<SpawnByTurnRule> rules;
};

// A decimal integer inside a text: blanks around it and one leading sign are allowed; anything
// else, or a value outside 32 bits, is not a number.
std::optional<int32_t> ParseSpawnNumber(std::string_view part);
// The number of parts of a text split at ','.
size_t CountListParts(std::string_view text);
// The parts of a text split at ',' that are numbers, in order; the other parts are skipped.
std::vector<int32_t> ParseIdList(std::string_view text);
// "7-2,12-1": pairs of shape id and limit. A part that is not exactly two numbers is skipped.
std::vector<SpawnCountLimitById> ParseSpawnLimits(std::string_view text);

const BlockGroup* FindBlockGroupById(std::span<const BlockGroup> groups, int id);

// nullopt when the text is not a JSON array or goes beyond the caps (the caller then falls
// back to the built-in groups).
std::optional<std::vector<BlockGroup>> ParseBlockGroups(std::string_view text);
// nullopt when the text is not a JSON object with a "roadmap" list or goes beyond the caps.
// Slot texts resolve through `groups`; a slot that resolves to no id is logged and deals from
// the fallback ids.
std::optional<SpawnRoadmap> ParseSpawnRoadmap(std::string_view text, std::span<const BlockGroup> groups);

}  // namespace Tolm
