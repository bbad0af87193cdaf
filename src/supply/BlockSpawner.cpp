/*
 * Deals, shows, saves and restores the pieces in the tray slots. For a new tray the dealer names
 * the slot that should get a fitting piece; each slot then goes through SpawnRandomBlock, Deal and
 * SpawnBlockNew, PutInSlot stores the result, and ShowBlocks scales the pieces up and slides them
 * in. The dealer draws on the board's cells and colour counts, and SpawnBlockNew adds to those
 * counts, so one deal influences the next. LoadSavedBlocks rebuilds the tray and the dealer's
 * counters from the text that SaveBlocks wrote. Configure and SetPalette must come before any
 * dealing, and Initialize gives the dealer its records.
 */
#include "supply/BlockSpawner.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <string>

#include "core/GridElement.h"
#include "core/SavedGame.h"
#include "engine/Engine.h"
#include "engine/FrameCode.h"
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

// Shared by ShowBlocks, which applies it, and RestingTrayBounds, which calculates with it, so the
// bounds follow a change made here.
constexpr Vector3 TRAY_SCALE{0.5f, 0.5f, 1};
// Where each slot's piece slides in from, relative to its resting place.
constexpr std::array<Vector3, BlockSpawner::SLOT_COUNT> SLIDE_IN_OFFSETS{{{-3, 0, 0}, {0, -3, 0}, {3, 0, 0}}};

bool InSlotRange(int index) {
    return index >= 0 && index < BlockSpawner::SLOT_COUNT;
}

}  // namespace

