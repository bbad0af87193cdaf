/*
 * Does calendar arithmetic on local dates and gives game code short functions over the engine's
 * clocks. Parse reads the three-number groups through ReadFields and checks their ranges;
 * AddSeconds carries seconds into days, months and years with the same month lengths. The
 * functions in the Time namespace fetch the engine on each call and keep no state of their own.
 */
#include "engine/Time.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string_view>

#include "engine/Engine.h"
#include "engine/FrameCode.h"
#include "engine/Numbers.h"
#include "engine/Platform.h"

namespace Tolm {

namespace {

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// m must be 1 to 12, as it indexes the table.
int DaysInMonth(int y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Three numbers of at most `digits` digits each, between separators: "dd/MM/yyyy" or "HH:mm:ss".
bool ReadFields(std::string_view text, char separator, std::array<int*, 3> fields,
                std::array<size_t, 3> digits) {
    for (size_t i = 0; i < fields.size(); ++i) {
        // The last field takes the whole rest. For "05/03/2026" the ends are 2, 2 and 4, each
        // within its digit limit.
        const size_t end = i + 1 < fields.size() ? text.find(separator) : text.size();
        if (end == std::string_view::npos || end > digits[i]) return false;
        const std::optional<int> value = ParseInteger<int>(text.substr(0, end), 0);
        if (!value) return false;
        *fields[i] = *value;
        // After the last field there is no separator to skip, so the cut is held to the text's
        // length.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return true;
}

}  // namespace

std::string LocalDateTime::DateText() const {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", day, month, year);
    return buf;
}

// Works on a local copy, so out keeps its old value when the text is refused.
bool LocalDateTime::Parse(const std::string& text, LocalDateTime& out) {
    LocalDateTime t{};
    t.hour = t.minute = t.second = 0;
    const std::string_view whole = text;
    const size_t blank = whole.find(' ');
    if (!ReadFields(whole.substr(0, blank), '/', {&t.day, &t.month, &t.year}, {2, 2, 4})) return false;
    if (blank != std::string_view::npos &&
        !ReadFields(whole.substr(blank + 1), ':', {&t.hour, &t.minute, &t.second}, {2, 2, 2}))
        return false;
    // The month is checked before DaysInMonth uses it as an index.
    if (t.year < 1970 || t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1 ||
        t.day > DaysInMonth(t.year, t.month) || t.hour > 23 || t.minute > 59 || t.second > 59)
        return false;
    out = t;
    return true;
}

LocalDateTime LocalDateTime::AddSeconds(double seconds) const {
    LocalDateTime t = *this;
    // The cast drops the fraction of a second, towards zero.
    long long total = (long long)t.hour * 3600 + t.minute * 60 + t.second + (long long)seconds;
    long long days = total / 86400;
    total %= 86400;
    // Division rounds towards zero, so a negative rest borrows a day: midnight minus 1 second
    // gives 86399 and day -1, which is 23:59:59 the day before.
    if (total < 0) {
        total += 86400;
        --days;
    }
    t.hour = int(total / 3600);
    t.minute = int(total / 60 % 60);
    t.second = int(total % 60);
    for (; days > 0; --days) {
        if (++t.day > DaysInMonth(t.year, t.month)) {
            t.day = 1;
            if (++t.month > 12) {
                t.month = 1;
                ++t.year;
            }
        }
    }
    // The month steps back before its length is looked up: one day before 01/03/2024 is
    // 29/02/2024.
    for (; days < 0; ++days) {
        if (--t.day < 1) {
            if (--t.month < 1) {
                t.month = 12;
                --t.year;
            }
            t.day = DaysInMonth(t.year, t.month);
        }
    }
    return t;
}

namespace Time {
TOLM_FRAME_CODE float deltaTime() {
    return Engine::Get().clock().deltaTime;
}
float unscaledDeltaTime() {
    return Engine::Get().clock().unscaledDeltaTime;
}
double time() {
    return Engine::Get().clock().time;
}
TOLM_FRAME_CODE double unscaledTime() {
    return Engine::Get().clock().unscaledTime;
}
// Asks the platform at the moment of the call, whereas unscaledTime returns the value stored in
// the clock.
double realtimeSinceStartup() {
    return Engine::Get().platform().RealSeconds();
}
// Without an active scene this is the whole game time.
double timeSinceLevelLoad() {
    Engine& e = Engine::Get();
    Scene* s = e.scenes().activeScene();
    return e.clock().time - (s ? s->loadTime() : 0.0);
}
float timeScale() {
    return Engine::Get().clock().timeScale;
}
// A negative scale becomes 0, so game time can stand still but not run backwards.
void SetTimeScale(float scale) {
    Engine::Get().clock().timeScale = scale < 0 ? 0 : scale;
}
long frameCount() {
    return Engine::Get().clock().frameCount;
}
LocalDateTime Now() {
    return Engine::Get().platform().LocalNow();
}
}  // namespace Time

}  // namespace Tolm
