// The remote configuration: fetches the tuned values once per start, copies them into the
// preference store, and reads the spawn data from the store (falling back to built-in texts).
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "services/SpawnRules.h"
#include "base/Singleton.h"

namespace Tolm {

class RemoteConfigure final : public Singleton<RemoteConfigure> {
public:
    // It holds no scene references, so a bare one does the whole job.
    static constexpr bool CREATED_ON_DEMAND = true;
    static constexpr const char* BLOCK_GROUP_RESOURCE = "block_group_data";
    static constexpr const char* ROADMAP_RESOURCE = "roadmap_data";

    // Start-up waits on both: the latest fetch succeeded and its values are in the store.
    bool hasFetched() const {
        return m_FetchedSuccessful.load(std::memory_order_acquire) &&
               m_SavedRemoteData.load(std::memory_order_acquire);
    }
    const std::vector<BlockGroup>& blockGroups() const { return m_BlockGroups; }

    // Reads the fit list, the groups and the roadmap, in that order; once per start, before
    // the spawner is initialised.
    void FetchBlockSpawningData();
    void FetchCanFitBlockIdArray();
    void FetchBlockGroups();
    void FetchSpawnRules();
    const BlockGroup* GetBlockGroupById(int id) const;

    std::vector<SpawnByTurnRule> spawnRules;  // roadmap order
    int32_t spawnRuleId = 0;
    std::vector<int32_t> canFitBlockIdArray;

protected:
    void ReleaseReferences() override;

private:
    // The fetch (FetchData, its wait task, the completion handler and SaveRemoteData) sets these
    // flags; the completion may run on the client's thread, so they are atomics.
    std::atomic<bool> m_HasFetched{false};
    std::atomic<bool> m_FetchedSuccessful{false};
    std::atomic<bool> m_SavedRemoteData{false};
    std::vector<BlockGroup> m_BlockGroups;
};

}  // namespace Tolm
