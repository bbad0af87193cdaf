/*
 * Assembles a headless game from one setup, making services, platform, engine and driver in that
 * order because each is built on what came before.
 */
#include "app/HeadlessGame.h"

#include <filesystem>

#include "content/Scenes.h"
#include "platform/headless/HeadlessPlatform.h"
#include "services/AnalyticsHelper.h"

namespace Tolm {

GameSetup GameSetup::For(const std::string& dataDir, const std::string& assetsDir) {
    namespace fs = std::filesystem;
    GameSetup setup;
    setup.standIns.dataDir = dataDir;
    setup.standIns.waitForTransfers = true;
    std::error_code ec;
    setup.standIns.remoteConfigUrl =
        "file://" + fs::absolute(fs::path(assetsDir) / "remote_config.json", ec).string();
    setup.engine.assetsDir = assetsDir;
    setup.engine.dataDir = dataDir;
    setup.engine.seed = 1;
    setup.engine.headless = true;
    setup.engine.screenWidth = SCREEN_WIDTH;
    setup.engine.screenHeight = REFERENCE_SCREEN_HEIGHT;
    return setup;
}

HeadlessGame::HeadlessGame(GameSetup setup)
    : m_Services(std::make_unique<StandInServices>(std::move(setup.standIns))),
      m_Platform(std::make_unique<HeadlessPlatform>(m_Services->services(),
                                                    setup.start.value_or(HeadlessPlatform::DefaultStart()))) {
    setup.engine.headless = true;
    // Each game is a new process to the analytics queue: nothing ready, nothing queued.
    AnalyticsHelper::ResetForNewProcess();
    m_Engine = std::make_unique<Engine>(*m_Platform, setup.engine);
    RegisterScenes(*m_Engine);
    StartGame(*m_Engine);
    m_Driver = std::make_unique<HeadlessDriver>(*m_Engine, *m_Platform, std::move(setup.fonts));
}

HeadlessGame::~HeadlessGame() = default;

}  // namespace Tolm
