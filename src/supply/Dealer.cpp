#include "supply/Dealer.h"

#include <algorithm>
#include <limits>
#include <string>

#include "engine/Logger.h"
#include "engine/Numbers.h"
#include "engine/Random.h"

namespace Tolm {

namespace {

// Draws of a slot that respect the shape limits; one more draw after them ignores the limits.
constexpr int TESTED_DRAWS = 100;
// A slot with no ids (or no rule yet) deals from these shapes.
constexpr int FALLBACK_FIRST_ID = 1;
constexpr int FALLBACK_LAST_ID = 9;

}  // namespace

std::vector<BlockSpawnData> BuildSpawnRecords(const NewBlockSetting& catalogue,
                                              std::span<const int32_t> canFit) {
    std::vector<BlockSpawnData> records;
    records.reserve(catalogue.blocks.size());
    for (const NewBlockData& block : catalogue.blocks) {
        const bool canUseForFit = std::find(canFit.begin(), canFit.end(), block.id) != canFit.end();
        records.push_back(BlockSpawnData::FromCatalogue(block, canUseForFit));
    }
    return records;
}

GridElementType DrawBalancedColour(const ColourCounts& counts, int typeCount, Random& random) {
    auto countOf = [&](int type) -> float {
        const auto found = counts.find(GridElementType(type));
        return found == counts.end() ? 0.0f : float(found->second);
    };

    float total = 0;
    for (int type = 1; type <= typeCount; ++type) total += countOf(type);
    if (total != 0) {
        const float fair = 100.0f / float(typeCount);
        std::vector<float> weights(static_cast<size_t>(typeCount));
        float weightSum = 0;
        for (int type = 1; type <= typeCount; ++type) {
            const float share = countOf(type) * 100.0f / total;
            weights[size_t(type - 1)] = share < fair ? fair - share : 0.0f;
            weightSum += weights[size_t(type - 1)];
        }
        float r = random.value() * weightSum;
        for (int type = 1; type <= typeCount; ++type) {
            if (r <= weights[size_t(type - 1)]) return GridElementType(type);
            r -= weights[size_t(type - 1)];
        }
    }
    Logger::Log("Spawner: Can't find a balanced block type ");
    return GridElementType(random.Range(1, typeCount + 1));
}

void Dealer::SetRecords(std::vector<BlockSpawnData> records) {
    m_Records = std::move(records);
    m_FitFootprints = BuildFitFootprints(m_Records);
}

BlockSpawnData* Dealer::GetSpawnDataById(int id) {
    for (BlockSpawnData& record : m_Records)
        if (record.id == id) return &record;
    return nullptr;
}

const SpawnByTurnRule* Dealer::currentSpawnRule() const {
    return m_CurrentSpawnRule && *m_CurrentSpawnRule < m_Rules.size() ? &m_Rules[*m_CurrentSpawnRule]
                                                                      : nullptr;
}

void Dealer::NextTurn() {
    // A loop rule may send the turn back to any int, and a saved turn may be any int.
    if (m_SpawnedCount < std::numeric_limits<int32_t>::max()) ++m_SpawnedCount;
}

void Dealer::UpdateCurrentSpawnRule() {
    if (m_Rules.empty()) return;
    // The last rule, when its end is negative, only marks the loop: from its start turn on the
    // counter goes back to its repeat turn and the rules from there replay.
    const SpawnByTurnRule& last = m_Rules.back();
    if (last.endTurn < 0 && m_SpawnedCount >= last.startTurn) m_SpawnedCount = last.repeatOnTurn;

    const auto found = std::find_if(m_Rules.begin(), m_Rules.end(), [this](const SpawnByTurnRule& rule) {
        return rule.startTurn <= m_SpawnedCount && m_SpawnedCount <= rule.endTurn;
    });
    if (found == m_Rules.end()) return;
    m_CurrentSpawnRule = size_t(found - m_Rules.begin());
    // This runs after every piece too, so pieces dealt in a rule's first turn do not count
    // towards its limits: counting starts with its second turn.
    const bool firstTurn = m_SpawnedCount == found->startTurn;
    for (BlockSpawnData& record : m_Records) {
        record.limitSpawnedCountOnARow = found->GetSpawnLimitById(record.id);
        if (firstTurn) record.spawnedCountOnARow = 0;
    }
}

int Dealer::BeginTray(Random& random) {
    NextTurn();
    UpdateCurrentSpawnRule();
    bool fitDue = false;
    const SpawnByTurnRule* rule = currentSpawnRule();
    if (rule && rule->spawnCountForFit > 0) {
        // 64-bit: a rule's start turn comes from outside and may be far from the counter.
        const int64_t sinceStart = int64_t(m_SpawnedCount) - rule->startTurn;
        fitDue = sinceStart % rule->spawnCountForFit == 0;
    }
    const int fitSlot = random.Range(0, TRAY_SLOT_COUNT);
    return fitDue ? fitSlot : -1;
}

void Dealer::BeginFirstTray() {
    NextTurn();
    UpdateCurrentSpawnRule();
}

DealtPiece Dealer::PickPiece(int slot, const BoardState* fitBoard, const ColourCounts& colours, int typeCount,
                             Random& random) {
    DealtPiece piece;
    piece.type = DrawBalancedColour(colours, typeCount, random);
    if (fitBoard) {
        const BestFitResult best = FindBestFit(*fitBoard);
        if (best.found)
            if (BlockSpawnData* record = GetSpawnDataById(best.shapeId)) {
                piece.record = record;
                piece.angle = best.angle;
                piece.bestFit = true;
                return piece;
            }
    }

    static const std::vector<int32_t> noIds;
    const SpawnByTurnRule* rule = currentSpawnRule();
    const std::vector<int32_t>& ids = rule ? rule->BlockIdsForSlot(slot) : noIds;
    auto drawId = [&] {
        return ids.empty() ? random.Range(FALLBACK_FIRST_ID, FALLBACK_LAST_ID + 1)
                           : ids[size_t(random.Range(0, int(ids.size())))];
    };
    BlockSpawnData* record = nullptr;
    for (int draw = 0; draw < TESTED_DRAWS && !record; ++draw) {
        BlockSpawnData* drawn = GetSpawnDataById(drawId());
        if (drawn && (drawn->limitSpawnedCountOnARow == -1 ||
                      drawn->spawnedCountOnARow < drawn->limitSpawnedCountOnARow))
            record = drawn;
    }
    if (!record) record = GetSpawnDataById(drawId());
    // The rule names shapes the catalogue lacks: any catalogue shape keeps the tray full.
    if (!record && !m_Records.empty()) record = &m_Records[size_t(random.Range(0, int(m_Records.size())))];
    if (!record) return piece;
    piece.record = record;
    piece.angle = record->GetRandomAngle(random);
    return piece;
}

void Dealer::RecordDeal(BlockSpawnData& record, BlockAngle angle) {
    record.lastSpawnAngle = angle;
    record.spawnedCountOnARow = SaturatingAdd(record.spawnedCountOnARow, 1);
    UpdateCurrentSpawnRule();
}

BestFitResult Dealer::FindBestFit(const BoardState& board) {
    // A caller may have edited the records since they were set.
    if (m_FitFootprints.size() != m_Records.size()) m_FitFootprints = BuildFitFootprints(m_Records);
    return Tolm::FindBestFit(board, m_Records, m_FitFootprints);
}

void Dealer::ReportRulesWithoutCatalogueShapes() {
    static constexpr const char* SLOT_NAMES[TRAY_SLOT_COUNT] = {"Left", "Mid", "Right"};
    for (const SpawnByTurnRule& rule : m_Rules) {
        for (int slot = 0; slot < TRAY_SLOT_COUNT; ++slot) {
            const std::vector<int32_t>& ids = rule.BlockIdsForSlot(slot);
            if (ids.empty() || std::any_of(ids.begin(), ids.end(),
                                           [this](int32_t id) { return GetSpawnDataById(id) != nullptr; }))
                continue;
            std::string list;
            for (int32_t id : ids) list += (list.empty() ? "" : ",") + std::to_string(id);
            Logger::LogError("Spawner: the rule of turns " + std::to_string(rule.startTurn) + " to " +
                             std::to_string(rule.endTurn) + " names no catalogue shape for its " +
                             SLOT_NAMES[slot] + " slot (" + list + "); it deals from the whole catalogue");
        }
    }
}

}  // namespace Tolm
