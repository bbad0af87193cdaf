// Whole games without a scene: the game's dealing (the same dealer the tray uses, with the same
// random order) and board rules, a bot choosing every placement, and the tallies the summary
// reports. One game needs nothing but its inputs and a seed, so games run on any thread.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/BoardState.h"
#include "services/SpawnRules.h"
#include "sim/Bot.h"
#include "supply/BlockSetting.h"

namespace Tolm::Sim {

// Everything a game is dealt from, read once and shared read-only by every game.
struct SpawnInputs {
    NewBlockSetting catalogue;
    std::vector<BlockGroup> groups;
    SpawnRoadmap roadmap;
    std::vector<int32_t> fitIds;  // the shapes the best-fit search may use
    int colourCount = 0;
    std::string description;  // where the inputs came from, for the summary's head
};

// The shape records and their footprints at every available angle, built once per run.
class SimSetup {
public:
    explicit SimSetup(SpawnInputs inputs);
    const SpawnInputs& inputs() const { return m_Inputs; }
    const std::vector<SpawnByTurnRule>& rules() const { return m_Inputs.roadmap.rules; }
    const std::vector<BlockSpawnData>& records() const { return m_Records; }
    // The footprint of records()[record] at `angle`; null for an angle it does not have.
    const Footprint* FootprintOf(size_t record, BlockAngle angle) const;
    // The squares of records()[record] at `angle`, first the anchor (0, 0).
    const std::vector<GridCoordinate>& SquaresOf(size_t record, BlockAngle angle) const;

private:
    SpawnInputs m_Inputs;
    std::vector<BlockSpawnData> m_Records;
    std::vector<std::vector<Footprint>> m_Footprints;  // by record, then by available angle
};

// Per roadmap rule, summed over games.
struct RuleTally {
    int64_t trays = 0;
    int64_t bestFitTrays = 0;
    int64_t passes = 0;  // times the rule came into force
    int64_t losses = 0;
    std::vector<int64_t> dealt;           // by record
    std::vector<int64_t> countedPerPass;  // by record: the highest limit count of each pass, summed
    std::vector<int64_t> passesAtLimit;   // by record: passes whose count reached the limit
    std::vector<int64_t> passesOverLimit;
};

struct Tally {
    std::vector<RuleTally> rules;
    int64_t lossesWithoutRule = 0;
    void Reset(size_t ruleCount, size_t recordCount);
    void Merge(const Tally& other);
};

struct GameResult {
    uint64_t seed = 0;
    int32_t score = 0;
    int32_t trays = 0;  // trays dealt, the first included: the game's length in turns
    int32_t pieces = 0;
    int32_t lines = 0;
    int32_t bestFitTrays = 0;
    int32_t lossRule = -1;  // the rule in force when no piece fitted; -1 for none
    bool capped = false;    // stopped at the tray cap instead of being lost
};

// One tray as dealt, for the script of a game.
struct DealtTray {
    int32_t turn = 0;
    int32_t scoreBefore = 0;
    struct Piece {
        int32_t id = 0;
        int angle = 0;  // degrees
        int type = 0;
    };
    std::array<Piece, TRAY_SLOT_COUNT> pieces{};
};

struct GameLog {
    std::vector<DealtTray> trays;
    // Per tray, the drops in order: slot and the cell of the piece's first square.
    std::vector<std::vector<BotMove>> drops;
};

inline constexpr int32_t DEFAULT_MAX_TRAYS = 100000;

GameResult PlayGame(const SimSetup& setup, BotKind bot, uint64_t seed, int32_t maxTrays, Tally& tally,
                    GameLog* log = nullptr);

// The game as a headless script: `drop SLOT COL ROW` lines with the waits the placements need,
// each tray announced by a comment ("# tray 3 turn 3 score 57: 5/90/2 12/0/4 7/270/1", shape id,
// angle and colour per slot), ending with the awaited loss.
std::string GameScript(const GameLog& log, const GameResult& result, BotKind bot);

}  // namespace Tolm::Sim
