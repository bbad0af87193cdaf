/*
 * Turns a stored date text into a calendar date and compares it with `now`: DaysSince subtracts
 * day numbers, IsSameDay compares the fields. Text that ParseDate refuses ends as 0 or false, not
 * as an error.
 */
#include "services/PlayDates.h"

namespace Tolm::PlayDates {

namespace {

// Days since 1 January 1970 of a calendar date (proleptic Gregorian).
long long DaysFromCivil(int year, int month, int day) {
    // January and February count as months of the year before, which puts the leap day last. 1
    // January 1970 becomes year 1969, era 4, yoe 369, doy 306, and the result is 0.
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const int yoe = year - int(era * 400);
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

}  // namespace

bool ParseDate(const std::string& text, LocalDateTime& out) {
    if (text.size() != 10 || text[2] != '/' || text[5] != '/') return false;
    return LocalDateTime::Parse(text, out);
}

int DaysSince(const std::string& dateText, const LocalDateTime& now) {
    LocalDateTime first;
    if (!ParseDate(dateText, first)) return 0;
    const long long days =
        DaysFromCivil(now.year, now.month, now.day) - DaysFromCivil(first.year, first.month, first.day);
    // Two days ahead at 10:00 gives -172800 + 36000 = -136800 seconds, so -1.
    const long long seconds = days * 86400 + now.hour * 3600LL + now.minute * 60LL + now.second;
    return int(seconds / 86400);  // toward zero: a date later today or tomorrow is day 0
}

bool IsSameDay(const std::string& dateText, const LocalDateTime& now) {
    LocalDateTime date;
    return ParseDate(dateText, date) && date.year == now.year && date.month == now.month &&
           date.day == now.day;
}

}  // namespace Tolm::PlayDates
