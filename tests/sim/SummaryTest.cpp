// The figures of a run: nearest-rank percentiles, and the paired difference of two runs, which
// pairs games by seed even when an interrupted run lacks some.
#include <gtest/gtest.h>

#include <vector>

#include "sim/Summary.h"

namespace Tolm::Sim {
namespace {

TEST(Summary, PercentilesAreNearestRank) {
    std::vector<int64_t> values;
    for (int v = 100; v >= 1; --v) values.push_back(v);  // order does not matter
    const Distribution d = Describe(values);
    EXPECT_DOUBLE_EQ(d.mean, 50.5);
    EXPECT_EQ(d.p10, 10);
    EXPECT_EQ(d.p25, 25);
    EXPECT_EQ(d.p50, 50);
    EXPECT_EQ(d.p90, 90);
    EXPECT_EQ(d.max, 100);
    EXPECT_EQ(Describe({7}).p10, 7);
    EXPECT_EQ(Describe({}).max, 0);
}

RunResult RunOf(const std::vector<std::pair<uint64_t, int32_t>>& seedsAndLengths) {
    RunResult run;
    for (auto [seed, trays] : seedsAndLengths) {
        GameResult game;
        game.seed = seed;
        game.trays = trays;
        game.score = trays * 10;
        run.games.push_back(game);
    }
    return run;
}

TEST(Summary, PairedDifferencePairsGamesBySeed) {
    // B was interrupted and lacks seed 2: seeds 1 and 3 pair, each 5 trays longer in B.
    const RunResult a = RunOf({{1, 10}, {2, 100}, {3, 20}});
    const RunResult b = RunOf({{1, 15}, {3, 25}});
    const std::vector<PairedDifference> differences = ComparePaired(a, b);
    ASSERT_GE(differences.size(), 2u);
    const PairedDifference& length = differences[1];
    EXPECT_EQ(length.figure, "length (trays)");
    EXPECT_EQ(length.pairs, 2);
    EXPECT_DOUBLE_EQ(length.meanA, 15);
    EXPECT_DOUBLE_EQ(length.meanDifference, 5);
    // Every pair differs by exactly 5: no spread, so the interval is the point and it is clear.
    EXPECT_DOUBLE_EQ(length.low, 5);
    EXPECT_DOUBLE_EQ(length.high, 5);
    EXPECT_TRUE(length.clear());

    const PairedDifference noisy = ComparePaired(RunOf({{1, 10}, {2, 30}}), RunOf({{1, 30}, {2, 10}}))[1];
    EXPECT_DOUBLE_EQ(noisy.meanDifference, 0);
    EXPECT_FALSE(noisy.clear());
}

}  // namespace
}  // namespace Tolm::Sim
