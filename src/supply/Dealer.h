// The dealing rules without the scene: the turn counter, the rule in force, the shape records
// with their limits, the colour balance and the best-fit offer. The tray's spawner deals through
// it, and the simulator plays whole games with it, so both follow one rule and one random order.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "core/BoardState.h"
#include "core/GridTypes.h"
#include "services/SpawnRules.h"
#include "supply/BestFit.h"
#include "supply/BlockSetting.h"

namespace Tolm {

class Random;

using ColourCounts = std::map<GridElementType, int>;

// One record per catalogue shape, in catalogue order; `canFit`: the ids the best-fit search may use.
std::vector<BlockSpawnData> BuildSpawnRecords(const NewBlockSetting& catalogue,
                                              std::span<const int32_t> canFit);

// The colour-balance draw over the counts of colours 1 … typeCount (a colour without an entry
// counts 0): colours dealt less than their fair share are favoured in proportion to the shortfall.
GridElementType DrawBalancedColour(const ColourCounts& counts, int typeCount, Random& random);

// What one slot is dealt; the record is null only for an empty catalogue.
struct DealtPiece {
    BlockSpawnData* record = nullptr;
    GridElementType type = GridElementType::Gray;
    BlockAngle angle = BlockAngle::ANGLE_0;
    bool bestFit = false;  // the shape of the best-fit search, not of the slot's lists
};

class Dealer {
public:
    // The roadmap in force: looked up, never copied; it must outlive the dealer's use of it.
    void SetRules(std::span<const SpawnByTurnRule> rules) { m_Rules = rules; }
    std::span<const SpawnByTurnRule> rules() const { return m_Rules; }
    void SetRecords(std::vector<BlockSpawnData> records);
    std::vector<BlockSpawnData>& records() { return m_Records; }
    const std::vector<BlockSpawnData>& records() const { return m_Records; }
    BlockSpawnData* GetSpawnDataById(int id);

    int32_t spawnedCount() const { return m_SpawnedCount; }
    void SetSpawnedCount(int32_t count) { m_SpawnedCount = count; }
    // The rule in force; none until the first one applies.
    const SpawnByTurnRule* currentSpawnRule() const;
    // Its position in the roadmap, as last selected.
    std::optional<size_t> currentSpawnRuleIndex() const { return m_CurrentSpawnRule; }

    // One more turn; the counter stops at the largest int instead of overflowing.
    void NextTurn();
    // Selects the rule for the turn (a loop rule may set the turn back) and refreshes the limits.
    void UpdateCurrentSpawnRule();
    // The start of a full tray: the next turn, its rule, and the slot of the best-fit offer,
    // which is drawn for every tray; -1 when no offer is due this turn.
    int BeginTray(Random& random);
    // The first tray of a game: the next turn and its rule, no best-fit offer.
    void BeginFirstTray();

    // The colour first, then, when `fitBoard` is given, the shape whose best placement on it
    // clears the most lines (ignoring the slot's lists and limits), else a draw from the slot's
    // lists that respects the limits, and its angle. The caller records the deal.
    DealtPiece PickPiece(int slot, const BoardState* fitBoard, const ColourCounts& colours, int typeCount,
                         Random& random);
    // The dealt shape's counters: its angle, one more deal towards its limit, and the rule again.
    void RecordDeal(BlockSpawnData& record, BlockAngle angle);

    BestFitResult FindBestFit(const BoardState& board);
    // A slot whose ids name no catalogue shape deals from the whole catalogue: logged per slot.
    void ReportRulesWithoutCatalogueShapes();

private:
    std::span<const SpawnByTurnRule> m_Rules;
    std::vector<BlockSpawnData> m_Records;
    // The best-fit search's shapes as bit rows, built with the records and reused by every search.
    FitFootprints m_FitFootprints;
    std::optional<size_t> m_CurrentSpawnRule;
    int32_t m_SpawnedCount = 0;
};

}  // namespace Tolm