void BlockSpawner::Configure(References references) {
    m_BlockContainer = references.blockContainer;
    // Cleared first, so a list that is too short leaves null positions. The count below then
    // reports missing and null positions alike, and PutInSlot uses the zero position for them.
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

// The assert is gone in builds with NDEBUG and null is returned there, which is why callers still
// test the result.
Board* BlockSpawner::board() const {
    assert(m_Board && "Block Spawner: the scene assembly hands in the board");
    return m_Board;
}

int BlockSpawner::BlockTypeCount() const {
    assert(m_Palette.blockTypeCount && "Block Spawner: the scene assembly hands in a palette before use");
    return m_Palette.blockTypeCount ? m_Palette.blockTypeCount() : 0;
}

// Without a palette, in builds without asserts, the result still carries the requested type, so a
// piece keeps its colour type.
GridElementTypeData BlockSpawner::DataByType(GridElementType type) const {
    assert(m_Palette.dataByType && "Block Spawner: the scene assembly hands in a palette before use");
    return m_Palette.dataByType ? m_Palette.dataByType(type) : GridElementTypeData{type, nullptr};
}

void BlockSpawner::Initialize(std::function<void()> onDone) {
    StartTask(DoInitialize(std::move(onDone)));
}

// onDone is taken by value so that the coroutine owns it across the wait for the next frame; a
// reference could dangle by then.
Task BlockSpawner::DoInitialize(std::function<void()> onDone) {
    // Only forgets the handles. Pieces still in the tray are not despawned here, as they are in
    // Reset.
    m_Blocks = {};
    m_Dealer.SetSpawnedCount(0);
    // A suggestion covers one piece, so this capacity is enough to fill the list without
    // reallocating.
    m_SuggestedElements.reserve(MAX_BLOCK_SQUARES);
    ConfigureSpawnDatas();
    co_await NextFrame();
    if (onDone) onDone();
}

void BlockSpawner::ConfigureSpawnDatas() {
    dealer().SetRecords(
        BuildSpawnRecords(m_NewBlockSetting, RemoteConfigure::Instance()->canFitBlockIdArray));
    dealer().ReportRulesWithoutCatalogueShapes();
}

// Hands over the configured rules on each access, so a changed rule list reaches the dealer before
// its next decision. Code that only reads or restores counters uses m_Dealer directly.
Dealer& BlockSpawner::dealer() {
    m_Dealer.SetRules(RemoteConfigure::Instance()->spawnRules);
    return m_Dealer;
}

BlockSpawnData* BlockSpawner::GetSpawnDataById(int id) {
    return m_Dealer.GetSpawnDataById(id);
}

// An index out of range gives null just like an empty slot, so callers need a single test.
TOLM_FRAME_CODE Block* BlockSpawner::GetBlock(int index) const {
    return InSlotRange(index) ? m_Blocks[size_t(index)].get() : nullptr;
}

// Empties the slot without resetting or despawning the piece, which remains the caller's concern.
void BlockSpawner::RemoveBlock(int index) {
    if (InSlotRange(index)) m_Blocks[size_t(index)] = nullptr;
}

bool BlockSpawner::AnyBlockLeft() const {
    return std::any_of(m_Blocks.begin(), m_Blocks.end(),
                       [](const Handle<Block>& block) { return bool(block); });
}

// Does not check the index and does not despawn a piece already in the slot; callers loop over
// valid slots and clear old pieces themselves where needed. A null block empties the slot.
void BlockSpawner::PutInSlot(int index, Block* block) {
    m_Blocks[size_t(index)] = block ? block->HandleAs<Block>() : Handle<Block>();
    if (!block) return;
    const GameObject* position = m_SpawningPositions[size_t(index)];
    block->SetAndApplyOriginalPosition(position ? position->localPosition() : Vector3::zero());
}

void BlockSpawner::SpawnAllNewBlocks(std::span<GridElement* const> clearing) {
    if (!clearing.empty())
        if (const Board* target = board()) {
            // The cells being cleared still count as filled in the board's state. They are removed
            // from a copy, so the fitting piece is chosen for the board as it will be after the
            // clear, while the board itself stays untouched.
            BoardState after = target->state();
            for (const GridElement* cell : clearing)
                if (cell) after.Clear(cell->coordinate.x, cell->coordinate.y);
            m_BoardToFit = after;
        }
    // Must come before the picks, as it starts the tray and names the slot to fit. A result that
    // equals no slot index means no piece is dealt to fit.
    const int fitSlot = dealer().BeginTray(engine().random());
    for (int slot = 0; slot < SLOT_COUNT; ++slot) PutInSlot(slot, SpawnRandomBlock(slot, slot == fitSlot));
    // The copy holds for this tray only; left in place, later searches would use an outdated
    // board.
    m_BoardToFit.reset();
    ShowBlocks();
}

Block* BlockSpawner::SpawnRandomBlock(int blockIndex, bool shouldSpawnFit) {
    Board* target = board();
    // Stays null for an ordinary deal and when the board is missing or not initialized; PickPiece
    // then gets no board to fit.
    const BoardState* fitBoard = nullptr;
    if (shouldSpawnFit && target && target->isInitialized())
        fitBoard = m_BoardToFit ? &*m_BoardToFit : &target->state();
    static const ColourCounts noColours;
    const DealtPiece piece =
        dealer().PickPiece(blockIndex, fitBoard, target ? target->typeCountDictionary() : noColours,
                           BlockTypeCount(), engine().random());
    if (!piece.record) {
        Logger::LogError("Spawner: the shape catalogue is empty; nothing to deal");
        return nullptr;
    }
    return Deal(*piece.record, piece.type, piece.angle);
}

// The deal is recorded after spawning and before the next slot is picked, so the dealer knows this
// shape and angle when it chooses again.
Block* BlockSpawner::Deal(BlockSpawnData& record, GridElementType type, BlockAngle angle) {
    Block* block = SpawnBlockNew(record.pieceTemplate, record.id, type, angle);
    dealer().RecordDeal(record, angle);
    return block;
}

Block* BlockSpawner::SpawnBlockNew(const ObjectTemplate& pieceTemplate, int id, GridElementType type,
                                   BlockAngle angle) {
    if (!pieceTemplate.build) {
        Logger::LogError("Spawner: shape " + std::to_string(id) + " has no piece template");
        return nullptr;
    }
    GameObject* object = engine().pool().Spawn(pieceTemplate, m_BlockContainer, Vector3::zero());
    // A pooled object may carry the transform of its last use, so position and scale are set
    // afresh. Zero scale keeps the piece out of sight until ShowBlocks.
    object->SetLocalPosition(Vector3::zero());
    object->SetLocalScale(Vector3::zero());
    Block* block = object->GetComponent<Block>();
    assert(block && "a piece template carries a Block");
    block->SetPlacementLoop(m_PlacementLoop);
    // Must precede the count below, which reads the piece's relative coordinates.
    block->Configure(angle);
    block->SetNumberId(id);
    block->ConfigureType(DataByType(type));
    // Squares count towards their colour as soon as the piece is dealt, not when it is placed: a
    // piece of four squares adds 4. The colour choice for the next slot already sees this.
    if (Board* target = board())
        target->typeCountDictionary()[type] += int(block->relativeGridCoordinates().size());
    return block;
}

GridElementType BlockSpawner::GetRandomBlockType() {
    const int typeCount = BlockTypeCount();
    static const ColourCounts noColours;
    Board* target = board();
    return DrawBalancedColour(target ? target->typeCountDictionary() : noColours, typeCount,
                              engine().random());
}

// Of the ways to fill the tray, only SpawnAllNewBlocks calls this itself. After DealFirstTray or
// LoadBlocks the pieces still have the zero scale they were spawned with.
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
    m_Dealer.SetSpawnedCount(0);
    for (Handle<Block>& slot : m_Blocks) {
        if (Block* block = slot.get()) {
            // Reset comes before Despawn, so the piece goes back to the pool without the state of
            // this game.
            block->Reset();
            engine().pool().Despawn(&block->gameObject());
        }
        slot = nullptr;
    }
    PrefsUtils::SetString(Consts::PREFS_BLOCK_SAVED_DATA, "");
}

