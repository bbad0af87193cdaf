// The cost of one headless frame of the booted, idle gameplay scene: what every frame pays
// before the game adds work of its own.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "content/Scenes.h"
#include "engine/DrawList.h"
#include "engine/Engine.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/standins/StandIns.h"

namespace {

using namespace Tolm;

struct BootedGame {
    BootedGame() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tolm-bench-XXXXXX").string();
        dataDir = mkdtemp(pattern.data()) ? pattern : std::filesystem::temp_directory_path().string();
        EngineSettings settings;
        settings.assetsDir = std::string(TOLM_SOURCE_DIR) + "/assets";
        settings.dataDir = dataDir;
        settings.headless = true;
        engine = std::make_unique<Engine>(platform, settings);
        RegisterScenes(*engine);
        StartGame(*engine);
        for (int i = 0; i < 600 && !IsBootDone(*engine); ++i) platform.Step(*engine);
        platform.Run(*engine, 10);
    }
    ~BootedGame() {
        engine.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dataDir, ignored);
    }

    std::string dataDir;
    StandInServices services{StandInOptions{}};
    HeadlessPlatform platform{services.services()};
    std::unique_ptr<Engine> engine;
};

void BM_IdleGamePlayFrame(benchmark::State& state) {
    BootedGame game;
    if (!IsBootDone(*game.engine)) state.SkipWithError("the game did not boot");
    for (auto _ : state) benchmark::DoNotOptimize(game.platform.Step(*game.engine));
}
BENCHMARK(BM_IdleGamePlayFrame);

// The same frame with its draw list built, as a window that renders every frame would.
void BM_IdleGamePlayFrameWithDrawList(benchmark::State& state) {
    BootedGame game;
    DrawList list;
    for (auto _ : state) {
        game.platform.Step(*game.engine);
        game.engine->BuildDrawList(list);
        benchmark::DoNotOptimize(list.items.data());
    }
}
BENCHMARK(BM_IdleGamePlayFrameWithDrawList);

}  // namespace
