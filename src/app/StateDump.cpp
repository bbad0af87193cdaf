#include "app/StateDump.h"

#include "engine/Engine.h"
#include "engine/Json.h"
#include "core/Board.h"
#include "core/GridElement.h"
#include "core/ScoreController.h"
#include "flow/GameManager.h"

namespace Tolm {

namespace {

void AddClock(nlohmann::ordered_json& state, Engine& engine) {
    state["frame"] = engine.clock().frameCount;
}

const char* StateName(GameState state) {
    switch (state) {
        case GameState::StartUp:
            return "StartUp";
        case GameState::Playing:
            return "Playing";
        case GameState::Replaying:
            return "Replaying";
        case GameState::Lose:
            return "Lose";
    }
    return "StartUp";
}

// The filled cells in the saved board's order: column outer, row inner.
nlohmann::ordered_json GridEntries(const Board& board) {
    nlohmann::ordered_json grid = nlohmann::ordered_json::array();
    if (!board.isInitialized()) return grid;
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int y = 0; y < GRID_SIZE; ++y) {
            const GridElement* cell = board.GetElement(x, y);
            if (!cell || !cell->typeData) continue;
            grid.push_back({{"coordX", x}, {"coordY", y}, {"type", int(cell->typeData->type)}});
        }
    return grid;
}

void AddGame(nlohmann::ordered_json& state) {
    if (!GameManager::s_InstanceExists()) return;
    const GameManager& game = *GameManager::Instance();
    state["state"] = StateName(game.state());
    if (const ScoreController* score = game.score()) {
        state["score"] = score->currentScore();
        state["highScore"] = score->highScore();
        state["gotHighScore"] = score->gotHighScore();
    }
    state["placedBlockCount"] = game.placedBlockCount();
    state["tutorial"] = game.isOnTutorialMode();
    if (const Board* board = game.board()) state["grid"] = GridEntries(*board);
}

}  // namespace

nlohmann::ordered_json BuildStateDump(Engine& engine) {
    nlohmann::ordered_json state = nlohmann::ordered_json::object();
    AddClock(state, engine);
    AddGame(state);
    return state;
}

std::string StateDumpText(Engine& engine) {
    return DumpJson(BuildStateDump(engine)) + "\n";
}

}  // namespace Tolm
