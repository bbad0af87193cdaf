// The tween phase of a frame: a busy screen keeps a few hundred tweens alive (cell highlights,
// piece scales, popups), and line clears create and finish dozens of sequences at once.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/Engine.h"
#include "engine/Tween.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/standins/StandIns.h"

namespace {

using namespace Tolm;

constexpr float FRAME = 1.0f / 60.0f;

struct BareEngine {
    BareEngine() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tolm-bench-XXXXXX").string();
        dataDir = mkdtemp(pattern.data()) ? pattern : std::filesystem::temp_directory_path().string();
        EngineSettings settings;
        settings.dataDir = dataDir;
        settings.headless = true;
        engine = std::make_unique<Engine>(platform, settings);
    }
    ~BareEngine() {
        engine.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dataDir, ignored);
    }
    std::string dataDir;
    StandInServices services{StandInOptions{}};
    HeadlessPlatform platform{services.services()};
    std::unique_ptr<Engine> engine;
};

// Endless looping tweens on separate objects, updated once per iteration.
void BM_UpdateLoopingTweens(benchmark::State& state) {
    BareEngine bare;
    TweenManager& tweens = bare.engine->tweens();
    for (int i = 0; i < state.range(0); ++i) {
        GameObject* o = bare.engine->CreateObject("cell");
        tweens.Scale(o, 1.2f, 0.5f).SetLoops(-1, LoopType::Yoyo);
    }
    for (auto _ : state) tweens.Update(FRAME, FRAME);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UpdateLoopingTweens)->Arg(100)->Arg(1000);

// Endless sequences of two fades, as every empty cell's suggestion mark runs.
void BM_UpdateLoopingSequences(benchmark::State& state) {
    BareEngine bare;
    TweenManager& tweens = bare.engine->tweens();
    std::vector<Color> colours(size_t(state.range(0)), Color::White());
    for (int i = 0; i < state.range(0); ++i) {
        GameObject* o = bare.engine->CreateObject("cell");
        Color* c = &colours[size_t(i)];
        auto get = [c] { return *c; };
        auto set = [c](Color v) { *c = v; };
        tweens.CreateSequence()
            .Append(tweens.ToAlpha(o, get, set, 1, 1).SetEase(Ease::OutCubic))
            .Append(tweens.ToAlpha(o, get, set, 0, 1.2f).SetEase(Ease::InCubic))
            .SetLoops(-1);
    }
    for (auto _ : state) tweens.Update(FRAME, FRAME);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UpdateLoopingSequences)->Arg(100);

// A line clear: twenty cells each start a scale-and-spin sequence that finishes within the
// iteration; measures creation, the run to the end and the sweep.
void BM_LineClearSequences(benchmark::State& state) {
    BareEngine bare;
    TweenManager& tweens = bare.engine->tweens();
    std::vector<GameObject*> cells;
    for (int i = 0; i < 20; ++i) cells.push_back(bare.engine->CreateObject("cell"));
    for (auto _ : state) {
        for (GameObject* cell : cells) {
            cell->SetLocalScale(Vector3::one());
            cell->SetLocalRotationZ(0);
            tweens.CreateSequence()
                .Append(tweens.Scale(cell, 0, 0.3f).SetEase(Ease::InBack))
                .Join(tweens.LocalRotateZ(cell, 270, 0.3f, RotateMode::Full).SetEase(Ease::Linear))
                .SetId("foreground_scale_down");
        }
        for (int frame = 0; frame < 19; ++frame) tweens.Update(FRAME, FRAME);
    }
    if (tweens.activeCount() != 0) state.SkipWithError("sequences did not finish");
}
BENCHMARK(BM_LineClearSequences);

}  // namespace
