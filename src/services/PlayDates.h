// The stored "dd/MM/yyyy" dates: the first play and the last counted ad click.
#pragma once
#include <string>

#include "engine/Time.h"

namespace Tolm::PlayDates {

// Exactly "dd/MM/yyyy" with a real calendar date; false for anything else, a time part included.
bool ParseDate(const std::string& text, LocalDateTime& out);
// Whole days from midnight of the stored date to `now`, truncated toward zero; 0 when the text
// is empty or not a date.
int DaysSince(const std::string& dateText, const LocalDateTime& now);
bool IsSameDay(const std::string& dateText, const LocalDateTime& now);

}  // namespace Tolm::PlayDates
