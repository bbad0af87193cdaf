/*
 * Pins the random generator down from two sides: exact outputs for known seeds, and limits that
 * many draws must respect. Each test seeds its own generator, and the expected numbers depend on
 * the order of the draws, because integer, float and range calls all advance the same state.
 * Inserting a draw before a fixed expectation therefore changes it.
 */
#include "engine/Random.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <vector>

namespace Tolm {
namespace {

// Worked out independently of this code from the published xoshiro256** and splitmix64
// definitions, so a change of algorithm or seeding shows up here.
TEST(Random, SeedGivesTheSameSequenceOnEveryPlatform) {
    struct Case {
        uint64_t seed;
        uint64_t first[3];
    };
    const Case cases[] = {{0, {0x99ec5f36cb75f2b4ull, 0xbf6e1f784956452aull, 0x1a5f849d4933e6e0ull}},
                          {1, {0xb3f2af6d0fc710c5ull, 0x853b559647364ceaull, 0x92f89756082a4514ull}},
                          {42, {0x15780b2e0c2ec716ull, 0x6104d9866d113a7eull, 0xae17533239e499a1ull}}};
    for (const Case& c : cases) {
        Random random(c.seed);
        for (uint64_t expected : c.first) EXPECT_EQ(random.NextU64(), expected) << "seed " << c.seed;
    }

    // A new generator, so these ten draws start at the beginning of the sequence for seed 1. The
    // upper bound is exclusive: Range(0, 10) yields digits 0 to 9.
    Random random(1);
    std::vector<int> digits;
    for (int i = 0; i < 10; ++i) digits.push_back(random.Range(0, 10));
    EXPECT_EQ(digits, (std::vector<int>{7, 2, 0, 3, 1, 2, 6, 9, 1, 8}));

    random.Seed(7);
    EXPECT_FLOAT_EQ(random.value(), 0.700576484f);
    EXPECT_FLOAT_EQ(random.value(), 0.278751224f);
    EXPECT_FLOAT_EQ(random.value(), 0.839627504f);
}

TEST(Random, ReseedingRestartsTheSequence) {
    Random a(99);
    const uint64_t first = a.NextU64();
    a.NextU64();
    a.Seed(99);
    EXPECT_EQ(a.NextU64(), first);
}

TEST(Random, IntRangeKeepsToItsBounds) {
    Random random(3);
    // An empty or reversed integer range returns its first argument, so Range(5, -3) gives 5 and
    // not -3.
    EXPECT_EQ(random.Range(5, 5), 5);
    EXPECT_EQ(random.Range(5, -3), 5);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(random.Range(-4, -3), -4);

    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int v = random.Range(-2, 3);
        ASSERT_GE(v, -2);
        ASSERT_LT(v, 3);
        seen.insert(v);
    }
    EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1, 2}));

    // Seeing both signs shows that the wide span, 2^32 - 1 values, has not collapsed into one
    // half.
    bool negative = false, positive = false;
    for (int i = 0; i < 200; ++i) {
        const int v = random.Range(INT_MIN, INT_MAX);  // a span that does not fit an int
        ASSERT_LT(v, INT_MAX);
        negative |= v < 0;
        positive |= v > 0;
    }
    EXPECT_TRUE(negative && positive);
}

TEST(Random, FloatRangesStayInsideBothEnds) {
    Random random(11);
    float lowest = 1, highest = 0;
    for (int i = 0; i < 100000; ++i) {
        const float v = random.value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    EXPECT_LT(lowest, 0.001f);
    EXPECT_GT(highest, 0.999f);

    // Float ranges may be given in either order. The last pair spans 6e38, more than a float can
    // hold, so computing hi - lo in float would give infinity.
    const std::pair<float, float> ranges[] = {{-1.5f, 2.5f}, {2.5f, -1.5f}, {1e-7f, 2e-7f}, {-3e38f, 3e38f}};
    for (auto [lo, hi] : ranges)
        for (int i = 0; i < 1000; ++i) {
            const float v = random.Range(lo, hi);
            ASSERT_GE(v, std::min(lo, hi)) << lo << ".." << hi;
            ASSERT_LE(v, std::max(lo, hi)) << lo << ".." << hi;
        }
    EXPECT_EQ(random.Range(4.25f, 4.25f), 4.25f);
}

}  // namespace
}  // namespace Tolm
