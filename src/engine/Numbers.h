// Numbers written inside texts (script lines, options, stored lists, remote values): the whole
// text is the number and in range, or the answer is nullopt. Never stoi, which throws, skips
// blanks, reads "3x" as 3 and depends on the locale.
#pragma once
#include <charconv>
#include <cmath>
#include <concepts>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace Tolm {

// Decimal digits with an optional leading '-': no '+', no blanks, no "0x".
template <std::integral Int>
std::optional<Int> ParseInteger(std::string_view text, Int min = std::numeric_limits<Int>::min(),
                                Int max = std::numeric_limits<Int>::max()) {
    if (text.empty()) return std::nullopt;
    Int value = 0;
    const char* last = text.data() + text.size();
    auto [end, ec] = std::from_chars(text.data(), last, value);
    if (ec != std::errc() || end != last || value < min || value > max) return std::nullopt;
    return value;
}

namespace NumbersDetail {
// The grammar std::from_chars reads for decimals: [-]digits[.digits][(e|E)[+|-]digits], a digit
// before the exponent; no blanks, no '+' in front, no hex, no "inf" or "nan".
bool IsDecimalText(std::string_view text);
std::optional<float> ParseFloat(std::string_view text);
std::optional<double> ParseDouble(std::string_view text);
}  // namespace NumbersDetail

// A decimal or exponent form; "inf", "nan", values beyond the type's range and values too small
// for it (read as 0) are refused. Not every standard library reads floating point with
// std::from_chars, so the text is checked here and converted by the C library.
template <std::floating_point Real>
std::optional<Real> ParseReal(std::string_view text) {
    static_assert(std::is_same_v<Real, float> || std::is_same_v<Real, double>, "float or double");
    if constexpr (std::is_same_v<Real, float>)
        return NumbersDetail::ParseFloat(text);
    else
        return NumbersDetail::ParseDouble(text);
}

// The shortest text that reads back as `value`, in fixed or exponent form, whichever is shorter
// (fixed on a tie): what std::to_chars writes, for libraries without floating-point to_chars.
std::string ShortestText(double value);
std::string ShortestText(float value);

// The shortest decimal that reads back as `value`, as a double: 0.1f is written as 0.1, not as
// 0.100000001490116.
double ShortestDouble(float value);

// a + b, held at the int limits: stored counters stop there instead of wrapping, which for a
// signed int is undefined.
constexpr int SaturatingAdd(int a, double b) {
    const double sum = double(a) + b;
    if (!(sum < double(std::numeric_limits<int>::max()))) return std::numeric_limits<int>::max();
    if (!(sum > double(std::numeric_limits<int>::min()))) return std::numeric_limits<int>::min();
    return int(sum);
}

}  // namespace Tolm
