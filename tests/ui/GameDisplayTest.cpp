// The display: the header layout by screen shape and banner side, the fade cover's callbacks,
// and the floating score's remote switch in the running game.
#include "ui/GameDisplay.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/Engine.h"
#include "engine/Pool.h"
#include "engine/Render.h"
#include "engine/Tween.h"
#include "engine/Ui.h"
#include "flow/GameManager.h"
#include "services/Consts.h"
#include "services/PrefsUtils.h"
#include "support/EngineFixture.h"
#include "support/GameFixture.h"
#include "ui/FloatingScore.h"

namespace Tolm {
namespace {

// Checks the header placement as a plain function of aspect and banner side, then the fade cover
// on a bare canvas, then both header and floating score in a running game. The fade tests give the
// display nothing but a cover image and step time by hand, while the in-game ones go through
// stored preferences and real drops. The banner side is stored first and the game restarted before
// the header is read again. The score animation switch, in contrast, is flipped while the game
// runs and counts from the next cleared line.
TEST(HeaderLayout, ByAspectBandAndBannerSide) {
    using Layout = GameDisplay::HeaderLayout;
    struct Case {
        float aspect;
        int banner;
        Layout expected;
    };
    const Layout normalBottom{false, {{-114, 575}, 1}, {{0, 475}, 1}, {{222, 577}, 0.7f}};
    const Layout normalTop{false, {{-114, 425}, 1}, {{0, 325}, 1}, {{222, 427}, 0.7f}};
    const Layout tallBottom{true, {{-120.3f, 630}, 1.05f}, {{0, 512}, 1.05f}, {{222, 630}, 0.7f}};
    const Layout tallTop{true, {{-120.3f, 470}, 1.05f}, {{0, 362}, 1.05f}, {{222, 470}, 0.7f}};
    // The tall layout holds from 0.44 up to, but not including, 0.55. The pairs 0.55 and 0.5499,
    // and 0.44 and 0.4399, pin both edges; narrower screens fall back to the normal layout.
    const Case cases[] = {
        {0.5625f, GameDisplay::BANNER_BOTTOM, normalBottom},
        {0.55f, GameDisplay::BANNER_BOTTOM, normalBottom},
        {0.5499f, GameDisplay::BANNER_BOTTOM, tallBottom},
        {0.44f, GameDisplay::BANNER_BOTTOM, tallBottom},
        {0.4399f, GameDisplay::BANNER_BOTTOM, normalBottom},
        {0.75f, GameDisplay::BANNER_BOTTOM, normalBottom},
        {0.5625f, GameDisplay::BANNER_TOP, normalTop},
        {0.45f, GameDisplay::BANNER_TOP, tallTop},
        {0.45f, 7, tallBottom},  // anything but the top counts as the bottom
    };
    for (const Case& c : cases) {
        const Layout got = GameDisplay::HeaderLayoutFor(c.aspect, c.banner);
        const std::string where =
            "aspect " + std::to_string(c.aspect) + " banner " + std::to_string(c.banner);
        EXPECT_EQ(got.tall, c.expected.tall) << where;
        const std::pair<GameDisplay::HeaderPlacement, GameDisplay::HeaderPlacement> parts[] = {
            {got.highScore, c.expected.highScore},
            {got.score, c.expected.score},
            {got.pauseButton, c.expected.pauseButton}};
        for (const auto& [placed, wanted] : parts) {
            EXPECT_FLOAT_EQ(placed.position.x, wanted.position.x) << where;
            EXPECT_FLOAT_EQ(placed.position.y, wanted.position.y) << where;
            EXPECT_FLOAT_EQ(placed.scale, wanted.scale) << where;
        }
    }
}

// The cover alone: the fades need nothing else of the display.
class TransitionTest : public Testing::EngineTest {
protected:
    // The cover starts clear and switched off, so a test that finds it enabled knows that
    // ShowTransition did it. The other references stay at their defaults.
    TransitionTest() {
        GameObject* canvas = E().CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        GameObject* object = E().CreateObject("Cover", canvas);
        object->AddComponent<RectTransform>();
        cover = object->AddComponent<Image>();
        cover->SetColor(Color{0, 0, 0, 0});
        cover->SetEnabled(false);
        display = canvas->AddComponent<GameDisplay>();
        GameDisplay::References refs;
        refs.transitionImage = cover;
        display->SetReferences(refs);
    }

