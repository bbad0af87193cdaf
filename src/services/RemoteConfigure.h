// The remote configuration: fetches the tuned values once per start, copies them into the
// preference store, and reads the spawn data from the store (falling back to built-in texts).
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/RemoteConfig.h"
#include "engine/Task.h"

#include "services/SpawnRules.h"
#include "base/Singleton.h"

namespace Tolm {

// One tuned parameter: how it is read from the client and where and how it is stored.
struct RemoteParameter {
    enum class ReadAs { Number, Int64, String };
    // Flag: 1 when the whole number is exactly 1, else 0. Integer: the whole number. Text: as is.
    enum class Store { Flag, Integer, Text };
    const char* parameter;
    ReadAs readAs;
    const char* userProperty;  // nullptr: none
    const char* key;
    Store store;
};

struct RatingRule {
    int32_t openGameCount = 0;
    int32_t gameOverCount = 0;
};

class RemoteConfigure final : public Singleton<RemoteConfigure> {
public:
    // It holds no scene references, so a bare one does the whole job.
    static constexpr bool CREATED_ON_DEMAND = true;
    static constexpr const char* BLOCK_GROUP_RESOURCE = "block_group_data";
    static constexpr const char* ROADMAP_RESOURCE = "roadmap_data";
    static constexpr const char* RATING_RESOURCE = "rating_data";
    // Real seconds since start after which a fetch still running is no longer waited for.
    static constexpr double FETCH_WAIT_LIMIT_SECONDS = 60;

    // Start-up waits on both: the latest fetch succeeded and its values are in the store.
    bool hasFetched() const {
        return m_Flags->fetchedSuccessful.load(std::memory_order_acquire) &&
               m_SavedRemoteData.load(std::memory_order_acquire);
    }
    // The latest fetch has completed, whatever its outcome ("fetched or failed").
    bool hasCompletedFetch() const { return m_Flags->hasFetched.load(std::memory_order_acquire); }
    const std::vector<BlockGroup>& blockGroups() const { return m_BlockGroups; }
    const RatingRule& ratingRule() const { return m_RatingRule; }

    // Starts a fetch and the task that saves its values; may run more than once per start.
    void FetchData();
    Task DoWaitForFetchingRemote();
    // The fetch's completion: logs, activates the values and sets the flags, nothing else, since
    // a client may call it from its own thread.
    void FetchComplete(FetchOutcome outcome);
    // Copies every tuned parameter into the preference store (main thread), in table order.
    void SaveRemoteData();
    static std::span<const RemoteParameter> Parameters();
    void FetchRatingRule();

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
    // The completion may run on the client's thread and after this component is gone, so the
    // flags live apart and are shared with it. Success is written before completion (release).
    struct FetchFlags {
        std::atomic<bool> hasFetched{false};
        std::atomic<bool> fetchedSuccessful{false};
    };
    static void Complete(FetchFlags& flags, FetchOutcome outcome);
    std::shared_ptr<FetchFlags> m_Flags = std::make_shared<FetchFlags>();
    std::atomic<bool> m_SavedRemoteData{false};
    std::vector<BlockGroup> m_BlockGroups;
    RatingRule m_RatingRule;
};

}  // namespace Tolm
