// The cost of one headless frame of the booted, idle gameplay scene: what every frame pays
// before the game adds work of its own.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "Measured.h"
#include "app/HeadlessGame.h"
#include "content/Scenes.h"
#include "engine/DrawList.h"
#include "engine/Engine.h"
#include "platform/headless/HeadlessPlatform.h"
#include "services/Consts.h"
#include "services/PrefsUtils.h"

namespace {

using namespace Tolm;

struct BootedGame {
    BootedGame() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tolm-bench-XXXXXX").string();
        dataDir = mkdtemp(pattern.data()) ? pattern : std::filesystem::temp_directory_path().string();
        GameSetup setup = GameSetup::For(dataDir, std::string(TOLM_SOURCE_DIR) + "/assets");
        setup
            .standIns = {};  // no remote configuration and no record files, as this frame was always measured
        game = std::make_unique<HeadlessGame>(std::move(setup));
        // A player past the tutorial: the idle frame of a game, without the tutorial's overlay.
        PrefsUtils::SetBool(Consts::PREFS_SHOWN_TUTORIAL, true);
        for (int i = 0; i < 600 && !IsBootDone(engine()); ++i) platform().Step(engine());
        // Ten seconds on, past the start-up's remaining work (the remote fetches, the first save):
        // with few iterations, as under callgrind, those would otherwise be most of the average.
        platform().Run(engine(), 600);
    }
    ~BootedGame() {
        game.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dataDir, ignored);
    }
    Engine& engine() { return game->engine(); }
    HeadlessPlatform& platform() { return game->platform(); }

    std::string dataDir;
    std::unique_ptr<HeadlessGame> game;
};

void BM_IdleGamePlayFrame(benchmark::State& state) {
    BootedGame game;
    if (!IsBootDone(game.engine())) state.SkipWithError("the game did not boot");
    for (auto _ : state)
        Bench::Measured([&] { benchmark::DoNotOptimize(game.platform().Step(game.engine())); });
}
BENCHMARK(BM_IdleGamePlayFrame);

// The same frame with its draw list built, as a window that renders every frame would.
void BM_IdleGamePlayFrameWithDrawList(benchmark::State& state) {
    BootedGame game;
    DrawList list;
    for (auto _ : state) {
        Bench::Measured([&] {
            game.platform().Step(game.engine());
            game.engine().BuildDrawList(list);
        });
        benchmark::DoNotOptimize(list.items.data());
    }
}
BENCHMARK(BM_IdleGamePlayFrameWithDrawList);

}  // namespace
