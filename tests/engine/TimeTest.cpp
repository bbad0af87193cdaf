/*
 * Checks the date parser against one table of texts: day first, then month, then a four-digit
 * year. An accepted row lists the fields it must yield; a refused row ends after the return value
 * is compared. Leaving out the time gives midnight, but a time once begun needs all three parts.
 */
#include "engine/Time.h"

#include <gtest/gtest.h>

#include <string>

namespace Tolm {
namespace {

TEST(LocalDateTime, ParsesADateWithAnOptionalTimeAndNothingElse) {
    struct Case {
        const char* text;
        bool ok;
        // Stays at its default in refused rows, where it is not read.
        LocalDateTime expected{};
    };
    const Case cases[] = {
        {"28/02/2027 23:59:30",
         true,
         {.year = 2027, .month = 2, .day = 28, .hour = 23, .minute = 59, .second = 30}},
        {"1/3/2026", true, {.year = 2026, .month = 3, .day = 1, .hour = 0, .minute = 0, .second = 0}},
        {"29/02/2028 0:0:0",
         true,
         {.year = 2028, .month = 2, .day = 29, .hour = 0, .minute = 0, .second = 0}},
        {"29/02/2027", false},
        {"31/04/2026", false},
        {"2026-01-01", false},
        {"01/01/26", false},
        {"01/01/20260", false},
        {"01/01/2026 24:00:00", false},
        {"01/01/2026 10:00", false},
        {"01/01/2026 10:00:00x", false},
        {"01/01/2026 ", false},
        {"+1/01/2026", false},
        {"", false},
    };
    for (const Case& c : cases) {
        LocalDateTime parsed{};
        // The quotes in the message make an empty text or a trailing space visible.
        ASSERT_EQ(LocalDateTime::Parse(c.text, parsed), c.ok) << '"' << c.text << '"';
        if (!c.ok) continue;
        EXPECT_EQ(parsed.day, c.expected.day) << c.text;
        EXPECT_EQ(parsed.month, c.expected.month) << c.text;
        EXPECT_EQ(parsed.year, c.expected.year) << c.text;
        EXPECT_EQ(parsed.hour, c.expected.hour) << c.text;
        EXPECT_EQ(parsed.minute, c.expected.minute) << c.text;
        EXPECT_EQ(parsed.second, c.expected.second) << c.text;
    }
}

}  // namespace
}  // namespace Tolm
