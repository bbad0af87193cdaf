/*
 * Checks conversion between text and numbers in both directions. Parsing is driven by tables that
 * pair a text with the value it must give, or with nullopt where the text must be refused, so a
 * new rule usually means one more row. Writing is held against an independent answer: literal
 * decimals for ShortestDouble, and std::to_chars, through LibraryShortest, for ShortestText. The
 * last test adds 5000 bit patterns from a generator with a fixed seed, so a failing draw comes
 * back on the next run.
 */
#include "engine/Numbers.h"

#include <gtest/gtest.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <cstdint>
#include <optional>
#include <utility>

namespace Tolm {
namespace {

TEST(Numbers, AnIntegerIsTheWholeTextAndInRange) {
    // Leading zeros stay decimal, so "007" is 7. The refused rows are values past either int
    // limit, texts without a digit, and texts holding anything besides one leading minus and
    // digits.
    const std::pair<const char*, std::optional<int>> cases[] = {{"0", 0},
                                                                {"42", 42},
                                                                {"-7", -7},
                                                                {"007", 7},
                                                                {"2147483647", INT_MAX},
                                                                {"-2147483648", INT_MIN},
                                                                {"2147483648", std::nullopt},
                                                                {"-2147483649", std::nullopt},
                                                                {"99999999999999999999", std::nullopt},
                                                                {"", std::nullopt},
                                                                {"-", std::nullopt},
                                                                {"+3", std::nullopt},
                                                                {" 3", std::nullopt},
                                                                {"3 ", std::nullopt},
                                                                {"3,4", std::nullopt},
                                                                {"7-2", std::nullopt},
                                                                {"1.5", std::nullopt},
                                                                {"0x10", std::nullopt},
                                                                {"abc", std::nullopt}};
    // The quotes in the message make blanks visible, since " 3" and "3 " would otherwise look
    // alike in a failure.
    for (auto [text, expected] : cases) EXPECT_EQ(ParseInteger<int>(text), expected) << '"' << text << '"';
    // The limit follows the type argument: 2^63 - 1 is accepted as int64_t and the next integer is
    // refused.
    EXPECT_EQ(ParseInteger<int64_t>("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(ParseInteger<int64_t>("9223372036854775808"), std::nullopt);

    // A caller's range: both ends inclusive.
    const std::pair<const char*, std::optional<int>> slots[] = {
        {"0", 0}, {"2", 2}, {"3", std::nullopt}, {"-1", std::nullopt}};
    // "3" gives nullopt and is not clamped to 2. "-1" is a well-formed int, so only the range
    // refuses it.
    for (auto [text, expected] : slots) EXPECT_EQ(ParseInteger<int>(text, 0, 2), expected) << text;
}

TEST(Numbers, ARealIsTheWholeTextAndFinite) {
    // A digit is needed on at least one side of the point, so ".5" and "5." pass while "." does
    // not, and an exponent needs digits on both sides of its letter. The range is checked at both
    // ends: 1e999 overflows, and 1e-400 is refused rather than rounded to zero, while 1e-310 is
    // subnormal but still representable and so accepted.
    const std::pair<const char*, std::optional<double>> cases[] = {{"0.5", 0.5},
                                                                   {"-2", -2.0},
                                                                   {"1e3", 1000.0},
                                                                   {"3", 3.0},
                                                                   {"", std::nullopt},
                                                                   {" 1", std::nullopt},
                                                                   {"1 ", std::nullopt},
                                                                   {"+1", std::nullopt},
                                                                   {"1.5x", std::nullopt},
                                                                   {"inf", std::nullopt},
                                                                   {"nan", std::nullopt},
                                                                   {"1e999", std::nullopt},
                                                                   {".5", 0.5},
                                                                   {"5.", 5.0},
                                                                   {"-.5e-1", -0.05},
                                                                   {"1E+2", 100.0},
                                                                   {"1e", std::nullopt},
                                                                   {"e5", std::nullopt},
                                                                   {".", std::nullopt},
                                                                   {"-", std::nullopt},
                                                                   {"0x10", std::nullopt},
                                                                   {"1.2.3", std::nullopt},
                                                                   {"--1", std::nullopt},
                                                                   {"INF", std::nullopt},
                                                                   {"1e-400", std::nullopt},
                                                                   {"1e-310", 1e-310},
                                                                   {"1,5", std::nullopt}};
    // Exact comparison is right here: the literal is the double nearest to the decimal, and the
    // parser must arrive at that same double.
    for (auto [text, expected] : cases) EXPECT_EQ(ParseReal<double>(text), expected) << '"' << text << '"';
    // 1e39 would fit a double, so this fails unless the range check is made for the target type,
    // whose largest value is about 3.4e38.
    EXPECT_EQ(ParseReal<float>("1e39"), std::nullopt) << "beyond float";
    EXPECT_EQ(ParseReal<float>("0.25"), 0.25f);
    EXPECT_EQ(ParseReal<float>("0.1"), 0.1f) << "rounded once, to float";
}

TEST(Numbers, AFloatIsWrittenAsItsShortestDecimal) {
    // A plain widening would not pass: 0.1f becomes 0.10000000149011612 as a double, while the
    // double wanted is the one nearest to the short text 0.1.
    const std::pair<float, double> cases[] = {
        {0.1f, 0.1}, {3.0f, 3.0}, {-2.5f, -2.5}, {1e-7f, 1e-7}, {16777216.0f, 16777216.0}, {0.3f, 0.3}};
    for (auto [value, expected] : cases) EXPECT_EQ(ShortestDouble(value), expected) << value;
    // Here only the way back to float is checked. The largest float is the delicate one: its short
    // decimal 3.4028235e38 lies slightly above its exact value, yet must narrow to that float and
    // not to infinity.
    for (float value : {1.0f / 3.0f, 123456.79f, 3.4028235e38f})
        EXPECT_EQ(float(ShortestDouble(value)), value) << "reads back: " << value;
}

// The library's own shortest form is the reference where it has one.
template <typename Real>
std::string LibraryShortest(Real value) {
    // The longest shortest form of a double has 24 characters, as in -1.7976931348623157e+308, so
    // the buffer cannot run out and the error code needs no check.
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating zero, so the end of the text comes from result.ptr.
    return std::string(buffer, result.ptr);
}

TEST(Numbers, ShortestTextIsWhatToCharsWrites) {
    // Several values sit around the switch between plain and exponent notation. The library takes
    // the shorter form and prefers the plain one on a tie: 0.001 ties with 1e-03 and stays plain,
    // while 0.0001 is longer than 1e-04 and changes. The smallest subnormal, the largest double
    // and both zeros are here as well.
    for (double value :
         {3.75, 2000.0, 0.1, -2.5, 1e-7, 1e20, 123456789.0, 1.0 / 3.0, 5e-324, 1.7976931348623157e308, 0.0,
          -0.0, 100.0, 1e15, 1e16, 1e17, 0.001, 0.0001, 12345.678})
        EXPECT_EQ(ShortestText(value), LibraryShortest(value)) << value;
    // Floats need digits chosen for their own precision: 0.1f has to give 0.1, not the longer
    // digits of its value as a double.
    for (float value : {3.75f, 2000.0f, 0.1f, 1e-7f, 16777216.0f, 3.4028235e38f, 1.0f / 3.0f, 0.3f})
        EXPECT_EQ(ShortestText(value), LibraryShortest(value)) << value;
    std::mt19937_64 random(7);
    for (int i = 0; i < 5000; ++i) {
        // Random bits, unlike random reals from an interval, reach the whole span of exponents.
        // memcpy reinterprets them without breaking the aliasing rules.
        const uint64_t bits = random();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        // Some bit patterns are infinities or NaNs, which are left out of the comparison.
        if (std::isfinite(d)) {
            // ASSERT stops at the first bad draw instead of reporting thousands, and the raw bits
            // in the message identify the value exactly.
            ASSERT_EQ(ShortestText(d), LibraryShortest(d)) << bits;
        }
        float f;
        const uint32_t fbits = uint32_t(bits >> 32);
        std::memcpy(&f, &fbits, sizeof f);
        if (std::isfinite(f)) {
            ASSERT_EQ(ShortestText(f), LibraryShortest(f)) << fbits;
        }
        // Numbers of everyday size too: scores, seconds, scales.
        const double everyday = double(int64_t(bits % 2000001) - 1000000) / 1000.0;
        // The remainder runs from 0 to 2000000, so the value lies between -1000 and 1000 in steps
        // of 0.001: a remainder of 1012345 gives 12.345.
        ASSERT_EQ(ShortestText(everyday), LibraryShortest(everyday)) << everyday;
    }
}

}  // namespace
}  // namespace Tolm
