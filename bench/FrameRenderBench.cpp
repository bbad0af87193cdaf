// A whole rendered frame of the game at 720 × 1280: the logic frame while a piece is dragged over
// a mid-game board, the draw list, and the software renderer's picture of it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <SDL2/SDL.h>
#include <nlohmann/json.hpp>

#include "Allocations.h"
#include "BenchGame.h"
#include "Measured.h"
#include "app/HeadlessDriver.h"
#include "content/Scenes.h"
#include "core/Board.h"
#include "core/GridElement.h"
#include "engine/DrawList.h"
#include "engine/Engine.h"
#include "flow/GameManager.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/sdl/Font.h"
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

    // The frame a window would draw: the engine's draw list of its state, rendered where it
    // changed since the last one.
    const RenderedImage& Render() {
        return m_Renderer.Render(engine().UpdateDrawList(), engine().textures());
    }
    // The same frame as a window this wide draws it: the list copied and scaled to its pixels and
    // composited into pixels of its own, blue first; the rows a little longer than the frame.
    const uint32_t* RenderInWindow(int width) {
        m_WindowList = engine().UpdateDrawList();
        const int height = width * m_WindowList.height / m_WindowList.width;
        ScaleDrawList(m_WindowList, width, height);
        const int pitch = (width + 8) * 4;
        m_WindowPixels.resize(size_t(pitch / 4) * size_t(height));
        m_Renderer.RenderInto(m_WindowList, engine().textures(),
                              reinterpret_cast<uint8_t*>(m_WindowPixels.data()), pitch,
                              SDL_PIXELFORMAT_XRGB8888);
        return m_WindowPixels.data();
    }

    void BuildList() { benchmark::DoNotOptimize(engine().UpdateDrawList().items.data()); }
    const DrawList& list() { return engine().UpdateDrawList(); }
    const OffscreenRenderer& renderer() const { return m_Renderer; }
    // The next Render draws the whole frame, as one that changed everywhere.
    void Invalidate() { m_Renderer.Invalidate(); }
    std::string error;

private:
    OffscreenRenderer m_Renderer;
    DrawList m_WindowList;
    std::vector<uint32_t> m_WindowPixels;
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

// The renderer alone on the same held-piece frame, drawn whole each time.
void BM_RenderOnlyWhileDragging(benchmark::State& state) {
    RenderedGame game;
    if (!game.ready) return state.SkipWithError(("the game did not start: " + game.error).c_str());
    game.SetUpMidGame();
    std::string error;
    game.driver().DragPiece(0, 3, 4, error);
    if (!error.empty()) return state.SkipWithError(("drag: " + error).c_str());
    game.Render();
    for (auto _ : state) {
        game.Invalidate();
        benchmark::DoNotOptimize(game.Render().rgba.data());
    }
    state.counters["items"] = double(game.list().items.size());
    state.counters["drawCalls"] = double(game.renderer().lastDrawCalls());
}
BENCHMARK(BM_RenderOnlyWhileDragging)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The pause popup over the game: a full-screen dimming shadow under the popup's panel, drawn whole.
void BM_RenderOnlyPausePopup(benchmark::State& state) {
    RenderedGame game;
    if (!game.ready) return state.SkipWithError(("the game did not start: " + game.error).c_str());
    game.SetUpMidGame();
    std::string error;
    if (!game.driver().Tap("PauseButton", error)) return state.SkipWithError(("tap: " + error).c_str());
    game.driver().Step(40);
    game.Render();
    for (auto _ : state) {
        game.Invalidate();
        benchmark::DoNotOptimize(game.Render().rgba.data());
    }
    state.counters["items"] = double(game.list().items.size());
    state.counters["drawCalls"] = double(game.renderer().lastDrawCalls());
}
BENCHMARK(BM_RenderOnlyPausePopup)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Frames as a window sees them: one every 16 ms, the caches cold from whatever ran in between.
class SpacedFrames {
public:
    explicit SpacedFrames(benchmark::State& state)
        : m_State(state), m_Next(std::chrono::steady_clock::now()) {}
    // Outside the timing: evicts the caches and waits for the next frame's turn.
    void Wait() {
        m_State.PauseTiming();
        for (size_t i = 0; i < m_Evict.size(); i += 64) m_Evict[i] = uint8_t(m_Evict[i] + 1);
        benchmark::DoNotOptimize(m_Evict.data());
        m_Next += std::chrono::milliseconds(16);
        std::this_thread::sleep_until(m_Next);
        m_State.ResumeTiming();
    }

private:
    benchmark::State& m_State;
    std::chrono::steady_clock::time_point m_Next;
    std::vector<uint8_t> m_Evict = std::vector<uint8_t>(size_t(32) << 20);
};

