// The game booted headless, as `tolm --headless` runs it: the stand-in services, the platform on
// the virtual clock, the engine with the shipped scenes and the script driver. The app, the test
// fixture and the benchmarks all start a headless game through this one class.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "app/HeadlessDriver.h"
#include "engine/Engine.h"
#include "engine/Time.h"
#include "platform/standins/StandIns.h"

namespace Tolm {

class HeadlessPlatform;

// What a start-up needs, in the app's window and headless runs alike.
struct GameSetup {
    StandInOptions standIns;
    EngineSettings engine;
    std::optional<LocalDateTime> start;  // the local time of the first frame; unset: the fixed default
    DriverOptions fonts;

    // A headless run over these folders as the app makes it: the bundled remote configuration,
    // seed 1, a 720 × 1280 screen.
    static GameSetup For(const std::string& dataDir, const std::string& assetsDir);
};

class HeadlessGame {
public:
    explicit HeadlessGame(GameSetup setup);
    ~HeadlessGame();
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    Engine& engine() { return *m_Engine; }
    HeadlessPlatform& platform() { return *m_Platform; }
    StandInServices& services() { return *m_Services; }
    HeadlessDriver& driver() { return *m_Driver; }

private:
    // Torn down in reverse: the driver and the engine go before what they run on.
    std::unique_ptr<StandInServices> m_Services;
    std::unique_ptr<HeadlessPlatform> m_Platform;
    std::unique_ptr<Engine> m_Engine;
    std::unique_ptr<HeadlessDriver> m_Driver;
};

}  // namespace Tolm
