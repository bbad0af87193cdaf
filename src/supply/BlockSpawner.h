// The tray of three pieces below the board; deals them by the spawn rule of the turn.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/Board.h"
#include "core/GridTypes.h"
#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/Pool.h"
#include "engine/Task.h"
#include "supply/BestFit.h"
#include "supply/BlockSetting.h"
#include "supply/Dealer.h"
#include "services/SpawnRules.h"
#include "base/BaseBehaviour.h"

namespace Tolm {

class Block;
class GameObject;
class GridElement;
class PlacementLoop;
struct TrayDocument;

class BlockSpawner final : public BaseBehaviour {
public:
    static constexpr int SLOT_COUNT = TRAY_SLOT_COUNT;

    // What an editor sets on the spawner.
    struct References {
        GameObject* blockContainer = nullptr;        // parent of every piece
        std::vector<GameObject*> spawningPositions;  // left, middle, right; same parent as the container
        NewBlockSetting newBlockSetting;             // the shape catalogue
        Board* board = nullptr;                      // the board of the same scene
    };
    void Configure(References references);
    // The active colour setting: the scene assembly hands in the game controller's, tests their own.
    void SetPalette(Board::Palette palette);
    // Handed to every piece it deals.
    void SetPlacementLoop(Handle<const PlacementLoop> loop) { m_PlacementLoop = std::move(loop); }

    int32_t spawnedCount() const { return m_Dealer.spawnedCount(); }
    void SetSpawnedCount(int32_t count) { m_Dealer.SetSpawnedCount(count); }
    const std::vector<GridElement*>& suggestedElements() const { return m_SuggestedElements; }
    const std::array<GameObject*, SLOT_COUNT>& spawningPositions() const { return m_SpawningPositions; }
    const NewBlockSetting& newBlockSetting() const { return m_NewBlockSetting; }
    std::vector<BlockSpawnData>& blockSpawnDatas() { return m_Dealer.records(); }
    // The rule in force, one of the remote configuration's; null until the first one applies.
    const SpawnByTurnRule* currentSpawnRule() const;

    // Its first step runs at once (empty tray, turn 0, shape records), so the caller may deal
    // right away; the callback follows one frame later.
    void Initialize(std::function<void()> onDone = {});
    // One record per catalogue shape; reads the fit list, so the spawn data is parsed first.
    void ConfigureSpawnDatas();
    BlockSpawnData* GetSpawnDataById(int id);

    Block* GetBlock(int index) const;
    // Empties the slot; the caller places the piece and returns it to the pool.
    void RemoveBlock(int index);
    bool AnyBlockLeft() const;

    // A full tray for the next turn. Deal only into an empty tray: a piece still in a slot
    // would be replaced without going back to the pool. `clearing`: filled cells a running
    // placement is about to clear, which the best-fit search takes as empty.
    void SpawnAllNewBlocks(std::span<GridElement* const> clearing = {});
    // The piece for one slot, not stored in the slot.
    Block* SpawnRandomBlock(int blockIndex, bool shouldSpawnFit);
    Block* SpawnBlockNew(const ObjectTemplate& pieceTemplate, int id, GridElementType type, BlockAngle angle);
    GridElementType GetRandomBlockType();

    // The pieces slide into their slots at tray size.
    void ShowBlocks();
    void Reset();
    void HandleLose();
    void HandleSeletedBlock();
    Vector2 GetTutorialBlockWorldPosition() const;
    // The world box of the tray's squares where they rest in their slots, whether or not they
    // have slid in yet; none for an empty tray.
    std::optional<Rect> RestingTrayBounds() const;

    void UpdateCurrentSpawnRule();

    bool FindBlockForBestMatching(int& bestFitBlockId, BlockAngle& bestFitBlockAngle, int& outCoordX,
                                  int& outCoordY, int& breakingLines);
    // Refreshes suggestedElements: the cells of the tray's best line-clearing placement when it
    // clears at least the stored number of lines; the game controller marks them.
    void CheckAndHighlightSuggestions();

    // Start-up and new games: the saved tray with its counters, or, when none is stored (or the
    // stored text is not a tray), the first tray of a game (turn 1, no best-fit piece). Not shown.
    void LoadSavedBlocks();
    // Fills the three slots from a tray document; a slot without an entry is dealt as usual.
    void LoadBlocksByJsonNode(const nlohmann::ordered_json& root);
    // Stores the tray document, or the empty text when the tray is empty.
    void SaveBlocks();
    // The slots' shape ids joined by ",", -1 for an empty slot: "5,-1,12".
    std::string GetBlockIdsInString() const;

protected:
    void ReleaseReferences() override;

private:
    Task DoInitialize(std::function<void()> onDone);
    Board* board() const;
    int BlockTypeCount() const;
    GridElementTypeData DataByType(GridElementType type) const;
    Block* Deal(BlockSpawnData& record, GridElementType type, BlockAngle angle);
    void PutInSlot(int index, Block* block);
    void LoadBlocks(const TrayDocument& document);
    void DealFirstTray();
    // The dealing rules, pointed at the roadmap the remote configuration holds now.
    Dealer& dealer();

    GameObject* m_BlockContainer = nullptr;  // child of the spawner's object, lives as long as it
    std::array<GameObject*, SLOT_COUNT> m_SpawningPositions{};
    NewBlockSetting m_NewBlockSetting;
    std::array<Handle<Block>, SLOT_COUNT> m_Blocks{};
    // The shape records, the turn counter and the rule in force (its position in the roadmap:
    // looked up, never copied, as it is asked for after every piece).
    Dealer m_Dealer;
    std::vector<GridElement*> m_SuggestedElements;
    Board* m_Board = nullptr;  // the board of the same scene
    Board::Palette m_Palette;
    Handle<const PlacementLoop> m_PlacementLoop;
    std::optional<BoardState> m_BoardToFit;  // while a tray is dealt ahead of a clear
};

}  // namespace Tolm
