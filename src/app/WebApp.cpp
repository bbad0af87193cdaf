#include "app/WebApp.h"

#include <iostream>
#include <memory>
#include <random>
#include <string>

#include <emscripten.h>

#include "app/App.h"
#include "app/HeadlessGame.h"
#include "content/Scenes.h"
#include "engine/Engine.h"
#include "engine/Logger.h"
#include "engine/Services.h"
#include "platform/files/PosixFiles.h"
#include "platform/sdl/SdlWindowPlatform.h"
#include "platform/standins/StandIns.h"
#include "platform/standins/SystemOpener.h"
#include "platform/web/BrowserStorageFiles.h"

#ifdef TOLM_WEB_TEST_HOOK
#include "app/StateDump.h"
#include "engine/Digest.h"
#include "engine/Http.h"
#endif

namespace Tolm {

namespace {

// The page's file system: the assets and fonts are packaged with the page, the data folder is
// kept in the browser's storage.
constexpr const char* WEB_DATA_DIR = "/data";
constexpr const char* WEB_ASSETS_DIR = "/assets";

// Everything the frames use lives as long as the page: the browser calls the frames after
// RunWebApp has returned.
struct WebGame {
    explicit WebGame(const GameSetup& setup) : services(setup.standIns), files(SystemFiles(), WEB_DATA_DIR) {}
    StandInServices services;
    BrowserStorageFiles files;
    std::unique_ptr<SdlWindowPlatform> platform;
    std::unique_ptr<Engine> engine;
};

WebGame* g_Game = nullptr;

#ifdef TOLM_WEB_TEST_HOOK
// The browser test deals the same trays each run: "?seed=N" in the page's address.
EM_JS(double, tolm_page_seed, (), {
    var seed = new URLSearchParams(window.location.search).get("seed");
    return seed && /
                       ^[0 - 9] {
                         1, 9
                       } $ /
                           .test(seed)
               ? Number(seed)
               : -1;
});
#endif

}  // namespace

int RunWebApp() {
    Logger::Configure(WEB_DATA_DIR);
    GameSetup setup = GameSetup::For(WEB_DATA_DIR, WEB_ASSETS_DIR);
    setup.standIns.openLink = OpenWithSystem;
    setup.standIns.waitForTransfers = false;  // no frame ever waits on the network
    EngineSettings& settings = setup.engine;
    settings.seed = std::random_device{}();
#ifdef TOLM_WEB_TEST_HOOK
    if (const double seed = tolm_page_seed(); seed >= 0) settings.seed = uint64_t(seed);
#endif
    settings.headless = false;
    Logger::Log("tolm " TOLM_VERSION " (web) | seed " + std::to_string(settings.seed) + " | data " +
                WEB_DATA_DIR);

    g_Game = new WebGame(setup);
    WindowOptions window;
    window.logicalWidth = SCREEN_WIDTH;
    window.logicalHeight = settings.screenHeight;
    window.files = &g_Game->files;
#ifdef TOLM_WEB_TEST_HOOK
    window.frameLogPath = "/tmp/frames.log";
#endif
    g_Game->platform = std::make_unique<SdlWindowPlatform>(window, g_Game->services.services());
    std::string error;
    if (!g_Game->platform->Open(error)) {
        std::cerr << "tolm: cannot open the canvas: " << error << "\n";
        return EXIT_FAILURE_RUNTIME;
    }
    g_Game->engine = std::make_unique<Engine>(*g_Game->platform, settings);
    RegisterScenes(*g_Game->engine);
    StartGame(*g_Game->engine);
    g_Game->platform->RunInBrowser(*g_Game->engine);
    return EXIT_OK;
}

}  // namespace Tolm

#ifdef TOLM_WEB_TEST_HOOK
// Read by the browser test through the page's Module: the state JSON of the headless dump, and
// the platform's digest of a text.
extern "C" {

EMSCRIPTEN_KEEPALIVE const char* tolm_test_state() {
    static std::string text;
    text = Tolm::g_Game && Tolm::g_Game->engine ? Tolm::StateDumpText(*Tolm::g_Game->engine) : "null";
    return text.c_str();
}

static std::string Md5Hex(std::string_view bytes) {
    std::string hex;
    const Tolm::Digest* digest = Tolm::g_Game ? Tolm::g_Game->services.services().digest : nullptr;
    if (!digest) return hex;
    for (uint8_t byte : digest->Md5(bytes)) {
        static const char* const DIGITS = "0123456789abcdef";
        hex += DIGITS[byte >> 4];
        hex += DIGITS[byte & 15];
    }
    return hex;
}

EMSCRIPTEN_KEEPALIVE const char* tolm_test_md5(const char* input) {
    static std::string hex;
    hex = Md5Hex(input);
    return hex.c_str();
}

// One download through the game's HTTP client with the configuration limits (or a smaller
// byte cap); the result reads "" while it runs, then "ok BYTES MD5" or "error WHY".
static std::unique_ptr<Tolm::HttpDownload> g_TestDownload;

EMSCRIPTEN_KEEPALIVE void tolm_test_fetch(const char* url, int maxBytes) {
    Tolm::HttpClient* http = Tolm::g_Game ? Tolm::g_Game->services.services().http : nullptr;
    if (!http) return;
    Tolm::HttpLimits limits = Tolm::HttpLimits::Config();
    if (maxBytes > 0) limits.maxBytes = size_t(maxBytes);
    g_TestDownload = http->Get(url, limits);
}

EMSCRIPTEN_KEEPALIVE const char* tolm_test_fetch_result() {
    static std::string text;
    if (!g_TestDownload || !g_TestDownload->isDone()) return "";
    if (const std::string error = g_TestDownload->error(); !error.empty()) {
        text = "error " + error;
    } else {
        const std::vector<uint8_t> bytes = g_TestDownload->bytes();
        text = "ok " + std::to_string(bytes.size()) + " " +
               Md5Hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    return text.c_str();
}

}  // extern "C"
#endif
