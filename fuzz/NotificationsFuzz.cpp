// The notification contents and their times of day: any text reads as entries or is refused,
// never a crash; a time the reader takes is a time of day, and written back in full form it
// reads as the same time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/Json.h"
#include "engine/Logger.h"
#include "fuzz/FuzzSupport.h"
#include "services/NotificationManager.h"

using namespace Tolm;

namespace {

std::string TwoDigits(int32_t value) {
    return (value < 10 ? "0" : "") + std::to_string(value);
}

void CheckTime(std::string_view text) {
    std::string error;
    const std::optional<TimeSpan> span = TimeSpan::Parse(text, error);
    TOLM_FUZZ_CHECK(span.has_value() == error.empty());
    if (!span) return;
    TOLM_FUZZ_CHECK(span->days >= 0 && span->days <= 10675199);
    TOLM_FUZZ_CHECK(span->hours >= 0 && span->hours <= 23);
    TOLM_FUZZ_CHECK(span->minutes >= 0 && span->minutes <= 59);
    TOLM_FUZZ_CHECK(span->seconds >= 0 && span->seconds <= 59);
    const std::string full = std::to_string(span->days) + "." + TwoDigits(span->hours) + ":" +
                             TwoDigits(span->minutes) + ":" + TwoDigits(span->seconds);
    const std::optional<TimeSpan> again = TimeSpan::Parse(full, error);
    TOLM_FUZZ_CHECK(again && again->days == span->days && again->hours == span->hours &&
                    again->minutes == span->minutes && again->seconds == span->seconds);
    // The fire time keeps the time of day whatever the day count the entry gives.
    NotificationContent content;
    content.time = *span;
    content.day = NotificationManager::MAX_DAYS_AHEAD;
    const LocalDateTime fire =
        NotificationManager::FireTime(LocalDateTime{2026, 12, 31, 23, 59, 59}, content);
    TOLM_FUZZ_CHECK(fire.hour == span->hours && fire.minute == span->minutes && fire.second == span->seconds);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Logger::ScopedCapture quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckTime(text);
    const std::optional<nlohmann::ordered_json> document = ParseJson(text);
    if (!document) return 0;
    for (const nlohmann::ordered_json& entry : GetArray(*document, "notification")) {
        (void)GetInt(entry, "id", 0);
        (void)GetInt(entry, "day", 0);
        (void)GetString(entry, "title", "");
        CheckTime(GetString(entry, "time", ""));
    }
    return 0;
}
