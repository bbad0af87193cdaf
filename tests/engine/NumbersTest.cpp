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
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"0.5", 0.5},           {"-2", -2.0},          {"1e3", 1000.0},       {"3", 3.0},
        {"", std::nullopt},     {" 1", std::nullopt},  {"1 ", std::nullopt},  {"+1", std::nullopt},
        {"1.5x", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt}, {"1e999", std::nullopt}};
    for (auto [text, expected] : cases) EXPECT_EQ(ParseReal<double>(text), expected) << '"' << text << '"';
    EXPECT_EQ(ParseReal<float>("1e39"), std::nullopt) << "beyond float";
    EXPECT_EQ(ParseReal<float>("0.25"), 0.25f);
}

}  // namespace
}  // namespace Tolm
