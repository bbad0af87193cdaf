/*
 * Turns the running game's state into one JSON object, and that into text. BuildStateDump finds
 * the manager once, takes the score, spawner and board from it, and passes the last two to helpers
 * that build the arrays. The code only reads the game, and a missing manager or part gives default
 * values instead of a failure.
 */
#include "app/StateDump.h"

#include "core/Board.h"
#include "core/GridElement.h"
#include "core/ScoreController.h"
#include "engine/Engine.h"
#include "engine/Json.h"
#include "flow/GameManager.h"
#include "pieces/Block.h"
#include "supply/BlockSpawner.h"

namespace Tolm {

namespace {

using Json = nlohmann::ordered_json;

// The filled cells in the saved board's order: column outer, row inner.
Json GridEntries(const Board* board) {
    Json grid = Json::array();
    // An absent or uninitialized board gives an empty array, not null, so readers can loop over
    // the field without a check.
    if (!board || !board->isInitialized()) return grid;
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int y = 0; y < GRID_SIZE; ++y) {
            const GridElement* cell = board->GetElement(x, y);
            // A cell without type data counts as empty and is left out.
            if (!cell || !cell->typeData) continue;
            grid.push_back({{"coordX", x}, {"coordY", y}, {"type", int(cell->typeData->type)}});
        }
    return grid;
}

Json TrayEntries(const BlockSpawner* spawner) {
    Json tray = Json::array();
    for (int slot = 0; slot < BlockSpawner::SLOT_COUNT; ++slot) {
        const Block* piece = spawner ? spawner->GetBlock(slot) : nullptr;
        if (!piece) {
            // An empty slot is written as null, not skipped, so an entry's index stays its slot:
            // with slot 0 empty, the piece in slot 1 is still entry 1.
            tray.push_back(nullptr);
            continue;
        }
        Json relative = Json::array();
        for (const GridCoordinate& offset : piece->relativeGridCoordinates())
            relative.push_back(Json::array({offset.x, offset.y}));
        tray.push_back({{"numberId", piece->numberId()},
                        {"blockAngle", int(piece->blockAngle())},
                        {"type", int(piece->typeData().type)},
                        {"canMove", piece->canMove()},
                        {"relative", std::move(relative)}});
    }
    return tray;
}

// The empty cells drawing the suggestion mark, in board order; the board keeps them.
Json SuggestedEntries(const Board* board) {
    Json suggested = Json::array();
    if (!board || !board->isInitialized()) return suggested;
    const CellBits marked = board->suggestedCells();
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int y = 0; y < GRID_SIZE; ++y)
            if (marked & Cells::Bit(x, y)) suggested.push_back({{"coordX", x}, {"coordY", y}});
    return suggested;
}

}  // namespace

nlohmann::ordered_json BuildStateDump(Engine& engine) {
    // The existence check comes first because Instance() is no plain read: with nothing registered
    // it searches the scenes, and may then create the object or assert.
    const GameManager* game = GameManager::s_InstanceExists() ? GameManager::Instance() : nullptr;
    const ScoreController* score = game ? game->score() : nullptr;
    const BlockSpawner* spawner = game ? game->spawner() : nullptr;
    const Board* board = game ? game->board() : nullptr;
    // Before the game scene exists every field still appears, with its starting value.
    Json state = Json::object();
    // The JSON type keeps insertion order, so the order of these assignments is the order of the
    // fields in the output.
    state["frame"] = engine.clock().frameCount;
    state["state"] = GameStateName(game ? game->state() : GameState::StartUp);
    state["score"] = score ? score->currentScore() : 0;
    state["highScore"] = score ? score->highScore() : 0;
    state["gotHighScore"] = score ? score->gotHighScore() : false;
    state["spawnedCount"] = spawner ? spawner->spawnedCount() : 0;
    state["placedBlockCount"] = game ? game->placedBlockCount() : 0;
    state["tutorial"] = game ? game->isOnTutorialMode() : false;
    state["grid"] = GridEntries(board);
    state["tray"] = TrayEntries(spawner);
    state["suggested"] = SuggestedEntries(board);
    return state;
}

std::string StateDumpText(Engine& engine) {
    return DumpJson(BuildStateDump(engine)) + "\n";
}

}  // namespace Tolm
