// The simulator's rate: whole games of the bundled configuration by the heuristic bot, one game
// per iteration on one core (games per second per core), and a run of 1,000 games on two threads
// timed as a tuner waits for it (start-up included).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "Measured.h"
#include "app/Simulate.h"
#include "engine/Logger.h"
#include "sim/Runner.h"

namespace Tolm::Bench {
namespace {

// The game's own log lines (a colour draw before anything is dealt) would repeat per game.
struct QuietLog {
    QuietLog() {
        Logger::RedirectStandardError([](bool, std::string_view) {});
    }
    ~QuietLog() { Logger::RedirectStandardError({}); }
};

const Sim::SimSetup& BundledSetup() {
    static const Sim::SimSetup setup = [] {
        std::string error;
        std::optional<Sim::SpawnInputs> inputs =
            LoadSpawnInputs(std::string(TOLM_SOURCE_DIR) + "/assets", "", "", "", error);
        if (!inputs) {
            std::fprintf(stderr, "SimBench: %s\n", error.c_str());
            std::abort();
        }
        return Sim::SimSetup(std::move(*inputs));
    }();
    return setup;
}

void BM_SimulatedGamePerCore(benchmark::State& state) {
    const QuietLog quiet;
    const Sim::SimSetup& setup = BundledSetup();
    const auto bot = Sim::BotKind(state.range(0));
    Sim::Tally tally;
    uint64_t seed = 1;
    int64_t trays = 0;
    for (auto _ : state) {
        Measured([&] {
            const Sim::GameResult game = Sim::PlayGame(setup, bot, seed++, Sim::DEFAULT_MAX_TRAYS, tally);
            trays += game.trays;
            benchmark::DoNotOptimize(game.score);
        });
    }
    state.SetItemsProcessed(state.iterations());  // items: games
    state.counters["trays/game"] = double(trays) / double(state.iterations());
    state.SetLabel(std::string(Sim::BotName(bot)));
}
BENCHMARK(BM_SimulatedGamePerCore)->Arg(int(Sim::BotKind::Heuristic))->Arg(int(Sim::BotKind::FirstFit));

void BM_ThousandGamesOnTwoThreads(benchmark::State& state) {
    const QuietLog quiet;
    for (auto _ : state) {
        std::string error;
        std::optional<Sim::SpawnInputs> inputs =
            LoadSpawnInputs(std::string(TOLM_SOURCE_DIR) + "/assets", "", "", "", error);
        const Sim::SimSetup setup(std::move(*inputs));
        Sim::RunOptions options;
        options.games = 1000;
        options.threads = 2;
        const Sim::RunResult run = Sim::RunGames(setup, options);
        benchmark::DoNotOptimize(run.games.size());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ThousandGamesOnTwoThreads)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace Tolm::Bench
