// The command line and the wiring of platform, services, engine and scenes.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/ScreenSize.h"
#include "engine/Time.h"

namespace Tolm {

// Exit codes other tools rely on.
inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAILURE_RUNTIME = 1;  // cannot open the window, write a file, find the assets
inline constexpr int EXIT_USAGE = 2;            // bad option or bad script line
inline constexpr int EXIT_TIMED_OUT = 3;        // the game never reached the awaited state

struct AppOptions {
    std::string dataDir;  // empty: the per-user folder
    std::string assetsDir;
    std::optional<uint64_t> seed;
    std::optional<LocalDateTime> now;
    int screenHeight = REFERENCE_SCREEN_HEIGHT;
    float windowScale = 0;
    Rect safeArea;  // empty: the whole screen
    std::string remoteConfigUrl;
    std::string ads = "house";
    int adFillFrames = 0;  // 0: like every other SDK answer
    std::string fontPath;  // empty: the default fonts
    bool headless = false;
    std::string scriptPath;  // "-" reads standard input
    std::string dumpPath;
    std::string screenshotPath;
    std::string frameLogPath;  // window: one line per frame
};

// Fills `out` from the arguments. Returns the exit code when the program should stop now
// (0 after --help or --version, EXIT_USAGE with a message for anything it cannot use).
std::optional<int> ParseCommandLine(const std::vector<std::string>& args, AppOptions& out);

// The height of the 720-wide screen for "W:H", or nullopt for a ratio the game cannot use.
std::optional<int> ScreenHeightForAspect(const std::string& aspect);

// Where `cmake --install` puts the assets, relative to the installed binary, so a moved prefix
// still finds them.
#ifndef TOLM_INSTALLED_ASSETS
#define TOLM_INSTALLED_ASSETS "../share/tolm"
#endif
inline constexpr const char* INSTALLED_ASSETS = TOLM_INSTALLED_ASSETS;

// The first assets folder that exists: --assets, then <exe>/assets, the installed folder
// <exe>/../share/tolm, <exe>/../../assets (the source tree above build/release), ./assets.
// Empty (with `error`) when none does.
std::string ResolveAssetsDir(const std::string& requested, const std::string& executableDir,
                             std::string& error);

int RunApp(int argc, char** argv);

}  // namespace Tolm