// Drops only the saved text; the pieces stay in their slots. With no text stored, LoadSavedBlocks
// deals a first tray.
void BlockSpawner::HandleLose() {
    PrefsUtils::SetString(Consts::PREFS_BLOCK_SAVED_DATA, "");
}

void BlockSpawner::HandleSeletedBlock() {
    for (GridElement* cell : m_SuggestedElements) cell->UnhighlightSuggestion();
    m_SuggestedElements.clear();
}

// Picks the first filled slot, or slot 1 when the tray is empty. The result is the slot's own
// position, not the piece's, so a piece on the move does not affect it.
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

// Works from each piece's original position and not its current one, so a piece that is sliding in
// or being dragged counts where it will rest.
std::optional<Rect> BlockSpawner::RestingTrayBounds() const {
    const Vector3 containerScale = m_BlockContainer ? m_BlockContainer->lossyScale() : Vector3::one();
    const Vector2 scale{containerScale.x * TRAY_SCALE.x, containerScale.y * TRAY_SCALE.y};
    constexpr float FAR = std::numeric_limits<float>::infinity();
    // Starts inside out, so the first square replaces all four limits.
    Vector2 lo{FAR, FAR}, hi{-FAR, -FAR};
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        const Block* block = GetBlock(slot);
        if (!block) continue;
        const Vector3 rest = block->originalPosition();
        for (const GameObject* square : block->elements()) {
            const Vector3 at = square->localPosition();
            // Half a square is added on each side of its centre, then scaled. With a container
            // scale of 1, a square at local x = 0 reaches from rest.x - BLOCK_SIZE / 4 to rest.x +
            // BLOCK_SIZE / 4.
            lo = {std::min(lo.x, rest.x + scale.x * (at.x - BLOCK_SIZE / 2)),
                  std::min(lo.y, rest.y + scale.y * (at.y - BLOCK_SIZE / 2))};
            hi = {std::max(hi.x, rest.x + scale.x * (at.x + BLOCK_SIZE / 2)),
                  std::max(hi.y, rest.y + scale.y * (at.y + BLOCK_SIZE / 2))};
        }
    }
    // With no squares, lo is still plus infinity and hi minus infinity, and the comparison fails.
    if (!(lo.x <= hi.x)) return std::nullopt;
    // Here x and y are the lower corner, unlike BlockUtils::CalculateRect, which returns the
    // centre.
    return Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

const SpawnByTurnRule* BlockSpawner::currentSpawnRule() const {
    const std::vector<SpawnByTurnRule>& rules = RemoteConfigure::Instance()->spawnRules;
    const std::optional<size_t> index = m_Dealer.currentSpawnRuleIndex();
    // The dealer's index may date from a longer rule list, so it is checked against the present
    // one. The pointer goes into that list and must not be kept beyond a change of it.
    return index && *index < rules.size() ? &rules[*index] : nullptr;
}

void BlockSpawner::UpdateCurrentSpawnRule() {
    dealer().UpdateCurrentSpawnRule();
}

bool BlockSpawner::FindBlockForBestMatching(int& bestFitBlockId, BlockAngle& bestFitBlockAngle,
                                            int& outCoordX, int& outCoordY, int& breakingLines) {
    // The outputs get their "nothing found" values first, so every early return leaves them
    // defined.
    bestFitBlockId = -1;
    bestFitBlockAngle = BlockAngle::ANGLE_0;
    outCoordX = outCoordY = -1;
    breakingLines = 0;
    const Board* target = board();
    if (!target || !target->isInitialized()) return false;
    // While a tray is being dealt after a clear, the copy without the cleared cells takes the
    // place of the live board.
    const BestFitResult best = dealer().FindBestFit(m_BoardToFit ? *m_BoardToFit : target->state());
    if (!best.found) return false;
    bestFitBlockId = best.shapeId;
    bestFitBlockAngle = best.angle;
    outCoordX = best.x;
    outCoordY = best.y;
    breakingLines = best.lines;
    return true;
}

