// Numbers written inside texts (script lines, options, stored lists, remote values): the whole
// text is the number and in range, or the answer is nullopt. std::from_chars, never stoi, which
// throws, skips blanks, reads "3x" as 3 and depends on the locale.
#pragma once
#include <charconv>
#include <cmath>
#include <concepts>
#include <limits>
#include <optional>
#include <string_view>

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

// A decimal or exponent form; "inf", "nan" and values beyond the type's range are refused.
template <std::floating_point Real>
std::optional<Real> ParseReal(std::string_view text) {
    if (text.empty()) return std::nullopt;
    Real value = 0;
    const char* last = text.data() + text.size();
    auto [end, ec] = std::from_chars(text.data(), last, value);
    if (ec != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
    return value;
}

// a + b, held at the int limits: stored counters stop there instead of wrapping, which for a
// signed int is undefined.
constexpr int SaturatingAdd(int a, double b) {
    const double sum = double(a) + b;
    if (!(sum < double(std::numeric_limits<int>::max()))) return std::numeric_limits<int>::max();
    if (!(sum > double(std::numeric_limits<int>::min()))) return std::numeric_limits<int>::min();
    return int(sum);
}

}  // namespace Tolm
