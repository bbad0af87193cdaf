// A game booted headless over its own temporary data folder, as `tolm --headless` runs it, with
// helpers that set up a board and a tray the way a saved game would.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/HeadlessDriver.h"
#include "app/HeadlessGame.h"
#include "core/Board.h"
#include "core/GridElement.h"
#include "engine/Engine.h"
#include "flow/GameManager.h"
#include "services/Consts.h"
#include "services/PrefsUtils.h"
#include "supply/BlockSetting.h"
#include "supply/BlockSpawner.h"
#include "support/BoardPicture.h"

namespace Tolm::Bench {

class BenchGame {
public:
    explicit BenchGame(uint64_t seed) {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "tolm-bench-XXXXXX").string();
        m_DataDir = mkdtemp(pattern.data()) ? pattern : fs::temp_directory_path().string();
        GameSetup setup = GameSetup::For(m_DataDir, std::string(TOLM_SOURCE_DIR) + "/assets");
        setup.engine.seed = seed;
        m_Game = std::make_unique<HeadlessGame>(std::move(setup));
        // A player past the tutorial, so every game is a plain one.
        PrefsUtils::SetBool(Consts::PREFS_SHOWN_TUTORIAL, true);
        ready = driver().RunUntil(GameState::Playing, 60);
    }
    ~BenchGame() {
        m_Game.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_DataDir, ignored);
    }
    BenchGame(const BenchGame&) = delete;
    BenchGame& operator=(const BenchGame&) = delete;

    Engine& engine() { return m_Game->engine(); }
    HeadlessDriver& driver() { return m_Game->driver(); }
    HeadlessPlatform& platform() { return m_Game->platform(); }
    GameManager& game() { return *GameManager::Instance(); }

    // A picture of rows (support/BoardPicture.h) in the game's own art.
    void SetBoard(const std::vector<std::string>& rows) {
        Board& board = *game().board();
        const GridElementTypeSetting& art = game().gridElementTypeSetting();
        Testing::ShowOnBoard(board, Testing::BoardFromRows(rows),
                             [&art](GridElementType type) { return art.GetDataByType(type); });
        board.ConfigureTypeCountCollection();
    }
    // Shapes and colours by slot, through the tray reader, shown as a new tray is.
    void SetTray(const std::vector<int>& shapeIds, const std::vector<int>& colours) {
        nlohmann::ordered_json blocks = nlohmann::ordered_json::array();
        for (size_t k = 0; k < shapeIds.size(); ++k)
            blocks.push_back(
                {{"id", ""}, {"blockAngle", 0}, {"type", colours[k]}, {"numberId", shapeIds[k]}});
        game().spawner()->LoadBlocksByJsonNode({{"blocks", blocks}});
        game().spawner()->ShowBlocks();
        game().CheckAvailableSpaceForBlocks();
        driver().Step(40);
    }

    bool ready = false;

private:
    std::string m_DataDir;
    std::unique_ptr<HeadlessGame> m_Game;
};

}  // namespace Tolm::Bench
