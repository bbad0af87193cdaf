// What a run of games comes to: the figures of the summary table, the paired comparison of two
// runs on the same seeds, and their text. Everything here depends only on the games' results,
// never on the threads or the time they took, so a seed always prints the same text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sim/SimGame.h"

namespace Tolm::Sim {

struct RunResult {
    const SimSetup* setup = nullptr;
    BotKind bot = BotKind::Heuristic;
    uint64_t seed = 0;
    int32_t requestedGames = 0;
    std::vector<GameResult> games;  // in seed order; fewer than requested after an interruption
    Tally tally;
};

struct Distribution {
    double mean = 0;
    int64_t p10 = 0, p25 = 0, p50 = 0, p75 = 0, p90 = 0, max = 0;
};
// Nearest-rank percentiles; all zero for no values.
Distribution Describe(std::vector<int64_t> values);

std::vector<int64_t> Scores(const RunResult& run);
std::vector<int64_t> Lengths(const RunResult& run);

// The summary table: the head (games, seed, bot, inputs), score and length percentiles, lines
// per game, trays with a best-fit piece, losses per rule, limited shapes dealt per rule.
std::string SummaryText(const RunResult& run);

// A paired difference B − A over the games both runs played with the same seed.
struct PairedDifference {
    std::string figure;
    double meanA = 0, meanB = 0;
    double meanDifference = 0;
    double low = 0, high = 0;  // the 95 % confidence interval of the mean difference
    int64_t pairs = 0;
    bool clear() const { return pairs > 1 && (low > 0 || high < 0); }
};
std::vector<PairedDifference> ComparePaired(const RunResult& a, const RunResult& b);
std::string CompareText(const RunResult& a, const RunResult& b);

}  // namespace Tolm::Sim
