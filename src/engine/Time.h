// The clocks game code reads: game time (scaled), real time, scene time and the local date.
#pragma once
#include <string>

namespace Tolm {

struct LocalDateTime {
    int year = 2026, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    // "dd/MM/yyyy", the format stored dates use.
    std::string DateText() const;
    // Parses "dd/MM/yyyy HH:mm:ss" (the time part is optional); false when it is not one.
    static bool Parse(const std::string& text, LocalDateTime& out);
    // The same moment `seconds` later, across days, months and years.
    LocalDateTime AddSeconds(double seconds) const;
};

struct Clock {
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    double time = 0;  // game seconds since start, scaled
    double unscaledTime = 0;
    float timeScale = 1;
    long frameCount = 0;
};

// Free accessors over the running engine's clock.
namespace Time {
float deltaTime();
float unscaledDeltaTime();
double time();
double unscaledTime();
double realtimeSinceStartup();
// Game seconds since the active scene finished loading.
double timeSinceLevelLoad();
float timeScale();
void SetTimeScale(float scale);
long frameCount();
LocalDateTime Now();
}  // namespace Time

}  // namespace Tolm
