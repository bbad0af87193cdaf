// The house banner in play: the clicks a player makes on it, counted when the game gets the focus
// back, and the back key right after one.
#include <gtest/gtest.h>

#include <string>

#include "engine/Engine.h"
#include "engine/Object.h"
#include "flow/GameManager.h"
#include "services/Consts.h"
#include "support/GameFixture.h"
#include "ui/GUIPausePopup.h"
#include "ui/GameDisplay.h"

namespace Tolm::Testing {
namespace {

class BannerAdsTest : public GameTest {
protected:
    // A second start past the tutorial asks for the banner at once.
    void SetUp() override {
        SetAds(AdsMode::House);
        GameTest::SetUp();
        Quit();
        Restart();
        for (int i = 0; i < 2 * FRAMES_PER_SECOND && !BannerShown(); ++i) Frames(1);
        ASSERT_TRUE(BannerShown());
    }
    bool BannerShown() {
        const GameObject* banner = E().FindObject("HouseBanner");
        return banner && banner->activeInHierarchy();
    }
    // A tap opens the advertiser, which takes the focus until the player comes back.
    void ClickBanner() {
        ASSERT_TRUE(Tap("HouseBanner"));
        Focus(false);
        Focus(true);
        Frames(1);
    }
};

TEST_F(BannerAdsTest, TheBannerGoesAtTheDailyClickLimitAndIsNotAskedForAgain) {
    const int limit = StoredInt(Consts::PREFS_BANNER_CLICK_TIME_LIMIT);
    ASSERT_GE(limit, 2);
    for (int click = 1; click <= limit; ++click) {
        ClickBanner();
        EXPECT_EQ(StoredInt(Consts::PREFS_BANNER_CLICK_TIME_COUNT_TODAY), click);
        EXPECT_EQ(BannerShown(), click < limit) << "after click " << click;
    }
    Seconds(2);
    EXPECT_FALSE(BannerShown());
    Quit();
    Restart();
    Seconds(2);
    EXPECT_FALSE(BannerShown()) << "no banner is asked for on the same day";
}

// A real banner is a view of its own: a tap on it leaves the back key with the game's screens.
TEST_F(BannerAdsTest, TheBackKeyPausesRightAfterATapOnTheBanner) {
    Seconds(1);
    ASSERT_TRUE(Tap("HouseBanner"));
    ASSERT_EQ(Script("back\nwait 0.2\n"), 0);
    EXPECT_TRUE(Game().display()->references().pausePopup->isShown());
}

}  // namespace
}  // namespace Tolm::Testing
