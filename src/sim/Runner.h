// Plays a run of games on worker threads. Game i always has seed `seed + i`, whichever thread
// plays it, so the results do not depend on the thread count.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>

#include "sim/Summary.h"

namespace Tolm::Sim {

struct RunOptions {
    BotKind bot = BotKind::Heuristic;
    uint64_t seed = 1;
    int32_t games = 1000;
    int threads = 1;
    int32_t maxTrays = DEFAULT_MAX_TRAYS;
    // Set from outside (Ctrl-C): games not yet started are skipped; the run keeps those played.
    const std::atomic<bool>* stop = nullptr;
    // Called on the calling thread about every `progressSeconds` with the games finished.
    std::function<void(int32_t done)> progress;
    double progressSeconds = 1.0;
};

RunResult RunGames(const SimSetup& setup, const RunOptions& options);

}  // namespace Tolm::Sim