// A mid-game board with the first piece held over it, drawn once; the finger's path for frame
// `step` walks four cells right and two rows, passing legal, line-completing and illegal drops.
// Null (the benchmark skipped) when the game did not start.
std::optional<Vector2> StartDraggedFrames(RenderedGame& game, benchmark::State& state) {
    if (!game.ready) {
        state.SkipWithError(("the game did not start: " + game.error).c_str());
        return std::nullopt;
    }
    game.SetUpMidGame();
    std::string error;
    const auto start = game.driver().DragPiece(0, 3, 4, error);
    if (!start || !error.empty()) {
        state.SkipWithError(("drag: " + error).c_str());
        return std::nullopt;
    }
    game.Render();
    return start;
}

Vector2 FingerAt(Vector2 start, int step) {
    return {start.x + 61.0f * float(step % 4), start.y - 61.0f * float(step / 4 % 2)};
}

// The dragged frame as the engine pays for it in a window: the logic frame and the draw list.
// allocs and listAllocs: heap allocations an iteration in the whole frame and in the draw list.
void BM_DraggedFrameSpacedCold(benchmark::State& state) {
    RenderedGame game;
    const auto start = StartDraggedFrames(game, state);
    if (!start) return;
    SpacedFrames spaced(state);
    long frameAllocations = 0, listAllocations = 0;
    for (int step = 0; auto _ : state) {
        spaced.Wait();
        const Vector2 at = FingerAt(*start, step++);
        Bench::Measured([&] {
            t_Allocations = 0;
            t_CountAllocations = true;
            game.driver().Move(at);
            const long logic = t_Allocations;
            game.BuildList();
            t_CountAllocations = false;
            frameAllocations += t_Allocations;
            listAllocations += t_Allocations - logic;
        });
    }
    state.counters["items"] = double(game.list().items.size());
    state.counters["allocs"] =
        benchmark::Counter(double(frameAllocations), benchmark::Counter::kAvgIterations);
    state.counters["listAllocs"] =
        benchmark::Counter(double(listAllocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DraggedFrameSpacedCold)->Unit(benchmark::kMicrosecond)->Iterations(240);

// The same frames timed by the clock read just before and after the frame. The pause and resume
// of the benchmark's own timer above read the process's CPU time with the caches cold too, which
// adds several microseconds to every frame (BM_SpacedColdNothing shows how much).
void BM_DraggedFrameSpacedColdClocked(benchmark::State& state) {
    RenderedGame game;
    const auto start = StartDraggedFrames(game, state);
    if (!start) return;
    SpacedFrames spaced(state);
    std::vector<double> micros;
    for (int step = 0; auto _ : state) {
        spaced.Wait();
        const Vector2 at = FingerAt(*start, step++);
        const auto begin = std::chrono::steady_clock::now();
        Bench::Measured([&] {
            game.driver().Move(at);
            game.BuildList();
        });
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        state.SetIterationTime(seconds);
        micros.push_back(seconds * 1e6);
    }
    state.counters["items"] = double(game.list().items.size());
    // The time column is the mean, which a few frames slowed by other processes move; these not.
    std::sort(micros.begin(), micros.end());
    state.counters["p50us"] = micros[micros.size() / 2];
    state.counters["p90us"] = micros[micros.size() * 9 / 10];
}
BENCHMARK(BM_DraggedFrameSpacedColdClocked)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(240);

// Nothing between the pause and the resume of the timer, spaced and evicted as above: what the
// timing itself adds to each frame of BM_DraggedFrameSpacedCold.
void BM_SpacedColdNothing(benchmark::State& state) {
    SpacedFrames spaced(state);
    for (auto _ : state) {
        spaced.Wait();
        Bench::Measured([] {});
    }
}
BENCHMARK(BM_SpacedColdNothing)->Unit(benchmark::kMicrosecond)->Iterations(240);

// The draw-list half of the same frames alone: the logic frame runs outside the timing, then the
// caches are evicted before the list is built.
void BM_DraggedFrameDrawListSpacedCold(benchmark::State& state) {
    RenderedGame game;
    const auto start = StartDraggedFrames(game, state);
    if (!start) return;
    SpacedFrames spaced(state);
    for (int step = 0; auto _ : state) {
        state.PauseTiming();
        game.driver().Move(FingerAt(*start, step++));
        state.ResumeTiming();
        spaced.Wait();
        Bench::Measured([&] { game.BuildList(); });
    }
    state.counters["items"] = double(game.list().items.size());
}
BENCHMARK(BM_DraggedFrameDrawListSpacedCold)->Unit(benchmark::kMicrosecond)->Iterations(240);

// Each iteration is one frame of the pause popup fading in over a mid-game board, as drawn; the
// popup closes and settles outside the timing every 40 frames. The argument is the width drawn:
// 0 the game's own 720 pixels, as headless; 972 the window's pixels on a 1080 × 1920 display.
// The `drawn` counter is the share of frames that changed pixels (the rest, after the fade, none).
void BM_PausePopupFadeFrames(benchmark::State& state) {
    RenderedGame game;
    if (!game.ready) return state.SkipWithError(("the game did not start: " + game.error).c_str());
    const int width = int(state.range(0));
    const auto draw = [&] {
        if (width > 0)
            benchmark::DoNotOptimize(game.RenderInWindow(width));
        else
            benchmark::DoNotOptimize(game.Render().rgba.data());
    };
    game.SetUpMidGame();
    draw();
    SpacedFrames spaced(state);
    std::string error;
    int drawn = 0;
    for (int frame = 0; auto _ : state) {
        if (frame++ % 40 == 0) {
            state.PauseTiming();
            // The popup of the last round closes through its resume button (the back key would
            // open it from the game).
            if (frame > 1 && !game.driver().Tap("PauseResumeButton", error))
                return state.SkipWithError(("tap: " + error).c_str());
            game.driver().Step(60);
            draw();
            if (!game.driver().Tap("PauseButton", error))
                return state.SkipWithError(("tap: " + error).c_str());
            state.ResumeTiming();
        }
        spaced.Wait();
        Bench::Measured([&] {
            game.driver().Step(1);
            draw();
        });
        drawn += !game.renderer().lastDamage().empty();
    }
    state.counters["drawn"] = double(drawn) / double(state.iterations());
}
BENCHMARK(BM_PausePopupFadeFrames)->Arg(0)->Arg(972)->Unit(benchmark::kMicrosecond)->Iterations(240);

// The frames after a drop that completes a row, one an iteration, as drawn; every 120 frames the
// board is set up again and the piece dropped outside the timing.
void BM_LineClearFrames(benchmark::State& state) {
    RenderedGame game;
    if (!game.ready) return state.SkipWithError(("the game did not start: " + game.error).c_str());
    // The bottom row lacks its first cell; the tray's first piece is a single square (shape 1).
    const std::vector<std::string> board = {
        "..........", "..........", "..........", "..........", "..........",
        "..........", "..........", "..........", "..........", ".XXXXXXXXX",
    };
    SpacedFrames spaced(state);
    std::string error;
    bool cleared = true;
    for (int frame = 0; auto _ : state) {
        if (frame++ % 120 == 0) {
            state.PauseTiming();
            if (frame > 1) cleared = cleared && !game.game().board()->GetElement(5, 0)->isFilled();
            game.SetBoard(board);
            game.SetTray({1, 8, 6}, {5, 8, 1});
            if (!game.driver().DropPiece(0, 0, 0, error))
                return state.SkipWithError(("drop: " + error).c_str());
            game.Render();
            state.ResumeTiming();
        }
        spaced.Wait();
        Bench::Measured([&] {
            game.driver().Step(1);
            benchmark::DoNotOptimize(game.Render().rgba.data());
        });
    }
    if (!cleared) state.SkipWithError("the drop cleared no line");
}
BENCHMARK(BM_LineClearFrames)->Unit(benchmark::kMicrosecond)->Iterations(240);

// The drawing of the pause popup's first frame as a window on a 1080 × 1920 display draws it
// (972 × 1728, blue first), over a game drawn once with fresh fonts and renderer: with what the game hands
// ahead prepared in idle time before (/1), or not (/0, every picture scaled and every glyph rendered then).
void BM_PausePopupFirstFrame(benchmark::State& state) {
    RenderedGame game;
    if (!game.ready) return state.SkipWithError(("the game did not start: " + game.error).c_str());
    constexpr int WIDTH = 972, HEIGHT = 1728;
    const bool ahead = state.range(0) != 0;
    game.SetUpMidGame();
    game.driver().Step(60);  // the tile styles are painted and the popup's look handed ahead
    DrawList aheadList = game.platform().aheadList();
    if (aheadList.items.empty()) return state.SkipWithError("nothing was handed ahead");
    ScaleDrawList(aheadList, WIDTH, HEIGHT);
    std::vector<uint32_t> window(size_t(WIDTH) * size_t(HEIGHT));
    auto* pixels = reinterpret_cast<uint8_t*>(window.data());
    std::string error;
    int iterations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (iterations++ > 0 && !game.driver().Tap("PauseResumeButton", error))
            return state.SkipWithError(("tap: " + error).c_str());  // the round before left it open
        game.driver().Step(60);
        Font regular, bold;
        if (!regular.Load(DEFAULT_FONT, error) || !bold.Load(DEFAULT_BOLD_FONT, error))
            return state.SkipWithError(error.c_str());
        OffscreenRenderer renderer(regular, &bold);
        const auto draw = [&] {
            DrawList list = game.engine().UpdateDrawList();
            ScaleDrawList(list, WIDTH, HEIGHT);
            renderer.RenderInto(list, game.engine().textures(), pixels, WIDTH * 4, SDL_PIXELFORMAT_ARGB8888);
        };
        draw();
        if (ahead)
            for (const DrawItem& item : aheadList.items)
                renderer.PrepareAhead(item, game.engine().textures());
        if (!game.driver().Tap("PauseButton", error)) return state.SkipWithError(("tap: " + error).c_str());
        // The screen manager opens the popup a few frames after the tap: the frames up to the one
        // that shows it are stepped here.
        const auto shown = [&] {
            const DrawList& list = game.engine().UpdateDrawList();
            return std::any_of(list.items.begin(), list.items.end(), [](const DrawItem& item) {
                return item.text == "PAUSED" && item.color.a > 0;
            });
        };
        for (int frame = 0; frame < 30 && !shown(); ++frame) game.driver().Step(1);
        if (!shown()) return state.SkipWithError("the popup did not open");
        state.ResumeTiming();
        Bench::Measured(draw);
        benchmark::DoNotOptimize(window.data());
    }
}
BENCHMARK(BM_PausePopupFirstFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(8);

// The first game frame a window without a GPU shows, composited at the window's size (a
// 1080 × 1920 display: 972 × 1728) with nothing prepared yet: every picture is scaled to its drawn
// size and every text size gets its atlas texture. The fonts' atlases are baked before.
void BM_FirstGameFrameAtWindowSize(benchmark::State& state) {
    RenderedGame game;
    if (!game.ready) return state.SkipWithError(("the game did not start: " + game.error).c_str());
    constexpr int WIDTH = 972, HEIGHT = 1728;
    DrawList list = game.list();
    ScaleDrawList(list, WIDTH, HEIGHT);
    Font regular, bold;
    std::string error;
    if (!regular.Load(DEFAULT_FONT, error) || !bold.Load(DEFAULT_BOLD_FONT, error))
        return state.SkipWithError(error.c_str());
    std::vector<uint32_t> window(size_t(WIDTH) * size_t(HEIGHT));
    auto* pixels = reinterpret_cast<uint8_t*>(window.data());
    OffscreenRenderer(regular, &bold)
        .RenderInto(list, game.engine().textures(), pixels, WIDTH * 4, SDL_PIXELFORMAT_ARGB8888);
    for (auto _ : state) {
        OffscreenRenderer renderer(regular, &bold);
        Bench::Measured([&] {
            renderer.RenderInto(list, game.engine().textures(), pixels, WIDTH * 4, SDL_PIXELFORMAT_ARGB8888);
        });
        benchmark::DoNotOptimize(window.data());
    }
}
BENCHMARK(BM_FirstGameFrameAtWindowSize)->Unit(benchmark::kMillisecond);

}  // namespace
