// What a backend (a window, or the headless driver) gives the engine.
#pragma once
#include <string>

#include "engine/Time.h"

namespace Tolm {

class AudioDevice;
class Files;
struct DrawList;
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
    // What a screen not shown yet draws once open, in logical pixels: a window may prepare those
    // pictures for its own size while it idles, so the frame that opens the screen does not wait.
    virtual void PrepareAhead(const DrawList& list) { (void)list; }
};

}  // namespace Tolm
