#include "supply/BlockSpawner.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <string>

#include "core/GridElement.h"
#include "core/SavedGame.h"
#include "engine/Engine.h"
#include "engine/Logger.h"
#include "engine/Numbers.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "pieces/Block.h"
#include "services/Consts.h"
#include "services/PrefsUtils.h"
#include "services/RemoteConfigure.h"

namespace Tolm {

namespace {

// Draws of a slot that respect the shape limits; one more draw after them ignores the limits.
constexpr int TESTED_DRAWS = 100;
// A slot with no ids (or no rule yet) deals from these shapes.
constexpr int FALLBACK_FIRST_ID = 1;
constexpr int FALLBACK_LAST_ID = 9;
constexpr int DEFAULT_LINES_CONDITION_SUGGESTION = 3;
constexpr Vector3 TRAY_SCALE{0.5f, 0.5f, 1};
// Where each slot's piece slides in from, relative to its resting place.
constexpr std::array<Vector3, BlockSpawner::SLOT_COUNT> SLIDE_IN_OFFSETS{{{-3, 0, 0}, {0, -3, 0}, {3, 0, 0}}};

bool InSlotRange(int index) {
    return index >= 0 && index < BlockSpawner::SLOT_COUNT;
}

}  // namespace

void BlockSpawner::Configure(References references) {
    m_BlockContainer = references.blockContainer;
    m_SpawningPositions = {};
    const size_t given = std::min(references.spawningPositions.size(), m_SpawningPositions.size());
    for (size_t i = 0; i < given; ++i) m_SpawningPositions[i] = references.spawningPositions[i];
    if (std::count(m_SpawningPositions.begin(), m_SpawningPositions.end(), nullptr) > 0)
        Logger::LogError("Block Spawner: need 3 spawning positions");
    m_NewBlockSetting = std::move(references.newBlockSetting);
    m_Board = references.board;
}

void BlockSpawner::SetPalette(Board::Palette palette) {
    m_Palette = std::move(palette);
}

Board* BlockSpawner::board() const {
    assert(m_Board && "Block Spawner: the scene assembly hands in the board");
    return m_Board;
}

int BlockSpawner::BlockTypeCount() const {
    assert(m_Palette.blockTypeCount && "Block Spawner: the scene assembly hands in a palette before use");
    return m_Palette.blockTypeCount ? m_Palette.blockTypeCount() : 0;
}

GridElementTypeData BlockSpawner::DataByType(GridElementType type) const {
    assert(m_Palette.dataByType && "Block Spawner: the scene assembly hands in a palette before use");
    return m_Palette.dataByType ? m_Palette.dataByType(type) : GridElementTypeData{type, nullptr};
}

void BlockSpawner::Initialize(std::function<void()> onDone) {
    StartTask(DoInitialize(std::move(onDone)));
}

Task BlockSpawner::DoInitialize(std::function<void()> onDone) {
    m_Blocks = {};
    m_SpawnedCount = 0;
    m_SuggestedElements.reserve(MAX_BLOCK_SQUARES);
    ConfigureSpawnDatas();
    co_await NextFrame();
    if (onDone) onDone();
}

void BlockSpawner::ConfigureSpawnDatas() {
    const std::vector<int32_t>& canFit = RemoteConfigure::Instance()->canFitBlockIdArray;
    std::vector<BlockSpawnData> records;
    records.reserve(m_NewBlockSetting.blocks.size());
    for (const NewBlockData& block : m_NewBlockSetting.blocks) {
        const bool canUseForFit = std::find(canFit.begin(), canFit.end(), block.id) != canFit.end();
        records.push_back(BlockSpawnData::FromCatalogue(block, canUseForFit));
    }
    m_BlockSpawnDatas = std::move(records);
    m_FitFootprints = BuildFitFootprints(m_BlockSpawnDatas);
    ReportRulesWithoutCatalogueShapes();
}

void BlockSpawner::ReportRulesWithoutCatalogueShapes() {
    static constexpr const char* SLOT_NAMES[SLOT_COUNT] = {"Left", "Mid", "Right"};
    for (const SpawnByTurnRule& rule : RemoteConfigure::Instance()->spawnRules) {
        for (int slot = 0; slot < SLOT_COUNT; ++slot) {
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

BlockSpawnData* BlockSpawner::GetSpawnDataById(int id) {
    for (BlockSpawnData& record : m_BlockSpawnDatas)
        if (record.id == id) return &record;
    return nullptr;
}

Block* BlockSpawner::GetBlock(int index) const {
    return InSlotRange(index) ? m_Blocks[size_t(index)].get() : nullptr;
}

void BlockSpawner::RemoveBlock(int index) {
    if (InSlotRange(index)) m_Blocks[size_t(index)] = nullptr;
}

bool BlockSpawner::AnyBlockLeft() const {
    return std::any_of(m_Blocks.begin(), m_Blocks.end(),
                       [](const Handle<Block>& block) { return bool(block); });
}

void BlockSpawner::PutInSlot(int index, Block* block) {
    m_Blocks[size_t(index)] = block ? block->HandleAs<Block>() : Handle<Block>();
    if (!block) return;
    const GameObject* position = m_SpawningPositions[size_t(index)];
    block->SetAndApplyOriginalPosition(position ? position->localPosition() : Vector3::zero());
}

void BlockSpawner::SpawnAllNewBlocks(std::span<GridElement* const> clearing) {
    if (!clearing.empty())
        if (const Board* target = board()) {
            BoardState after = target->state();
            for (const GridElement* cell : clearing)
                if (cell) after.Clear(cell->coordinate.x, cell->coordinate.y);
            m_BoardToFit = after;
        }
    NextTurn();
    UpdateCurrentSpawnRule();
    bool fitDue = false;
    const SpawnByTurnRule* rule = currentSpawnRule();
    if (rule && rule->spawnCountForFit > 0) {
        // 64-bit: a rule's start turn comes from outside and may be far from the counter.
        const int64_t sinceStart = int64_t(m_SpawnedCount) - rule->startTurn;
        fitDue = sinceStart % rule->spawnCountForFit == 0;
    }
    const int fitSlot = engine().random().Range(0, SLOT_COUNT);
    for (int slot = 0; slot < SLOT_COUNT; ++slot)
        PutInSlot(slot, SpawnRandomBlock(slot, fitDue && slot == fitSlot));
    m_BoardToFit.reset();
    ShowBlocks();
}

Block* BlockSpawner::SpawnRandomBlock(int blockIndex, bool shouldSpawnFit) {
    const GridElementType type = GetRandomBlockType();
    if (shouldSpawnFit) {
        int id = -1, x = -1, y = -1, lines = 0;
        BlockAngle angle = BlockAngle::ANGLE_0;
        // The best-fit piece ignores the slot lists and the limits, but counts towards the limits.
        if (FindBlockForBestMatching(id, angle, x, y, lines))
            if (BlockSpawnData* record = GetSpawnDataById(id)) return Deal(*record, type, angle);
    }

    static const std::vector<int32_t> noIds;
    const SpawnByTurnRule* rule = currentSpawnRule();
    const std::vector<int32_t>& ids = rule ? rule->BlockIdsForSlot(blockIndex) : noIds;
    Random& random = engine().random();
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
    if (!record && !m_BlockSpawnDatas.empty())
        record = &m_BlockSpawnDatas[size_t(random.Range(0, int(m_BlockSpawnDatas.size())))];
    if (!record) {
        Logger::LogError("Spawner: the shape catalogue is empty; nothing to deal");
        return nullptr;
    }
    return Deal(*record, type, record->GetRandomAngle(random));
}

Block* BlockSpawner::Deal(BlockSpawnData& record, GridElementType type, BlockAngle angle) {
    Block* block = SpawnBlockNew(record.pieceTemplate, record.id, type, angle);
    record.lastSpawnAngle = angle;
    record.spawnedCountOnARow = SaturatingAdd(record.spawnedCountOnARow, 1);
    UpdateCurrentSpawnRule();
    return block;
}

Block* BlockSpawner::SpawnBlockNew(const ObjectTemplate& pieceTemplate, int id, GridElementType type,
                                   BlockAngle angle) {
    if (!pieceTemplate.build) {
        Logger::LogError("Spawner: shape " + std::to_string(id) + " has no piece template");
        return nullptr;
    }
    GameObject* object = engine().pool().Spawn(pieceTemplate, m_BlockContainer, Vector3::zero());
    object->SetLocalPosition(Vector3::zero());
    object->SetLocalScale(Vector3::zero());
    Block* block = object->GetComponent<Block>();
    assert(block && "a piece template carries a Block");
    block->SetPlacementLoop(m_PlacementLoop);
    block->Configure(angle);
    block->SetNumberId(id);
    block->ConfigureType(DataByType(type));
    if (Board* target = board())
        target->typeCountDictionary()[type] += int(block->relativeGridCoordinates().size());
    return block;
}

GridElementType BlockSpawner::GetRandomBlockType() {
    const int typeCount = BlockTypeCount();
    Random& random = engine().random();
    Board* target = board();
    auto countOf = [&](int type) -> float {
        if (!target) return 0;
        const auto& counts = target->typeCountDictionary();
        const auto found = counts.find(GridElementType(type));
        return found == counts.end() ? 0.0f : float(found->second);
    };

    float total = 0;
    for (int type = 1; type <= typeCount; ++type) total += countOf(type);
    if (total != 0) {
        // Colours dealt less than their fair share are favoured in proportion to the shortfall.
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

void BlockSpawner::ShowBlocks() {
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        Block* block = GetBlock(slot);
        if (!block) continue;
        block->VTransform()->SetLocalScale(TRAY_SCALE);
        block->ForceMoveBy(SLIDE_IN_OFFSETS[size_t(slot)]);
    }
}

void BlockSpawner::Reset() {
    // The shapes' counters stay: the first rule restarts them when its start turn comes round.
    m_SpawnedCount = 0;
    for (Handle<Block>& slot : m_Blocks) {
        if (Block* block = slot.get()) {
            block->Reset();
            engine().pool().Despawn(&block->gameObject());
        }
        slot = nullptr;
    }
    PrefsUtils::SetString(Consts::PREFS_BLOCK_SAVED_DATA, "");
}

void BlockSpawner::HandleLose() {
    PrefsUtils::SetString(Consts::PREFS_BLOCK_SAVED_DATA, "");
}

void BlockSpawner::HandleSeletedBlock() {
    for (GridElement* cell : m_SuggestedElements) cell->UnhighlightSuggestion();
    m_SuggestedElements.clear();
}

Vector2 BlockSpawner::GetTutorialBlockWorldPosition() const {
    int slot = 1;
    for (int i = 0; i < SLOT_COUNT; ++i) {
        if (GetBlock(i)) {
            slot = i;
            break;
        }
    }
    const GameObject* position = m_SpawningPositions[size_t(slot)];
    return position ? position->position().xy() : Vector2();
}

const SpawnByTurnRule* BlockSpawner::currentSpawnRule() const {
    const std::vector<SpawnByTurnRule>& rules = RemoteConfigure::Instance()->spawnRules;
    return m_CurrentSpawnRule && *m_CurrentSpawnRule < rules.size() ? &rules[*m_CurrentSpawnRule] : nullptr;
}

void BlockSpawner::NextTurn() {
    // A loop rule may send the turn back to any int, and a saved turn may be any int: the
    // counter stops at the largest one instead of overflowing.
    if (m_SpawnedCount < std::numeric_limits<int32_t>::max()) ++m_SpawnedCount;
}

void BlockSpawner::UpdateCurrentSpawnRule() {
    const std::vector<SpawnByTurnRule>& rules = RemoteConfigure::Instance()->spawnRules;
    if (rules.empty()) return;
    // The last rule, when its end is negative, only marks the loop: from its start turn on the
    // counter goes back to its repeat turn and the rules from there replay.
    const SpawnByTurnRule& last = rules.back();
    if (last.endTurn < 0 && m_SpawnedCount >= last.startTurn) m_SpawnedCount = last.repeatOnTurn;

    const auto found = std::find_if(rules.begin(), rules.end(), [this](const SpawnByTurnRule& rule) {
        return rule.startTurn <= m_SpawnedCount && m_SpawnedCount <= rule.endTurn;
    });
    if (found == rules.end()) return;
    m_CurrentSpawnRule = size_t(found - rules.begin());
    // This runs after every piece too, so pieces dealt in a rule's first turn do not count
    // towards its limits: counting starts with its second turn.
    const bool firstTurn = m_SpawnedCount == found->startTurn;
    for (BlockSpawnData& record : m_BlockSpawnDatas) {
        record.limitSpawnedCountOnARow = found->GetSpawnLimitById(record.id);
        if (firstTurn) record.spawnedCountOnARow = 0;
    }
}

bool BlockSpawner::FindBlockForBestMatching(int& bestFitBlockId, BlockAngle& bestFitBlockAngle,
                                            int& outCoordX, int& outCoordY, int& breakingLines) {
    bestFitBlockId = -1;
    bestFitBlockAngle = BlockAngle::ANGLE_0;
    outCoordX = outCoordY = -1;
    breakingLines = 0;
    const Board* target = board();
    if (!target || !target->isInitialized()) return false;
    if (m_FitFootprints.size() != m_BlockSpawnDatas.size())
        m_FitFootprints = BuildFitFootprints(m_BlockSpawnDatas);
    const BestFitResult best =
        FindBestFit(m_BoardToFit ? *m_BoardToFit : target->state(), m_BlockSpawnDatas, m_FitFootprints);
    if (!best.found) return false;
    bestFitBlockId = best.shapeId;
    bestFitBlockAngle = best.angle;
    outCoordX = best.x;
    outCoordY = best.y;
    breakingLines = best.lines;
    return true;
}

void BlockSpawner::CheckAndHighlightSuggestions() {
    for (GridElement* cell : m_SuggestedElements) cell->UnhighlightSuggestion();
    m_SuggestedElements.clear();
    const Board* target = board();
    if (!target || !target->isInitialized()) return;

    std::array<const std::vector<GridCoordinate>*, SLOT_COUNT> pieces{};
    for (int slot = 0; slot < SLOT_COUNT; ++slot)
        if (const Block* block = GetBlock(slot)) pieces[size_t(slot)] = &block->relativeGridCoordinates();
    const SuggestionResult best = FindSuggestion(target->state(), pieces);
    const int threshold = PrefsUtils::GetInt(Consts::PREFS_BREAKING_LINES_CONDITION_SUGGESTION);
    if (!best.found || best.lines < threshold) return;

    const Block* piece = GetBlock(best.slot);
    for (const GridCoordinate& offset : piece->relativeGridCoordinates()) {
        const int x = best.x + offset.x, y = best.y + offset.y;
        if (GridElement* cell = target->GetElement(x, y)) {
            m_SuggestedElements.push_back(cell);
            continue;
        }
        Logger::LogError("GetBlockWithFit: Out of range: Block " + std::to_string(piece->numberId()) +
                         " - Angle " + std::string(BlockAngleName(piece->blockAngle())) + " | CoordX " +
                         std::to_string(best.x) + " - CoordY " + std::to_string(best.y) + " | ChildCoordX " +
                         std::to_string(x) + " - ChildCoordY " + std::to_string(y));
    }
}

void BlockSpawner::DealFirstTray() {
    NextTurn();
    UpdateCurrentSpawnRule();
    for (int slot = 0; slot < SLOT_COUNT; ++slot) PutInSlot(slot, SpawnRandomBlock(slot, false));
}

void BlockSpawner::LoadSavedBlocks() {
    // The stored text is never cleared here: only a game over, a new game or the next save does.
    const std::string text = PrefsUtils::GetString(Consts::PREFS_BLOCK_SAVED_DATA);
    if (text.empty()) {
        DealFirstTray();
        return;
    }
    const std::optional<TrayDocument> document = ReadTrayDocument(text);
    if (!document) {
        Logger::LogError("Spawner: the saved tray is not a tray document; dealing the first tray");
        DealFirstTray();
        return;
    }
    m_SpawnedCount = document->spawnedCount;
    LoadBlocks(*document);
    UpdateCurrentSpawnRule();
    // Counters saved for another catalogue would land on the wrong shapes.
    if (document->allBlockSpawnedCount.size() == m_BlockSpawnDatas.size())
        for (size_t i = 0; i < m_BlockSpawnDatas.size(); ++i)
            m_BlockSpawnDatas[i].spawnedCountOnARow = document->allBlockSpawnedCount[i];
    if (document->lastSpawnedAngles.size() == m_BlockSpawnDatas.size())
        for (size_t i = 0; i < m_BlockSpawnDatas.size(); ++i)
            m_BlockSpawnDatas[i].lastSpawnAngle = BlockAngle(document->lastSpawnedAngles[i]);
}

void BlockSpawner::LoadBlocksByJsonNode(const nlohmann::ordered_json& root) {
    LoadBlocks(TrayDocumentFromJson(root));
}

void BlockSpawner::LoadBlocks(const TrayDocument& document) {
    int created = 0;
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        if (Block* block = GetBlock(slot)) {
            block->Reset();
            engine().pool().Despawn(&block->gameObject());
        }
        m_Blocks[size_t(slot)] = nullptr;
        if (size_t(slot) >= document.blocks.size()) {
            PutInSlot(slot, SpawnRandomBlock(slot, false));
            continue;
        }
        const TraySlotEntry& entry = document.blocks[size_t(slot)];
        // An all-empty tray still gets a piece in its last slot: the player is never left with none.
        if (!entry.HasPiece() && (created > 0 || slot != SLOT_COUNT - 1)) continue;
        ++created;
        const NewBlockData* shape = m_NewBlockSetting.GetBlockById(entry.numberId);
        if (!shape || !shape->pieceTemplate.build) {
            Logger::LogError("Spawner: no piece template for saved shape " + std::to_string(entry.numberId));
            continue;
        }
        GameObject* object = engine().pool().Spawn(shape->pieceTemplate, m_BlockContainer, Vector3::zero());
        object->SetLocalPosition(Vector3::zero());
        object->SetLocalScale(Vector3::zero());
        Block* block = object->GetComponent<Block>();
        assert(block && "a piece template carries a Block");
        block->SetPlacementLoop(m_PlacementLoop);
        block->Configure(BlockAngle(entry.blockAngle));
        block->ConfigureType(DataByType(GridElementType(entry.type)));
        block->SetId(entry.id);
        // The shape actually used: an unknown or empty id fell back to the first shape, and the
        // piece must be saved and reported as what it is.
        block->SetNumberId(shape->id);
        PutInSlot(slot, block);
    }
}

void BlockSpawner::SaveBlocks() {
    TrayDocument document;
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        TraySlotEntry entry;
        if (const Block* block = GetBlock(slot))
            entry = {block->id(), block->numberId(), int(block->blockAngle()), int(block->typeData().type)};
        document.blocks.push_back(entry);
    }
    document.spawnedCount = m_SpawnedCount;
    for (const BlockSpawnData& record : m_BlockSpawnDatas) {
        document.allBlockSpawnedCount.push_back(record.spawnedCountOnARow);
        document.lastSpawnedAngles.push_back(int(record.lastSpawnAngle));
    }
    // An empty tray is stored as no tray, so the next start deals turn 1.
    PrefsUtils::SetString(Consts::PREFS_BLOCK_SAVED_DATA, AnyBlockLeft() ? WriteTrayDocument(document) : "");
}

std::string BlockSpawner::GetBlockIdsInString() const {
    std::string ids;
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        if (slot > 0) ids += ',';
        const Block* block = GetBlock(slot);
        ids += std::to_string(block ? block->numberId() : -1);
    }
    return ids;
}

void BlockSpawner::ReleaseReferences() {
    BaseBehaviour::ReleaseReferences();
    ReleaseFields(m_BlockContainer, m_SpawningPositions, m_NewBlockSetting, m_Blocks, m_BlockSpawnDatas,
                  m_CurrentSpawnRule, m_SuggestedElements, m_FitFootprints, m_Board, m_Palette,
                  m_PlacementLoop, m_BoardToFit, m_SpawnedCount);
}

}  // namespace Tolm