void BlockSpawner::CheckAndHighlightSuggestions() {
    // Done before the early returns below, so an old suggestion does not linger when there is no
    // new one.
    for (GridElement* cell : m_SuggestedElements) cell->UnhighlightSuggestion();
    m_SuggestedElements.clear();
    const Board* target = board();
    if (!target || !target->isInitialized()) return;

    std::array<const std::vector<GridCoordinate>*, SLOT_COUNT> pieces{};
    for (int slot = 0; slot < SLOT_COUNT; ++slot)
        if (const Block* block = GetBlock(slot)) pieces[size_t(slot)] = &block->relativeGridCoordinates();
    const SuggestionResult best = FindSuggestion(target->state(), pieces);
    const int threshold = PrefsUtils::GetInt(Consts::PREFS_BREAKING_LINES_CONDITION_SUGGESTION);
    // With a threshold of 2, a best placement that clears one line gives no suggestion.
    if (!best.found || best.lines < threshold) return;

    // Not tested for null, because the search skips empty slots and so best.slot names one that
    // holds a piece.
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

// No slot asks for a fitting piece here, and the turn starts through BeginFirstTray instead of
// BeginTray.
void BlockSpawner::DealFirstTray() {
    dealer().BeginFirstTray();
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
    // Set before LoadBlocks, which may deal pieces for slots the document lacks, and before the
    // rule is chosen for this turn.
    m_Dealer.SetSpawnedCount(document->spawnedCount);
    LoadBlocks(*document);
    UpdateCurrentSpawnRule();
    // Counters saved for another catalogue would land on the wrong shapes.
    std::vector<BlockSpawnData>& records = m_Dealer.records();
    // Written last, because dealing in LoadBlocks and starting a rule can both change the
    // counters, and the saved values must win.
    if (document->allBlockSpawnedCount.size() == records.size())
        for (size_t i = 0; i < records.size(); ++i)
            records[i].spawnedCountOnARow = document->allBlockSpawnedCount[i];
    // Brings back the angles to avoid, so a shape with differentAngleEachTurn does not simply
    // repeat its angle after a restart.
    if (document->lastSpawnedAngles.size() == records.size())
        for (size_t i = 0; i < records.size(); ++i)
            records[i].lastSpawnAngle = BlockAngle(document->lastSpawnedAngles[i]);
}

// Restores the slots only; the turn count and the shapes' counters in the document are not
// applied.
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
        // A slot the document does not list gets a random piece, whereas a listed but empty entry
        // normally leaves its slot empty.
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
        // The same preparation as in SpawnBlockNew, but nothing is added to the board's colour
        // counts and no deal is recorded, since this piece was dealt before the save.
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
        // Empty slots are stored too, because an entry's place in the list is its slot number.
        document.blocks.push_back(entry);
    }
    document.spawnedCount = m_Dealer.spawnedCount();
    // Both lists follow the order of the records and carry no ids, so LoadSavedBlocks accepts them
    // only when their length matches.
    for (const BlockSpawnData& record : m_Dealer.records()) {
        document.allBlockSpawnedCount.push_back(record.spawnedCountOnARow);
        document.lastSpawnedAngles.push_back(int(record.lastSpawnAngle));
    }
    // An empty tray is stored as no tray, so the next start deals turn 1.
    PrefsUtils::SetString(Consts::PREFS_BLOCK_SAVED_DATA, AnyBlockLeft() ? WriteTrayDocument(document) : "");
}

// Gives one number per slot, -1 for an empty one: shapes 4 and 12 around an empty middle slot give
// "4,-1,12".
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
    // The dealer is listed as a whole; its turn counter is a number, which a release keeps.
    const int32_t turn = m_Dealer.spawnedCount();
    ReleaseFields(m_BlockContainer, m_SpawningPositions, m_NewBlockSetting, m_Blocks, m_Dealer,
                  m_SuggestedElements, m_Board, m_Palette, m_PlacementLoop, m_BoardToFit);
    // Releasing the dealer loses its turn count, so the value read beforehand is put back
    // afterwards.
    m_Dealer.SetSpawnedCount(turn);
}

}  // namespace Tolm
