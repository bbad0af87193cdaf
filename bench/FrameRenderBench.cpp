// A whole rendered frame of the game at 720 × 1280: the logic frame while a piece is dragged over
// a mid-game board, the draw list, and the software renderer's picture of it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "BenchGame.h"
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

// Rows from the top: a digit is a colour, '.' an empty cell; about half the board filled.
const std::vector<std::string> MID_GAME = {
    "..........", "..........", "...3......", "..33..22..", ".5...222..",
    ".55..6633.", "155..6633.", "4441.88555", "44.1788.55", "33.17777.5",
};

class RenderedGame : public Bench::BenchGame {
public:
    RenderedGame() : BenchGame(3) {
        ready = ready && m_Renderer.Open(DEFAULT_FONT, DEFAULT_BOLD_FONT, error);
    }

    void SetUpMidGame() {
        SetBoard(MID_GAME);
        SetTray({9, 8, 6}, {5, 8, 1});
    }

    // The frame a window would draw: the draw list of the engine's state, rendered.
    const RenderedImage& Render() {
        engine().BuildDrawList(m_List);
        return m_Renderer.Render(m_List, engine().textures());
    }

    const DrawList& list() const { return m_List; }
    const OffscreenRenderer& renderer() const { return m_Renderer; }
    std::string error;

private:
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
