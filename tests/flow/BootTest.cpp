// The boot by the virtual clock: how long the loading screen stays, its bar, and the hand-over.
#include "flow/IntroController.h"

#include <gtest/gtest.h>

#include <optional>

#include "app/HeadlessGame.h"
#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/Ui.h"
#include "flow/GameManager.h"
#include "platform/headless/HeadlessPlatform.h"
#include "services/Consts.h"
#include "services/GlobalData.h"
#include "services/PrefsUtils.h"
#include "support/EngineFixture.h"
#include "support/GameFixture.h"

namespace Tolm::Testing {
namespace {

constexpr long FPS = HeadlessPlatform::FRAMES_PER_SECOND;

// When each step of the boot happened, in frames since the start.
struct BootTimes {
    long remoteFetched = -1;  // the boot's wait is over
    long barFull = -1;        // the boot's bar reached the end
    long done = -1;           // the loading screen is gone
    long playing = -1;
};

class BootTest : public ::testing::Test {
protected:
    ~BootTest() override { GlobalData::ResetToDefaults(); }

    // fetches: the bundled remote configuration, or none at all. ads: the ad SDK, or none.
    void Start(float limit, bool fetches, bool ads) {
        GlobalData::ResetToDefaults();
        GameSetup setup =
            fetches ? GameSetup::For(m_Data.path(), SourcePath("assets")) : BareSetup(m_Data.path());
        m_Game.emplace(std::move(setup));
        if (!ads) m_Game->services().services().ads = nullptr;
        PrefsUtils::SetFloat(Consts::PREFS_LOADING_TIME, limit);
    }
    BootTimes Run(long frames) {
        BootTimes t;
        Engine& engine = m_Game->engine();
        const Image* bar = engine.FindObject("LoadingFill")->GetComponent<Image>();  // the boot's, made first
        for (long frame = 1; frame <= frames; ++frame) {
            m_Game->platform().Step(engine);
            GameManager* game = GameManager::s_InstanceExists() ? GameManager::Instance() : nullptr;
            if (t.remoteFetched < 0 && game && game->isRemoteFetched()) t.remoteFetched = frame;
            if (t.barFull < 0 && bar->fillAmount() >= 1) t.barFull = frame;
            if (t.done < 0 && game && game->isCompletelyLoaded()) t.done = frame;
            if (t.playing < 0 && game && game->state() == GameState::Playing) t.playing = frame;
        }
        return t;
    }

    TempDir m_Data;
    std::optional<HeadlessGame> m_Game;
};

TEST_F(BootTest, AllReadyWithinASecondFillsTheBarOverHalfASecondPausesThenFades) {
    Start(3, true, true);
    const BootTimes t = Run(4 * FPS);
    ASSERT_GT(t.remoteFetched, 0);
    EXPECT_LT(t.remoteFetched, FPS) << "remote values and ads ready within a second";
    EXPECT_NEAR(t.barFull - t.remoteFetched, FPS / 2, 2) << "the rest of the bar over 0.5 s";
    // The 0.5 s pause, then the 0.2 s transition.
    EXPECT_NEAR(t.done - t.remoteFetched, FPS / 2 + FPS / 5, 3);
    ASSERT_GT(t.playing, 0);
    EXPECT_GE(t.playing, t.done) << "play begins once the boot's screen is gone";
}

// Nothing is fetched: the wait ends with the limit. Without an ad SDK the wait for it ends there
// too, and the gameplay scene, loaded after it, takes one frame more.
TEST_F(BootTest, NothingReadyLeavesAtTheFirstFramePastTheLimitWithoutThePause) {
    const std::pair<bool, long> cases[] = {{true, 3 * FPS + 1}, {false, 3 * FPS + 2}};
    for (auto [ads, leaves] : cases) {
        Start(3, false, ads);
        const BootTimes t = Run(5 * FPS);
        EXPECT_EQ(t.remoteFetched, leaves) << "ads " << ads;
        EXPECT_LE(t.barFull, t.remoteFetched + 1) << "the bar ran to the limit; ads " << ads;
        // At most the 0.2 s fade (the game's own fade may complete the boot's early), no pause.
        EXPECT_LE(t.done - t.remoteFetched, FPS / 5 + 2) << "ads " << ads;
        ASSERT_GT(t.playing, 0);
        EXPECT_GE(t.playing, t.done);
        m_Game.reset();
    }
}

TEST_F(BootTest, ALimitOfZeroStopsWaitingAtOnce) {
    Start(0, false, false);
    const BootTimes t = Run(2 * FPS);
    ASSERT_GT(t.remoteFetched, 0);
    EXPECT_LE(t.remoteFetched, 5) << "only the scene loads are waited for";
    EXPECT_LE(t.done - t.remoteFetched, FPS / 5 + 2) << "no pause";
    EXPECT_GT(t.playing, 0);
}

// A first install counts as an upgrade; the same version again does not, and is not rewritten.
TEST_F(BootTest, TheVersionCheckMarksAnUpgradeOnlyWhenTheStoredCodeDiffers) {
    Start(0, false, false);
    Run(1);
    EXPECT_TRUE(GlobalData::JUST_UPGRADE_VERSION);
    const int installed = PrefsUtils::GetInt(Consts::PREFS_VERSION_CODE);
    EXPECT_GT(installed, 0);
    PrefsUtils::Save();
    m_Game.reset();
    Start(0, false, false);
    Run(1);
    EXPECT_FALSE(GlobalData::JUST_UPGRADE_VERSION);
    EXPECT_EQ(PrefsUtils::GetInt(Consts::PREFS_VERSION_CODE), installed);
}

}  // namespace
}  // namespace Tolm::Testing
