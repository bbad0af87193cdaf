#include "engine/Numbers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <optional>
#include <utility>

namespace Tolm {
namespace {

TEST(Numbers, AnIntegerIsTheWholeTextAndInRange) {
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
    for (auto [text, expected] : cases) EXPECT_EQ(ParseInteger<int>(text), expected) << '"' << text << '"';
    EXPECT_EQ(ParseInteger<int64_t>("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(ParseInteger<int64_t>("9223372036854775808"), std::nullopt);

    // A caller's range: both ends inclusive.
    const std::pair<const char*, std::optional<int>> slots[] = {
        {"0", 0}, {"2", 2}, {"3", std::nullopt}, {"-1", std::nullopt}};
    for (auto [text, expected] : slots) EXPECT_EQ(ParseInteger<int>(text, 0, 2), expected) << text;
}

TEST(Numbers, ARealIsTheWholeTextAndFinite) {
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
    for (auto [text, expected] : cases) EXPECT_EQ(ParseReal<double>(text), expected) << '"' << text << '"';
    EXPECT_EQ(ParseReal<float>("1e39"), std::nullopt) << "beyond float";
    EXPECT_EQ(ParseReal<float>("0.25"), 0.25f);
    EXPECT_EQ(ParseReal<float>("0.1"), 0.1f) << "rounded once, to float";
}

TEST(Numbers, AFloatIsWrittenAsItsShortestDecimal) {
    const std::pair<float, double> cases[] = {
        {0.1f, 0.1}, {3.0f, 3.0}, {-2.5f, -2.5}, {1e-7f, 1e-7}, {16777216.0f, 16777216.0}, {0.3f, 0.3}};
    for (auto [value, expected] : cases) EXPECT_EQ(ShortestDouble(value), expected) << value;
    for (float value : {1.0f / 3.0f, 123456.79f, 3.4028235e38f})
        EXPECT_EQ(float(ShortestDouble(value)), value) << "reads back: " << value;
}

}  // namespace
}  // namespace Tolm
