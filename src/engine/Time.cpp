#include "engine/Time.h"

#include <cstdio>

#include "engine/Engine.h"
#include "engine/Platform.h"

namespace Tolm {

namespace {

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

}  // namespace

std::string LocalDateTime::DateText() const {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", day, month, year);
    return buf;
}

bool LocalDateTime::Parse(const std::string& text, LocalDateTime& out) {
    LocalDateTime t{};
    t.hour = t.minute = t.second = 0;
    char tail = 0;
    int n = std::sscanf(text.c_str(), "%2d/%2d/%4d %2d:%2d:%2d%c", &t.day, &t.month, &t.year, &t.hour,
                        &t.minute, &t.second, &tail);
    if (n != 3 && n != 6) return false;
    if (t.year < 1970 || t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1 ||
        t.day > DaysInMonth(t.year, t.month) || t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 ||
        t.second < 0 || t.second > 59)
        return false;
    out = t;
    return true;
}

LocalDateTime LocalDateTime::AddSeconds(double seconds) const {
    LocalDateTime t = *this;
    long long total = (long long)t.hour * 3600 + t.minute * 60 + t.second + (long long)seconds;
    long long days = total / 86400;
    total %= 86400;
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
float deltaTime() {
    return Engine::Get().clock().deltaTime;
}
float unscaledDeltaTime() {
    return Engine::Get().clock().unscaledDeltaTime;
}
double time() {
    return Engine::Get().clock().time;
}
double unscaledTime() {
    return Engine::Get().clock().unscaledTime;
}
double realtimeSinceStartup() {
    return Engine::Get().platform().RealSeconds();
}
double timeSinceLevelLoad() {
    Engine& e = Engine::Get();
    Scene* s = e.scenes().activeScene();
    return e.clock().time - (s ? s->loadTime() : 0.0);
}
float timeScale() {
    return Engine::Get().clock().timeScale;
}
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
