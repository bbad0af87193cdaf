// A built board with a spawner beside it: the shipped catalogue, three slots, the fixture's
// colours, and spawn rules and a fit list handed in through the remote configuration.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/BoardFixture.h"
#include "engine/Object.h"
#include "engine/Pool.h"
#include "pieces/Block.h"
#include "services/GlobalData.h"
#include "services/RemoteConfigure.h"
#include "supply/BlockSetting.h"
#include "supply/BlockSpawner.h"
#include "services/SpawnRules.h"

namespace Tolm::Testing {

using Ids = std::vector<int32_t>;

class SpawnerTest : public BoardTest {
protected:
    static constexpr std::array<Vector3, 3> SLOT_POSITIONS{{{-3.5f, 0, 0}, {0, 0, 0}, {3.5f, 0, 0}}};

    SpawnerTest() {
        GlobalData::ResetToDefaults();
        auto loaded = LoadBlockSettingResource();
        EXPECT_TRUE(loaded) << "the shipped catalogue did not load";
        if (loaded) catalogue = std::move(*loaded);
        MakeSpawner();
    }
    ~SpawnerTest() override { GlobalData::ResetToDefaults(); }

    // A fresh spawner as the scene assembly makes it; the fixture's fields point at it.
    void MakeSpawner() {
        spawnerObject = E().CreateObject("BlockSpawner");
        spawnerObject->SetLocalPosition({0, -7.2f, 0});
        blockContainer = E().CreateObject("Blocks", spawnerObject);
        std::vector<GameObject*> positions;
        for (size_t i = 0; i < SLOT_POSITIONS.size(); ++i) {
            positions.push_back(E().CreateObject("Slot " + std::to_string(i), spawnerObject));
            positions.back()->SetLocalPosition(SLOT_POSITIONS[i]);
        }
        spawner = spawnerObject->AddComponent<BlockSpawner>();
        spawner->Configure({blockContainer, positions, catalogue, board});
        spawner->SetPalette(
            {[this] { return colourCount; }, [this](GridElementType type) { return Data(type); }});
    }
    Vector2 SlotWorldPosition(int slot) const {
        return spawnerObject->TransformPoint(SLOT_POSITIONS[size_t(slot)]).xy();
    }

    static RemoteConfigure& Remote() { return *RemoteConfigure::Instance(); }

    // The fit list is read when the shape records are made, so it comes first.
    void Initialize(const Ids& canFit = {}) {
        Remote().canFitBlockIdArray = canFit;
        spawner->Initialize();
    }

    static SpawnByTurnRule Rule(int start, int end, Ids left, Ids mid, Ids right, int fitEvery = 0,
                                std::vector<SpawnCountLimitById> limits = {}, int repeat = 0) {
        SpawnByTurnRule rule;
        rule.startTurn = start;
        rule.endTurn = end;
        rule.leftBlockIds = std::move(left);
        rule.midBlockIds = std::move(mid);
        rule.rightBlockIds = std::move(right);
        rule.spawnCountForFit = fitEvery;
        rule.spawnCountLimitByIdArray = std::move(limits);
        rule.repeatOnTurn = repeat;
        return rule;
    }
    static SpawnByTurnRule Everywhere(int start, int end, const Ids& ids, int fitEvery = 0,
                                      std::vector<SpawnCountLimitById> limits = {}) {
        return Rule(start, end, ids, ids, ids, fitEvery, std::move(limits));
    }
    static void SetRules(std::vector<SpawnByTurnRule> rules) { Remote().spawnRules = std::move(rules); }

    // Shape ids of the three slots, -1 for an empty one.
    Ids TrayIds() const {
        Ids ids;
        for (int slot = 0; slot < 3; ++slot) {
            const Block* block = spawner->GetBlock(slot);
            ids.push_back(block ? block->numberId() : -1);
        }
        return ids;
    }
    // Returns the tray's pieces to the pool as placements would, keeping the turn counter.
    void EmptyTray() {
        for (int slot = 0; slot < 3; ++slot) {
            if (Block* block = spawner->GetBlock(slot)) {
                spawner->RemoveBlock(slot);
                E().pool().Despawn(&block->gameObject());
            }
        }
    }
    // Deals a piece for the slot and returns it to the pool at once; its shape id.
    int DealOne(int slot, bool shouldSpawnFit = false) {
        Block* block = spawner->SpawnRandomBlock(slot, shouldSpawnFit);
        if (!block) return -1;
        const int id = block->numberId();
        E().pool().Despawn(&block->gameObject());
        return id;
    }
    BlockSpawnData& Record(int id) {
        BlockSpawnData* record = spawner->GetSpawnDataById(id);
        EXPECT_NE(record, nullptr) << "no shape " << id;
        return *record;
    }

    NewBlockSetting catalogue;
    GameObject* spawnerObject = nullptr;
    GameObject* blockContainer = nullptr;
    BlockSpawner* spawner = nullptr;
};

}  // namespace Tolm::Testing
