/*
 * Turns the command line into settings, finds the folders the game needs and runs it either in an
 * SDL window or headless. RunApp drives everything: it hands a leading "simulate" to the spawn
 * simulator, otherwise lets ParseCommandLine fill an AppOptions, and then builds one GameSetup
 * that RunWindow or RunHeadless consumes. Problems are printed to standard error with the prefix
 * "tolm:" and become an exit code instead of an exception. The order in RunApp matters: assets and
 * data folder are settled first, then the folder lock is taken, and only then are the logger and
 * the engine settings set up.
 */
#include "app/App.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <limits>
#include <random>

#include <CLI/CLI.hpp>

#include "app/HeadlessDriver.h"
#include "app/HeadlessGame.h"
#include "app/Simulate.h"
#include "content/Scenes.h"
#include "content/SoundClips.h"
#include "engine/Engine.h"
#include "engine/Logger.h"
#include "engine/Numbers.h"
#include "engine/Preferences.h"
#include "engine/ScreenSize.h"
#include "platform/files/PosixFiles.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/sdl/Font.h"
#include "platform/sdl/PrefPath.h"
#include "platform/sdl/SdlWindowPlatform.h"
#include "platform/standins/StandIns.h"
#include "platform/standins/SystemOpener.h"

namespace Tolm {

namespace {

namespace fs = std::filesystem;

// The largest insets a --safe-area may leave, in logical pixels.
constexpr float MAX_TOP_INSET = 160;
constexpr float MAX_BOTTOM_INSET = 120;
constexpr float MAX_SIDE_INSET = 60;
// Limits for a scale given with --window-scale; 0 lies outside them and is accepted separately as
// "fit the display".
constexpr float MIN_WINDOW_SCALE = 0.25f;
constexpr float MAX_WINDOW_SCALE = 4.0f;

// A run that could not store its progress must not look like one that did.
int SavesChecked(int code, Engine& engine) {
    // Only a successful run is downgraded. A code that already reports a failure passes through
    // unchanged, so the first cause stays visible to the caller.
    if (code == EXIT_OK && engine.prefs().lastSaveFailed()) {
        std::cerr << "tolm: the preferences could not be saved in " << engine.settings().dataDir
                  << " (the log says why); this run's progress is not stored\n";
        return EXIT_FAILURE_RUNTIME;
    }
    return code;
}

// Empty parts are kept: "9:" gives "9" and "", and an empty text gives one empty part. Callers can
// therefore check the exact number of fields. The parts are views into the caller's text, which
// must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t at = text.find(separator, start);
        parts.push_back(
            text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

// X,Y,W,H in pixels, origin at the bottom left like the engine's safe area.
std::optional<Rect> ParseSafeArea(const std::string& text, int screenHeight) {
    auto parts = Split(text, ',');
    if (parts.size() != 4) return std::nullopt;
    float v[4];
    for (int i = 0; i < 4; ++i) {
        auto value = ParseReal<float>(parts[i]);
        if (!value) return std::nullopt;
        v[i] = *value;
    }
    // The origin is at the bottom left, so y is itself the bottom inset, while the top inset is
    // the screen height minus yMax.
    const Rect r{v[0], v[1], v[2], v[3]};
    if (r.x < 0 || r.y < 0 || r.width <= 0 || r.height <= 0 || r.xMax() > SCREEN_WIDTH ||
        r.yMax() > screenHeight)
        return std::nullopt;
    // Beyond the insets of real devices the header, board and tray no longer fit beside each other.
    if (r.x > MAX_SIDE_INSET || SCREEN_WIDTH - r.xMax() > MAX_SIDE_INSET || r.y > MAX_BOTTOM_INSET ||
        float(screenHeight) - r.yMax() > MAX_TOP_INSET)
        return std::nullopt;
    return r;
}

bool IsAllowedConfigUrl(std::string_view url) {
    return url.starts_with("file://") || url.starts_with("http://") || url.starts_with("https://");
}

// Returns the exit code so that a parsing step can print its message and stop in a single return
// statement.
int UsageError(const std::string& message) {
    std::cerr << "tolm: " << message << "\nRun with --help for more information.\n";
    return EXIT_USAGE;
}

// The names must match the set that --ads is checked against in ParseCommandLine. A mode added in
// only one place is either refused there or falls back to house ads in RunApp.
std::optional<AdsMode> AdsModeOf(const std::string& name) {
    if (name == "house") return AdsMode::House;
    if (name == "off") return AdsMode::Off;
    if (name == "fail") return AdsMode::Fail;
    return std::nullopt;
}

// Lets --now move the window's local clock while real time still comes from the window.
class ShiftedClockPlatform final : public Platform {
public:
    ShiftedClockPlatform(Platform& inner, LocalDateTime start) : m_Inner(inner), m_Start(start) {}
    double RealSeconds() const override { return m_Inner.RealSeconds(); }
    // Adds the window's real seconds to the chosen start, so the local clock keeps running: with a
    // start of 23:59:50, a reading of 15 seconds gives 00:00:05 on the next day.
    LocalDateTime LocalNow() const override { return m_Start.AddSeconds(m_Inner.RealSeconds()); }
    AudioDevice& audio() override { return m_Inner.audio(); }
    PlatformServices& services() override { return m_Inner.services(); }
    Files& files() override { return m_Inner.files(); }

private:
    Platform& m_Inner;
    LocalDateTime m_Start;
};

// The error_code overload reports a missing or unreadable path as false instead of throwing. A
// folder is also refused, since only a regular file counts.
bool FontExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::string FontMissing(const std::string& path) {
    return "font not found: " + path + "; pass a TrueType font with --font PATH";
}

int ReportFailure(const Engine& engine) {
    std::cerr << "tolm: the game cannot run: " << engine.failure() << "\n";
    return EXIT_FAILURE_RUNTIME;
}

// Without a script the game only runs until it has booted. The dump and the screenshot are taken
// afterwards, so they show the state in which the script left the game.
int RunHeadless(const AppOptions& options, GameSetup setup) {
    HeadlessGame game(std::move(setup));
    HeadlessDriver& driver = game.driver();
    const Engine& engine = game.engine();
    int code =
        options.scriptPath.empty() ? driver.RunUntilBooted() : driver.RunScriptFile(options.scriptPath);
    // Checked before the driver's code, so that an engine failure is reported with its own reason
    // even when the script stopped with another code because of it.
    if (!engine.failure().empty()) return ReportFailure(engine);
    if (code != EXIT_OK) return code;
    std::string error;
    // The dump comes first, and a failure to write it ends the run before the screenshot is
    // attempted.
    if (!options.dumpPath.empty() && !driver.WriteDump(options.dumpPath, error)) {
        std::cerr << "tolm: " << error << "\n";
        return EXIT_FAILURE_RUNTIME;
    }
    if (!options.screenshotPath.empty() && !driver.WriteShot(options.screenshotPath, error)) {
        std::cerr << "tolm: " << error << "\n";
        return EXIT_FAILURE_RUNTIME;
    }
    return SavesChecked(EXIT_OK, game.engine());
}

int RunWindow(const AppOptions& options, const GameSetup& setup) {
    // Made while SDL opens the window, which takes longer; the first scene waits for the rest.
    StartSynthesisingSoundClips();
    // The locals here are declared in order of dependency: services, platform, optional clock,
    // engine. They are destroyed in reverse, so the engine goes first, while the platform and
    // services it refers to still exist.
    StandInServices services(setup.standIns);
    WindowOptions window;
    window.logicalWidth = SCREEN_WIDTH;
    window.logicalHeight = setup.engine.screenHeight;
    window.windowScale = options.windowScale;
    window.fontPath = setup.fonts.fontPath;
    window.boldFontPath = setup.fonts.boldFontPath;
    window.frameLogPath = options.frameLogPath;
    SdlWindowPlatform platform(window, services.services());
    std::string error;
    if (!platform.Open(error)) {
        std::cerr << "tolm: cannot open the window: " << error << "\n";
        return EXIT_FAILURE_RUNTIME;
    }
    // Filled only when --now is given; otherwise the engine talks to the window platform directly.
    std::optional<ShiftedClockPlatform> shifted;
    if (options.now) shifted.emplace(platform, *options.now);
    // The cast gives both branches of the conditional the type Platform&, which the compiler needs
    // because the two concrete platforms are different classes.
    Engine engine(shifted ? static_cast<Platform&>(*shifted) : platform, setup.engine);
    RegisterScenes(engine);
    StartGame(engine);
    const int code = platform.Run(engine);
    // An engine failure takes precedence over the code returned by the platform; the check for
    // unsaved preferences applies only to a run without one.
    return engine.failure().empty() ? SavesChecked(code, engine) : ReportFailure(engine);
}

}  // namespace

// The width is fixed, so the ratio alone decides the height: "9:16" gives 720 * 16 / 9 = 1280, and
// "9:19.5" gives 1560. Fractions are accepted on either side.
std::optional<int> ScreenHeightForAspect(const std::string& aspect) {
    auto parts = Split(aspect, ':');
    if (parts.size() != 2) return std::nullopt;
    auto w = ParseReal<float>(parts[0]);
    auto h = ParseReal<float>(parts[1]);
    if (!w || !h || *w <= 0 || *h <= 0) return std::nullopt;
    const double ratio = double(*h) / double(*w);
    // From a square-ish tablet to the tallest phones; beyond that the layout has no room.
    if (ratio < 1.0 || ratio > 3.0) return std::nullopt;
    return int(std::lround(SCREEN_WIDTH * ratio));
}

// Works in two passes: CLI11 handles the option names, flags and simple checks, then the code
// below converts the remaining texts itself. An empty result means that the run should go on; any
// number is the exit code to stop with.
std::optional<int> ParseCommandLine(const std::vector<std::string>& args, AppOptions& out) {
    CLI::App app{"Tolm: a portrait block puzzle. Drag pieces onto the 10 x 10 board; full lines clear.",
                 "tolm"};
    app.set_version_flag("--version", std::string("tolm ") + TOLM_VERSION);
    app.footer("The spawn simulator for tuning the remote configuration: tolm simulate --help");
    // These options are read as plain text and converted after parsing, which lets each one print
    // a message that names the expected form and repeats what was typed.
    std::string aspect = "9:16";
    std::string now;
    std::string safeArea;
    std::string seed;
    std::string windowScale;
    app.add_option("--data-dir", out.dataDir,
                   "Folder for preferences, logs and records (default: the per-user folder)")
        ->type_name("DIR");
    app.add_option("--assets", out.assetsDir, "The game's assets folder")->type_name("DIR");
    app.add_option("--seed", seed, "Seed of the random source")->type_name("N");
    app.add_option("--now", now, "Local date and time at start, \"dd/MM/yyyy HH:mm:ss\"")
        ->type_name("DATETIME");
    app.add_option("--aspect", aspect, "Screen aspect ratio, width:height (default 9:16)")->type_name("W:H");
    app.add_option("--window-scale", windowScale,
                   "Window pixels per logical pixel, 0.25 to 4 (default: fit the display)")
        ->type_name("F");
    app.add_option("--safe-area", safeArea,
                   "Safe area in logical pixels of the 720-wide screen, origin bottom left")
        ->type_name("X,Y,W,H");
    app.add_option("--remote-config", out.remoteConfigUrl,
                   "Remote configuration document (file:// or http(s)://)")
        ->type_name("URL");
    app.add_option("--ads", out.ads, "House ads, no fill, or failing loads")
        ->type_name("house|off|fail")
        ->check(CLI::IsMember({"house", "off", "fail"}));
    app.add_option("--ad-fill-frames", out.adFillFrames, "Frames an ad load takes (default 3)")
        ->type_name("N")
        ->check(CLI::Range(1, 36000));
    app.add_option("--font", out.fontPath, "TrueType font for all text")->type_name("PATH");
    app.add_option("--frame-log", out.frameLogPath,
                   "Window: write each frame's wall-clock time, its work and whether it was drawn")
        ->type_name("FILE");
    // The script, dump and screenshot options are tied to this flag through needs(), so CLI11
    // refuses them in a window run.
    auto* headless = app.add_flag("--headless", out.headless, "No window: virtual clock, scripted touches");
    app.add_option("--script", out.scriptPath, "Script of touches and commands, - for standard input")
        ->type_name("FILE|-")
        ->needs(headless);
    app.add_option("--dump", out.dumpPath, "Write the state JSON after the script, - for standard output")
        ->type_name("FILE")
        ->needs(headless);
    app.add_option("--screenshot", out.screenshotPath, "Write a PNG of the last frame after the script")
        ->type_name("FILE")
        ->needs(headless);

    try {
        // CLI11 takes a vector of arguments in reverse order, last one first, and without the
        // program name.
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(std::move(reversed));
    } catch (const CLI::ParseError& e) {
        // The library reports --help and --version as exceptions too. exit() prints the text and
        // returns 0 for those; every other code is folded into EXIT_USAGE.
        const int code = app.exit(e);
        return code == 0 ? EXIT_OK : EXIT_USAGE;
    }

    // Every option that takes a value needs one: an empty text is a mistake, never "the default".
    for (const CLI::Option* option : app.get_options())
        if (option->get_expected_min() > 0 && option->count() > 0)
            for (const std::string& value : option->results())
                if (value.empty())
                    return UsageError(option->get_name() + ": expected a value, got an empty text");

    if (!seed.empty()) {
        out.seed = ParseInteger<uint64_t>(seed);
        if (!out.seed)
            return UsageError("--seed: expected a whole decimal number from 0 to " +
                              std::to_string(std::numeric_limits<uint64_t>::max()) + ", got '" + seed + "'");
    }
    if (!windowScale.empty()) {
        const std::optional<float> scale = ParseReal<float>(windowScale);
        // The condition is written as a negated "is in range", so a value that is not a number
        // fails it as well.
        if (!scale || !(*scale == 0 || (*scale >= MIN_WINDOW_SCALE && *scale <= MAX_WINDOW_SCALE)))
            return UsageError("--window-scale: expected 0 (fit the display) or 0.25 to 4, got '" +
                              windowScale + "'");
        out.windowScale = *scale;
    }
    // Must come before the safe area is read, because that rectangle is checked against the height
    // computed here.
    auto height = ScreenHeightForAspect(aspect);
    if (!height)
        return UsageError("--aspect: expected W:H with a height of 1 to 3 widths, got '" + aspect + "'");
    out.screenHeight = *height;
    if (!now.empty()) {
        LocalDateTime parsed;
        // Control characters are refused before the date parser sees the text.
        const bool printable =
            std::all_of(now.begin(), now.end(), [](char c) { return c >= ' ' && c != '\x7f'; });
        if (!printable || !LocalDateTime::Parse(now, parsed))
            return UsageError("--now: expected \"dd/MM/yyyy HH:mm:ss\", got '" + now + "'");
        out.now = parsed;
    }
    if (!safeArea.empty()) {
        auto rect = ParseSafeArea(safeArea, out.screenHeight);
        if (!rect)
            return UsageError(
                "--safe-area: expected X,Y,W,H in logical pixels inside the 720x" +
                std::to_string(out.screenHeight) +
                " screen, leaving at most 160 at the top, 120 at the bottom and 60 at each side, got '" +
                safeArea + "'");
        out.safeArea = *rect;
    }
    if (!out.remoteConfigUrl.empty() && !IsAllowedConfigUrl(out.remoteConfigUrl))
        return UsageError("--remote-config: expected a file://, http:// or https:// URL, got '" +
                          out.remoteConfigUrl + "'");
    return std::nullopt;
}

// A folder that was asked for is used as given or reported as missing; there is no fallback to
// another one, which would hide a mistyped path. The search applies only when none was requested.
std::string ResolveAssetsDir(const std::string& requested, const std::string& executableDir,
                             std::string& error) {
    std::error_code ec;
    if (!requested.empty()) {
        if (fs::is_directory(requested, ec)) return requested;
        error =
            "assets folder not found: " + requested + " (pass the game's assets folder with --assets DIR)";
        return {};
    }
    // Tried in this order, and the first existing folder wins. With the binary in /opt/tolm/bin
    // and the default install path, the second candidate is /opt/tolm/bin/../share/tolm, returned
    // in canonical form as /opt/tolm/share/tolm. If the executable's folder is unknown, only
    // "assets" under the working directory is left.
    std::vector<std::string> candidates;
    if (!executableDir.empty()) {
        candidates.push_back(executableDir + "/assets");
        candidates.push_back(executableDir + "/" + INSTALLED_ASSETS);
        candidates.push_back(executableDir + "/../../assets");
    }
    candidates.push_back("assets");
    for (const auto& candidate : candidates)
        if (fs::is_directory(candidate, ec)) return fs::weakly_canonical(candidate, ec).string();
    error = "assets folder not found; tried";
    for (const auto& candidate : candidates) error += " " + candidate;
    error += " (pass the game's assets folder with --assets DIR)";
    return {};
}

int RunApp(int argc, char** argv) {
    // Skips the program name, and copes with an argc of 0, where there is none to skip.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    // Decided before the game's own options are parsed, since the simulator receives the arguments
    // after its name and reads them itself.
    if (!args.empty() && args.front() == "simulate") return RunSimulate({args.begin() + 1, args.end()});
    AppOptions options;
    if (auto code = ParseCommandLine(args, options)) return *code;

    std::string error;
    const std::string assetsDir = ResolveAssetsDir(options.assetsDir, ExecutableDir(), error);
    if (assetsDir.empty()) {
        std::cerr << "tolm: " << error << "\n";
        return EXIT_FAILURE_RUNTIME;
    }

    std::string dataDir = options.dataDir;
    if (dataDir.empty()) {
        if (!DefaultDataDir(dataDir, error)) {
            std::cerr << "tolm: " << error << "; pass one with --data-dir DIR\n";
            return EXIT_FAILURE_RUNTIME;
        }
    } else {
        std::error_code ec;
        fs::create_directories(dataDir, ec);
        // The result of the creation is not examined; what counts is whether a folder is there
        // afterwards, which also covers one that already existed.
        if (!fs::is_directory(dataDir, ec)) {
            std::cerr << "tolm: cannot create the data folder " << dataDir << "\n";
            return EXIT_FAILURE_RUNTIME;
        }
    }
    // One instance per data folder: two would save over each other's store.
    const std::unique_ptr<FolderLock> lock = FolderLock::Acquire(dataDir, error);
    // The lock is a local of this function, so it is held for the whole run and released only
    // after the game has returned.
    if (!lock) {
        std::cerr << "tolm: " << error << "; quit it or pass another folder with --data-dir DIR\n";
        return EXIT_FAILURE_RUNTIME;
    }
    // Set up only once the lock is held, so an instance that was turned away does not direct its
    // log into a folder another one is using.
    Logger::Configure(dataDir);

    GameSetup setup = GameSetup::For(dataDir, assetsDir);
    DriverOptions& fonts = setup.fonts;
    // A font given with --font replaces both the regular and the bold face.
    fonts.fontPath = options.fontPath.empty() ? DEFAULT_FONT : options.fontPath;
    fonts.boldFontPath = options.fontPath.empty() ? DEFAULT_BOLD_FONT : options.fontPath;
    // Headless runs draw text only into screenshots, so only they need the font.
    const bool needsFont = !options.headless || !options.screenshotPath.empty();
    if (needsFont && !FontExists(fonts.fontPath)) {
        std::cerr << "tolm: " << FontMissing(fonts.fontPath) << "\n";
        return EXIT_FAILURE_RUNTIME;
    }

    if (!options.remoteConfigUrl.empty()) setup.standIns.remoteConfigUrl = options.remoteConfigUrl;
    // The option was already checked against the known names, so the fallback matters only if the
    // two lists drift apart.
    setup.standIns.ads = AdsModeOf(options.ads).value_or(AdsMode::House);
    setup.standIns.adFillFrames = options.adFillFrames;
    if (!options.headless) setup.standIns.openLink = OpenWithSystem;
    // A window never lets a frame wait on the network.
    setup.standIns.waitForTransfers = options.headless;

    EngineSettings& settings = setup.engine;
    // A window deals different games each launch; headless runs are reproducible by default.
    settings.seed = options.seed.value_or(options.headless ? 1 : std::random_device{}());
    settings.headless = options.headless;
    settings.screenWidth = SCREEN_WIDTH;
    settings.screenHeight = options.screenHeight;
    settings.safeArea = options.safeArea;
    // Read by the headless game; a window run takes its start time from the options and shifts the
    // platform clock instead.
    setup.start = options.now;
    Logger::Log("tolm " TOLM_VERSION " | seed " + std::to_string(settings.seed) + " | data " + dataDir);

    return options.headless ? RunHeadless(options, std::move(setup)) : RunWindow(options, setup);
}

}  // namespace Tolm
