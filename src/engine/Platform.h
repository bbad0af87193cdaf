// What a backend (a window, or the headless driver) gives the engine.
#pragma once
#include <string>

#include "engine/Time.h"

namespace Tolm {

class AudioDevice;
class Files;
struct PlatformServices;

class Platform {
public:
    virtual ~Platform() = default;
    // Seconds since the process started: virtual in headless runs.
    virtual double RealSeconds() const = 0;
    virtual LocalDateTime LocalNow() const = 0;
    virtual AudioDevice& audio() = 0;
    virtual PlatformServices& services() = 0;
    // The file layer the stores write through.
    virtual Files& files() = 0;
};

}  // namespace Tolm
