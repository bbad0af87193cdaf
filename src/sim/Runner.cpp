/*
 * Spreads the games over worker threads that draw game numbers from a shared counter, while the
 * calling thread only waits and reports progress. A worker writes to its own tally and to the
 * result slots of the games it drew, so playing needs no lock. Once the workers are joined, the
 * tallies are added up and the played games gathered in order.
 */
#include "sim/Runner.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace Tolm::Sim {

RunResult RunGames(const SimSetup& setup, const RunOptions& options) {
    const int32_t games = std::max(options.games, 0);
    // No more threads than games, but at least one: 8 threads for 3 games become 3, and a run of
    // no games starts one worker that ends at once.
    const int threads = std::clamp(options.threads, 1, std::max(games, 1));
    std::vector<GameResult> results(static_cast<size_t>(games));
    std::vector<char> played(static_cast<size_t>(games), 0);
    std::vector<Tally> tallies(static_cast<size_t>(threads));
    std::atomic<int32_t> next{0};
    std::atomic<int32_t> done{0};
    std::mutex mutex;
    std::condition_variable finished;
    int running = threads;

    auto work = [&](int thread) {
        Tally& tally = tallies[size_t(thread)];
        tally.Reset(setup.rules().size(), setup.records().size());
        while (!(options.stop && options.stop->load())) {
            // The atomic step hands out each number once, so no two threads write the same slot.
            const int32_t game = next.fetch_add(1);
            if (game >= games) break;
            results[size_t(game)] =
                PlayGame(setup, options.bot, options.seed + uint64_t(game), options.maxTrays, tally);
            played[size_t(game)] = 1;
            done.fetch_add(1);
        }
        // The count changes under the mutex so that the caller cannot miss the wake-up between its
        // check and its wait.
        std::lock_guard lock(mutex);
        if (--running == 0) finished.notify_all();
    };
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t) workers.emplace_back(work, t);
    // The calling thread reports progress while the workers play, then plays its share.
    std::thread first(work, 0);
    {
        std::unique_lock lock(mutex);
        const auto step = std::chrono::duration<double>(options.progressSeconds);
        // A timeout returns false and triggers a report; a run that is already over reports
        // nothing.
        while (!finished.wait_for(lock, step, [&] { return running == 0; }))
            if (options.progress) options.progress(done.load());
    }
    first.join();
    for (std::thread& worker : workers) worker.join();

    RunResult run;
    // Only the address is kept, so the setup must outlive the result.
    run.setup = &setup;
    run.bot = options.bot;
    run.seed = options.seed;
    run.requestedGames = games;
    // Merge ignores a tally with another number of rules, so the total needs its size first.
    run.tally.Reset(setup.rules().size(), setup.records().size());
    for (const Tally& tally : tallies) run.tally.Merge(tally);
    // After an interruption the games played are kept, in seed order, with their tallies.
    for (size_t i = 0; i < results.size(); ++i)
        if (played[i]) run.games.push_back(results[i]);
    return run;
}

}  // namespace Tolm::Sim
