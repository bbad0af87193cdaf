/*
 * Converts between numbers and decimal text in both directions. Parsing checks the grammar first
 * and only then lets the C library compute the value, refusing what the type cannot hold. Writing
 * tries growing digit counts until the text reads back as the same value, so the precision of the
 * type decides the length.
 */
#include "engine/Numbers.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Tolm {

namespace NumbersDetail {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The C library reads the text once it is known to be a plain decimal, so its own extras (blanks,
// hex, "inf") never apply; the program keeps the "C" locale, whose decimal point is '.'.
template <typename Real, typename Convert>
std::optional<Real> Converted(std::string_view text, Convert convert) {
    if (!IsDecimalText(text)) return std::nullopt;
    // The C functions need a terminating zero, which a string_view does not promise.
    const std::string copy(text);
    // strtof and strtod never reset errno, so an earlier ERANGE would make a plain "0" look like
    // an underflow below.
    errno = 0;
    char* end = nullptr;
    const Real value = convert(copy.c_str(), &end);
    // Overflow arrives as infinity and is refused here: "1e39" fails as a float but parses as a
    // double.
    if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return std::nullopt;
    if (errno == ERANGE && value == 0) return std::nullopt;  // too small: it would read as 0
    return value;
}

}  // namespace

// Accepts an optional minus, digits with at most one point, and an optional exponent. One mantissa
// digit on either side of the point is enough: "5." and "-.5e3" pass, while "", ".", "+1", "1e"
// and " 1" do not.
bool IsDecimalText(std::string_view text) {
    size_t at = 0;
    const auto digits = [&] {
        const size_t from = at;
        while (at < text.size() && IsDigit(text[at])) ++at;
        return at - from;
    };
    if (at < text.size() && text[at] == '-') ++at;
    size_t mantissa = digits();
    if (at < text.size() && text[at] == '.') {
        ++at;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        if (digits() == 0) return false;
    }
    return at == text.size();
}

std::optional<float> ParseFloat(std::string_view text) {
    return Converted<float>(text, [](const char* s, char** end) { return std::strtof(s, end); });
}

std::optional<double> ParseDouble(std::string_view text) {
    return Converted<double>(text, [](const char* s, char** end) { return std::strtod(s, end); });
}

}  // namespace NumbersDetail

namespace {

template <typename Real, typename ReadBack>
std::string Shortest(Real value, ReadBack readBack) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    if (value == 0) return std::signbit(value) ? "-0" : "0";
    char exponentForm[48];
    int digits = 1;
    for (; digits < 17; ++digits) {
        std::snprintf(exponentForm, sizeof exponentForm, "%.*e", digits - 1, double(value));
        if (readBack(exponentForm) == value) break;
    }
    // The loop ended without a match at 16 digits; 17 always identify a double.
    if (digits == 17) std::snprintf(exponentForm, sizeof exponentForm, "%.*e", digits - 1, double(value));
    const char* e = std::strchr(exponentForm, 'e');
    const int exponent = e ? std::atoi(e + 1) : 0;
    // The same significant digits written out in full.
    char fixedForm[400];
    // The decimals are those digits left after the point. 3.75 needs 3 digits at exponent 0, so 2
    // decimals; 2000 needs 1 digit at exponent 3, so none.
    std::snprintf(fixedForm, sizeof fixedForm, "%.*f", std::max(0, digits - 1 - exponent), double(value));
    // A tie goes to the plain form: 10000 stays as it is, 100000 becomes "1e+05".
    return std::strlen(fixedForm) <= std::strlen(exponentForm) ? fixedForm : exponentForm;
}

}  // namespace

std::string ShortestText(double value) {
    return Shortest(value, [](const char* text) { return std::strtod(text, nullptr); });
}

std::string ShortestText(float value) {
    return Shortest(value, [](const char* text) { return std::strtof(text, nullptr); });
}

double ShortestDouble(float value) {
    if (!std::isfinite(value)) return double(value);
    char buffer[32];
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, double(value));
        if (std::strtof(buffer, nullptr) == value) return std::strtod(buffer, nullptr);
    }
    return double(value);  // nine significant digits always read back; not reached
}

}  // namespace Tolm
