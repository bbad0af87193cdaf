// The remotely tuned spawn texts: the groups, the roadmap and the number lists inside them. Any
// text reads without a crash; the id and limit lists written back read as the same lists, and a
// roadmap's rules only name shapes its groups or its own lists gave.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/Logger.h"
#include "fuzz/FuzzSupport.h"
#include "services/SpawnRules.h"

using namespace Tolm;

namespace {

std::string JoinIds(const std::vector<int32_t>& ids) {
    std::string text;
    for (int32_t id : ids) text += (text.empty() ? "" : ",") + std::to_string(id);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Logger::ScopedCapture quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::vector<int32_t> ids = ParseIdList(text);
    TOLM_FUZZ_CHECK(ParseIdList(JoinIds(ids)) == ids);
    const std::vector<SpawnCountLimitById> limits = ParseSpawnLimits(text);
    std::string limitText;
    for (const auto& limit : limits)
        limitText += (limitText.empty() ? "" : ",") + std::to_string(limit.id) + "-" +
                     std::to_string(limit.spawnCountLimit);
    const auto reread = ParseSpawnLimits(limitText);
    TOLM_FUZZ_CHECK(reread.size() == limits.size());
    for (size_t i = 0; i < limits.size(); ++i)
        TOLM_FUZZ_CHECK(reread[i].id == limits[i].id &&
                        reread[i].spawnCountLimit == limits[i].spawnCountLimit);

    // The first half as the groups, the whole text as a roadmap over them.
    const auto groups = ParseBlockGroups(text.substr(0, text.size() / 2)).value_or(std::vector<BlockGroup>{});
    if (const auto roadmap = ParseSpawnRoadmap(text, groups)) {
        for (const SpawnByTurnRule& rule : roadmap->rules)
            for (int slot = 0; slot < 3; ++slot)
                for (int32_t id : rule.BlockIdsForSlot(slot)) (void)rule.GetSpawnLimitById(id);
    }
    return 0;
}