    GameDisplay* display = nullptr;
    Image* cover = nullptr;
};

TEST_F(TransitionTest, ShowLeavesTheCoverUpAndHideCallsBackBeforeSwitchingItOff) {
    int shown = 0;
    display->ShowTransition(0.2f, [&] { ++shown; });
    EXPECT_TRUE(cover->enabled());
    // Half of the 0.2 s fade: too early for the callback. The next step brings the total to 0.25
    // s, just past the end.
    StepSeconds(0.1f);
    EXPECT_EQ(shown, 0);
    StepSeconds(0.15f);
    EXPECT_EQ(shown, 1);
    StepSeconds(1);
    EXPECT_TRUE(cover->enabled());
    EXPECT_FLOAT_EQ(cover->alpha(), 1);

    bool enabledInCallback = false;
    // The callback records the cover's state at the moment it runs. Reading it after the step
    // would find the cover already off and could not show the order.
    display->HideTransition(0.2f, [&] { enabledInCallback = cover->enabled(); });
    StepSeconds(0.25f);
    EXPECT_TRUE(enabledInCallback);
    EXPECT_FALSE(cover->enabled());
    EXPECT_FLOAT_EQ(cover->alpha(), 0);

    // The callback may be left out of both calls, and the hide must still switch the cover off.
    display->ShowTransition(0.2f);
    StepSeconds(0.25f);
    display->HideTransition(0.2f);
    StepSeconds(0.25f);
    EXPECT_FALSE(cover->enabled());
}

TEST_F(TransitionTest, AFadeStartedOverAnotherEndsTheFirstWithItsCallback) {
    // Brings the cover fully up first, so that the hide below has something to fade.
    display->ShowTransition(0.2f);
    StepSeconds(0.25f);
    int hidden = 0, shown = 0;
    display->HideTransition(0.2f, [&] { ++hidden; });
    StepSeconds(0.1f);
    display->ShowTransition(0.2f, [&] { ++shown; });
    // Checked before time moves: starting the show completes the hide on the spot, callback
    // included, although only 0.1 s of its 0.2 s had passed.
    EXPECT_EQ(hidden, 1);
    StepSeconds(0.25f);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(cover->enabled()) << "the interrupted hide must not switch the new cover off";
    EXPECT_FLOAT_EQ(cover->alpha(), 1);
}

class DisplayInGameTest : public Testing::GameTest {
protected:
    Vector2 Anchored(const char* name) {
        return E().FindObject(name)->GetComponent<RectTransform>()->anchoredPosition();
    }
    float Scale(const char* name) { return E().FindObject(name)->localScale().x; }
    // A bottom row one square short and a single square in the first slot: one line to clear.
    void ClearARow() {
        // The last string is the bottom row, with column 9 open, and the drop at column 9, row 0
        // fills it.
        SetBoard({"..........", "..........", "..........", "..........", "..........", "..........",
                  "..........", "..........", "..........", "XXXXXXXXX."});
        SetSlot(0, {1, BlockAngle::ANGLE_0, GridElementType::Red});
        ASSERT_TRUE(Drop(0, 9, 0));
    }
    std::vector<GameObject*> FloatingScores() {
        std::vector<GameObject*> out;
        // Inactive children are kept in the list, so scores resting in the pool count as well; a
        // caller that wants a visible one must check activeSelf.
        for (GameObject* child : E().FindObject("FloatingScores")->children())
            if (!child->destroyed()) out.push_back(child);
        return out;
    }
};

TEST_F(DisplayInGameTest, HeaderFollowsATopBannerOnANineBySixteenScreen) {
    EXPECT_EQ(Anchored("HighScore"), (Vector2{-114, 575}));
    // The stored side takes effect at the restart. At 9:16 the aspect is 0.5625, outside the tall
    // band, so the normal top layout applies: y drops by 150, from 575 to 425.
    Store(Consts::PREFS_BANNER_ADS_POSITION, GameDisplay::BANNER_TOP);
    Restart();
    EXPECT_EQ(Anchored("HighScore"), (Vector2{-114, 425}));
    EXPECT_EQ(Anchored("Score"), (Vector2{0, 325}));
    EXPECT_EQ(Anchored("PauseButton"), (Vector2{222, 427}));
    EXPECT_FLOAT_EQ(Scale("PauseButton"), 0.7f);
    EXPECT_FLOAT_EQ(Scale("HighScore"), 1);
    // The button is scaled to 0.7 in x, but its z scale must stay 1.
    EXPECT_EQ(E().FindObject("PauseButton")->localScale().z, 1);
}

// Once the loading screen and the fade are gone, nothing moves until the player touches.
TEST_F(DisplayInGameTest, AStartedGameSettlesWithNothingAnimating) {
    Seconds(2);
    EXPECT_EQ(Tweens::Manager().activeCount(), 0);
    ASSERT_TRUE(Tap("PauseButton"));
    Seconds(1);
    EXPECT_EQ(Tweens::Manager().activeCount(), 0) << "a shown pause popup is still";
}

TEST_F(DisplayInGameTest, FloatingScoreOnlyWhileTheRemoteSwitchIsOn) {
    PrefsUtils::SetBool(Consts::PREFS_SHOW_SCORE_ANIMATION, false);
    ClearARow();
    Seconds(2);
    EXPECT_TRUE(FloatingScores().empty()) << "the pool was touched with the switch off";

    PrefsUtils::SetBool(Consts::PREFS_SHOW_SCORE_ANIMATION, true);
    ClearARow();
    GameObject* shown = nullptr;
    // The score is on screen for less than a second, so the loop looks after each frame and stops
    // at the first active one. It gives up after 120 frames.
    for (int frame = 0; frame < 120 && !shown; ++frame) {
        Frames(1);
        for (GameObject* floating : FloatingScores())
            if (floating->activeSelf()) shown = floating;
    }
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetComponent<FloatingScore>()->scoreText()->text(), "10");
    // One second outlasts the 0.8 s timeline, so the object must be inactive again.
    Seconds(1);
    EXPECT_FALSE(shown->activeSelf()) << "back in the pool";
}

}  // namespace
}  // namespace Tolm
