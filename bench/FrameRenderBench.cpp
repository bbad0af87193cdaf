// A whole rendered frame of the game at 720 × 1280: the logic frame while a piece is dragged over
// a mid-game board, the draw list, and the software renderer's picture of it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/HeadlessDriver.h"
#include "content/Scenes.h"
#include "core/Board.h"
#include "core/GridElement.h"
#include "engine/DrawList.h"
#include "engine/Engine.h"
#include "flow/GameManager.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/sdl/SdlRenderer.h"
#include "platform/standins/StandIns.h"
#include "services/Consts.h"
#include "services/PrefsUtils.h"
#include "supply/BlockSetting.h"
#include "supply/BlockSpawner.h"

namespace {

using namespace Tolm;
namespace fs = std::filesystem;

const char* const FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const BOLD_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Rows from the top: a digit is a colour, '.' an empty cell; about half the board filled.
const char* const MID_GAME[GRID_SIZE] = {
    "..........", "..........", "...3......", "..33..22..", ".5...222..",
    ".55..6633.", "155..6633.", "4441.88555", "44.1788.55", "33.17777.5",
};

class RenderedGame {
public:
    RenderedGame() {
        std::string pattern = (fs::temp_directory_path() / "tolm-bench-XXXXXX").string();
        m_DataDir = mkdtemp(pattern.data()) ? pattern : fs::temp_directory_path().string();
        StandInOptions standIns;
        standIns.dataDir = m_DataDir;
        standIns.remoteConfigUrl = "file://" + std::string(TOLM_SOURCE_DIR) + "/assets/remote_config.json";
        m_Services = std::make_unique<StandInServices>(standIns);
        m_Platform = std::make_unique<HeadlessPlatform>(m_Services->services());
        EngineSettings settings;
        settings.assetsDir = std::string(TOLM_SOURCE_DIR) + "/assets";
        settings.dataDir = m_DataDir;
        settings.seed = 3;
        settings.headless = true;
        m_Engine = std::make_unique<Engine>(*m_Platform, settings);
        RegisterScenes(*m_Engine);
        StartGame(*m_Engine);
        m_Driver = std::make_unique<HeadlessDriver>(*m_Engine, *m_Platform, DriverOptions{});
        PrefsUtils::SetBool(Consts::PREFS_SHOWN_TUTORIAL, true);
        ready = m_Driver->RunUntil(GameState::Playing, 60) && m_Renderer.Open(FONT, BOLD_FONT, error);
    }
    ~RenderedGame() {
        m_Driver.reset();
        m_Engine.reset();
        m_Platform.reset();
        m_Services.reset();
        std::error_code ignored;
        fs::remove_all(m_DataDir, ignored);
    }

    void SetUpMidGame() {
        GameManager& game = *GameManager::Instance();
        Board& board = *game.board();
        for (int r = 0; r < GRID_SIZE; ++r)
            for (int x = 0; x < GRID_SIZE; ++x) {
                GridElement* cell = board.GetElement(x, GRID_SIZE - 1 - r);
                cell->ClearData();
                cell->ResetRender();
                if (MID_GAME[r][x] != '.')
                    cell->FillDataAndUpdateDisplay(
                        game.gridElementTypeSetting().GetDataByType(GridElementType(MID_GAME[r][x] - '0')));
            }
        board.ConfigureTypeCountCollection();
        nlohmann::ordered_json blocks = nlohmann::ordered_json::array();
        const int shapes[] = {9, 8, 6}, colours[] = {5, 8, 1};
        for (int k = 0; k < 3; ++k)
            blocks.push_back({{"id", ""}, {"blockAngle", 0}, {"type", colours[k]}, {"numberId", shapes[k]}});
        game.spawner()->LoadBlocksByJsonNode({{"blocks", blocks}});
        game.spawner()->ShowBlocks();
        game.CheckAvailableSpaceForBlocks();
        m_Driver->Step(40);
    }

    // The frame a window would draw: the draw list of the engine's state, rendered.
    const RenderedImage& Render() {
        m_Engine->BuildDrawList(m_List);
        return m_Renderer.Render(m_List, m_Engine->textures());
    }

    HeadlessDriver& driver() { return *m_Driver; }
    const DrawList& list() const { return m_List; }
    const OffscreenRenderer& renderer() const { return m_Renderer; }
    bool ready = false;
    std::string error;

private:
    std::string m_DataDir;
    std::unique_ptr<StandInServices> m_Services;
    std::unique_ptr<HeadlessPlatform> m_Platform;
    std::unique_ptr<Engine> m_Engine;
    std::unique_ptr<HeadlessDriver> m_Driver;
    OffscreenRenderer m_Renderer;
    DrawList m_List;
};

// The finger moves one cell each frame on a loop that passes legal drops, drops that complete
// lines and illegal ones; every iteration is the logic frame, the draw list and the picture.
void BM_RenderedFrameWhileDragging(benchmark::State& state) {
    RenderedGame game;
    if (!game.ready) return state.SkipWithError(("the game did not start: " + game.error).c_str());
    game.SetUpMidGame();
    std::string error;
    const auto start = game.driver().DragPiece(0, 3, 4, error);
    if (!start || !error.empty()) return state.SkipWithError(("drag: " + error).c_str());
    std::vector<Vector2> path;
    const float cell = 61;
    for (int i = 0; i < 8; ++i)
        path.push_back({start->x + cell * float(i % 4), start->y - cell * float(i / 4)});
    game.Render();  // textures and glyphs are uploaded once, outside the timing
    size_t step = 0;
    for (auto _ : state) {
        game.driver().Move(path[step]);
        step = (step + 1) % path.size();
        benchmark::DoNotOptimize(game.Render().rgba.data());
    }
    state.counters["items"] = double(game.list().items.size());
    state.counters["drawCalls"] = double(game.renderer().lastDrawCalls());
}
BENCHMARK(BM_RenderedFrameWhileDragging)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The renderer alone on the same held-piece frame.
void BM_RenderOnlyWhileDragging(benchmark::State& state) {
    RenderedGame game;
    if (!game.ready) return state.SkipWithError(("the game did not start: " + game.error).c_str());
    game.SetUpMidGame();
    std::string error;
    game.driver().DragPiece(0, 3, 4, error);
    if (!error.empty()) return state.SkipWithError(("drag: " + error).c_str());
    game.Render();
    for (auto _ : state) benchmark::DoNotOptimize(game.Render().rgba.data());
    state.counters["items"] = double(game.list().items.size());
    state.counters["drawCalls"] = double(game.renderer().lastDrawCalls());
}
BENCHMARK(BM_RenderOnlyWhileDragging)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The pause popup over the game: a full-screen dimming shadow under the popup's panel.
void BM_RenderOnlyPausePopup(benchmark::State& state) {
    RenderedGame game;
    if (!game.ready) return state.SkipWithError(("the game did not start: " + game.error).c_str());
    game.SetUpMidGame();
    std::string error;
    if (!game.driver().Tap("PauseButton", error)) return state.SkipWithError(("tap: " + error).c_str());
    game.driver().Step(40);
    game.Render();
    for (auto _ : state) benchmark::DoNotOptimize(game.Render().rgba.data());
    state.counters["items"] = double(game.list().items.size());
    state.counters["drawCalls"] = double(game.renderer().lastDrawCalls());
}
BENCHMARK(BM_RenderOnlyPausePopup)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
