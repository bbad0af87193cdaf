/*
 * Checks the search for entries stamped later than a given time. It walks back from the newest
 * entry, stops at the first one that is not later, and returns the matches oldest first.
 */
#include "pieces/TimedSequence.h"

#include <gtest/gtest.h>

namespace Tolm {
namespace {

TimedSequence<int> Samples() {
    TimedSequence<int> s;
    s.Add(1, 0.10f);
    s.Add(2, 0.20f);
    s.Add(3, 0.30f);
    s.Add(4, 0.40f);
    return s;
}

TEST(TimedSequence, TrailingEntriesLaterThanATimeComeOldestFirst) {
    const TimedSequence<int> s = Samples();
    const std::pair<float, std::vector<int>> cases[] = {
        {0.25f, {3, 4}},
        {0.30f, {4}},
        {0.40f, {}},
        {0.0f, {1, 2, 3, 4}},
    };
    for (const auto& [time, expected] : cases) EXPECT_EQ(s.FindElementsLaterThan(time), expected) << time;
}

TEST(TimedSequence, LastTimeIsTheOldestReturnedStampOrTheTimeItself) {
    const TimedSequence<int> s = Samples();
    float last = -1;
    // Entries 2, 3 and 4 are later than 0.15, so the oldest returned stamp is 0.20.
    s.FindElementsLaterThan(0.15f, last);
    EXPECT_FLOAT_EQ(last, 0.20f);
    s.FindElementsLaterThan(0.5f, last);
    EXPECT_FLOAT_EQ(last, 0.5f);
    TimedSequence<int> empty;
    EXPECT_TRUE(empty.FindElementsLaterThan(0.0f, last).empty());
    EXPECT_FLOAT_EQ(last, 0.0f);
}

TEST(TimedSequence, PredicateFiltersWithoutStoppingTheScan) {
    const TimedSequence<int> s = Samples();
    // 4 and 2 are filtered out, yet the scan goes on to reach 1.
    EXPECT_EQ(s.FindElementsLaterThan(0.0f, [](const int& v) { return v % 2 == 1; }),
              (std::vector<int>{1, 3}));
}

// The scan stops at the first old entry even when older entries are later again.
TEST(TimedSequence, AnEqualStampEndsTheScan) {
    TimedSequence<int> s;
    s.Add(1, 0.5f);
    s.Add(2, 0.2f);
    s.Add(3, 0.6f);
    // 3 is taken, 2 has an equal stamp and ends the scan, so 1 is not reached although 0.5 is
    // later.
    EXPECT_EQ(s.FindElementsLaterThan(0.2f), (std::vector<int>{3}));
}

}  // namespace
}  // namespace Tolm
