// The game's panels: the game-over count-up and crown, the waiting line, the loading bar, and
// the pause popup and menu as a player uses them in the running game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/SoundClips.h"
#include "core/ScoreController.h"
#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/TextureStore.h"
#include "engine/Tween.h"
#include "engine/Ui.h"
#include "flow/GameManager.h"
#include "pieces/PlayerInput.h"
#include "services/Consts.h"
#include "services/PrefsUtils.h"
#include "support/EngineFixture.h"
#include "support/GameFixture.h"
#include "ui/GUIGameOver.h"
#include "ui/GUILoading.h"
#include "ui/GUIMenu.h"
#include "ui/GUIPausePopup.h"
#include "ui/GUIWaiting.h"
#include "ui/GameDisplay.h"
#include "ui/SoundManager.h"

namespace Tolm {
namespace {

// A canvas with the few objects a panel needs, and a sound manager that records its plays.
class PanelTest : public Testing::EngineTest {
protected:
    // The panels' sounds go through this sound manager, and the platform records the clips it
    // plays, which is what Plays counts.
    PanelTest() {
        GameObject* sound = E().CreateObject("SoundManager");
        sound->AddComponent<SoundManager>()->Configure(sound->AddComponent<AudioSource>(), GameSoundClips());
        canvas = E().CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
    }

    // Without a parent the object goes under the shared canvas. The RectTransform is added before
    // the component asked for, so that one finds it in place.
    template <class T>
    T* Add(const std::string& name, GameObject* parent = nullptr) {
        GameObject* object = E().CreateObject(name, parent ? parent : canvas);
        object->AddComponent<RectTransform>();
        return object->AddComponent<T>();
    }
    // Counts exact name matches since the record was last cleared. The record grows over a whole
    // test, so one that compares several runs has to clear it between them.
    int Plays(const std::string& clip) const {
        int count = 0;
        for (const std::string& played : platform.recordedAudio.played) count += played == clip;
        return count;
    }

    GameObject* canvas = nullptr;
};

// Builds the game-over screen from bare objects. The references are kept in refs, so tests read
// texts, crown and background directly instead of asking the screen.
class GameOverTest : public PanelTest {
protected:
    GameOverTest() {
        screen = canvas->AddComponent<GUIGameOver>();
        refs.container = E().CreateObject("Container", canvas);
        refs.backgroundImage = Add<Image>("Background");
        refs.currentScoreText = Add<Text>("Score", refs.container);
        refs.highScoreText = Add<Text>("Best", refs.container);
        refs.crownRect = Add<RectTransform>("Crown", refs.container);
        // The crown's resting place and scale. The tests expect exactly these back after the pop,
        // and measure the popped values from them.
        refs.crownRect->SetAnchoredPosition({0, -62});
        refs.crownRect->gameObject().SetLocalScale({0.7f, 0.7f, 1});
        // Both start off, so finding them on after Show proves that Show switched them on.
        refs.container->SetActive(false);
        refs.backgroundImage->SetEnabled(false);
        screen->SetReferences(refs);
    }
    // Every text the count-up shows, frame by frame, until it has not changed for 1.5 s (by then
    // a crown sequence has ended too).
    std::vector<std::string> CountUp(int score, bool isHighScore = false) {
        screen->Show(score, 9000, isHighScore);
        // Show has already written the first text by the time it returns, so it is recorded before
        // any frame runs.
        std::vector<std::string> shown{refs.currentScoreText->text()};
        for (int idle = 0; idle < 90; ++idle) {
            Step();
            if (refs.currentScoreText->text() != shown.back()) {
                shown.push_back(refs.currentScoreText->text());
                // A new text restarts the wait, so a long count is followed to its end whatever
                // its length; the loop leaves only after a quiet stretch.
                idle = 0;
            }
        }
        return shown;
    }

    GUIGameOver* screen = nullptr;
    GUIGameOver::References refs;
};

TEST_F(GameOverTest, CountUpStepsAndSpinSoundOnEverySecondStep) {
    struct Case {
        int score;
        size_t steps;  // texts shown, the first "0" included
        int step;
    };
    // The step is 20 for small scores and a hundredth of the score for large ones. So 500 takes 25
    // steps of 20, or 26 texts with the leading 0, while 3000 takes 100 steps of 30 and 5000 takes
    // 100 of 50.
    const Case cases[] = {{500, 26, 20}, {1000, 51, 20}, {3000, 101, 30}, {5000, 101, 50}};
    for (const Case& c : cases) {
        // Earlier cases left their plays in the record, and the count below is for one score.
        platform.recordedAudio.played.clear();
        const std::vector<std::string> shown = CountUp(c.score);
        ASSERT_EQ(shown.size(), c.steps) << c.score;
        for (size_t k = 0; k < shown.size(); ++k)
            EXPECT_EQ(shown[k], std::to_string(int(k) * c.step)) << c.score << " step " << k;
        // Integer division matches a sound on the first, third, fifth step and so on: 500 has 25
        // steps and 13 sounds (26 / 2), 1000 has 50 steps and 25 sounds (51 / 2).
        EXPECT_EQ(Plays("spin"), int(c.steps) / 2) << c.score;
        EXPECT_EQ(refs.highScoreText->text(), "9000");
    }
}

TEST_F(GameOverTest, ScoreOfZeroOrLessShowsZeroAndEndsAtOnce) {
    for (int score : {0, -40}) {
        bool finished = false;
        // The lambda captures nothing and takes its data as parameters, because a coroutine copies
        // parameters into its own frame but reaches captures through the lambda object. The done
        // pointer refers to a local of this loop pass, so the task has to finish within the pass.
        auto run = [](GUIGameOver* s, int value, bool* done) -> Task {
            co_await s->AnimateScore(value);
            *done = true;
        };
        screen->StartTask(run(screen, score, &finished));
        // No frame has been stepped, so the count must have finished inside StartTask, without
        // waiting once.
        EXPECT_TRUE(finished) << score;
        EXPECT_EQ(refs.currentScoreText->text(), "0") << score;
    }
    EXPECT_EQ(Plays("spin"), 0);
}

TEST_F(GameOverTest, NewBestPlaysItsSoundAndPopsTheCrownBackToItsPlace) {
    // CountUp returns after the crown's sequence has ended, so what follows checks the resting
    // state: scale, height and rotation are back where they began.
    CountUp(40, true);
    EXPECT_EQ(Plays("highscore"), 1);
    GameObject& crown = refs.crownRect->gameObject();
    EXPECT_NEAR(crown.localScale().x, 0.7f, 1e-4f);
    EXPECT_NEAR(refs.crownRect->anchoredPosition().y, -62, 1e-3f);
    EXPECT_NEAR(crown.localRotationZ(), 0, 1e-3f);

    // A second run, this time stopped in the middle to see the crown while it is popped.
    platform.recordedAudio.played.clear();
    screen->Show(40, 9000, true);
    // Three ticks of two frames each, then the crown holds its popped place from 0.25 s to 1 s.
    StepSeconds(0.1f + 0.5f);
    // Popped means 0.2 larger than the resting 0.7 and 5 higher than the resting -62.
    EXPECT_NEAR(crown.localScale().x, 0.9f, 1e-4f);
    EXPECT_NEAR(refs.crownRect->anchoredPosition().y, -57, 1e-3f);
    EXPECT_EQ(Plays("highscore"), 1);
}

TEST_F(GameOverTest, NoCrownWithoutANewBest) {
    CountUp(40, false);
    // The count-up itself ran as usual; the missing best sound shows that the crown part was never
    // entered.
    EXPECT_EQ(Plays("highscore"), 0);
    EXPECT_FALSE(Tweens::Manager().IsTweening(&refs.crownRect->gameObject()));
}

TEST_F(GameOverTest, HideStopsACountUpStillRunning) {
    // A count to 3000 needs 100 steps of two frames, more than 3 s, so it is still well under way
    // when Hide comes after half a second.
    screen->Show(3000, 9000, true);
    EXPECT_TRUE(refs.container->activeSelf());
    EXPECT_TRUE(refs.backgroundImage->enabled());
    StepSeconds(0.5f);
    screen->Hide();
    const std::string frozen = refs.currentScoreText->text();
    // Long enough for a count that was still alive to change the text, and to go on to the sound
    // of a new best, which is checked last.
    StepSeconds(3);
    EXPECT_EQ(refs.currentScoreText->text(), frozen);
    EXPECT_FALSE(refs.container->activeSelf());
    EXPECT_FALSE(refs.backgroundImage->enabled());
    EXPECT_EQ(Plays("highscore"), 0);
}

TEST_F(GameOverTest, NothingPlaysWithTheSoundSwitchedOff) {
    // Switched off before the count starts. The run would otherwise play both spin and highscore,
    // so an empty record covers the two sounds together.
    PrefsUtils::SetBool(Consts::PREFS_SOUND_SWITCH, false);
    CountUp(1000, true);
    EXPECT_TRUE(platform.recordedAudio.played.empty());
}

// The waiting line has a canvas of its own, apart from the fixture's, and showing or hiding it is
// seen on that canvas's enabled flag. Configure leaves it off with a clear shadow.
class WaitingTest : public PanelTest {
protected:
    WaitingTest() {
        GameObject* object = E().CreateObject("Waiting");
        waitingCanvas = object->AddComponent<Canvas>();
        waiting = object->AddComponent<GUIWaiting>();
        shadow = Add<Image>("Shadow", object);
        message = Add<Text>("Message", object);
        waiting->SetReferences({shadow, message, nullptr});
        waiting->Configure();
    }

    GUIWaiting* waiting = nullptr;
    Canvas* waitingCanvas = nullptr;
    Image* shadow = nullptr;
    Text* message = nullptr;
};

TEST_F(WaitingTest, MessageAddsADotEverySecondAndStartsOver) {
    EXPECT_FALSE(waitingCanvas->enabled());
    EXPECT_EQ(shadow->color(), (Color{0, 0, 0, 0}));
    waiting->Show();
    EXPECT_TRUE(waitingCanvas->enabled());
    std::vector<std::string> shown{message->text()};
    // The text changes on whole seconds. This half second moves the samples to 1.5, 2.5, 3.5 and
    // 4.5 s, away from the changes, where rounding of frame times cannot matter.
    StepSeconds(0.5f);  // sampled between the changes
    for (int second = 1; second <= 4; ++second) {
        StepSeconds(1);
        shown.push_back(message->text());
    }
    EXPECT_EQ(shown,
              (std::vector<std::string>{"Loading.", "Loading..", "Loading...", "Loading.", "Loading.."}));
    // The shadow has finished fading in and holds its alpha while the text keeps changing.
    EXPECT_FLOAT_EQ(shadow->alpha(), GUIWaiting::SHADOW_ALPHA);
}

TEST_F(WaitingTest, HiddenWithinTheFirstSecondKeepsTheFirstTextAndSwitchesOffAfterTheFade) {
    waiting->Show();
    StepSeconds(0.5f);
    waiting->Hide();
    // The fade-out takes about 0.1 s: 0.05 s after Hide the canvas is still on, and 0.11 s after
    // it is off.
    StepSeconds(0.05f);
    EXPECT_TRUE(waitingCanvas->enabled()) << "still fading";
    StepSeconds(0.06f);
    EXPECT_FALSE(waitingCanvas->enabled());
    EXPECT_EQ(shadow->color(), (Color{0, 0, 0, 0}));
    // Passes the one-second mark at which a dot would have been added, so an unchanged text means
    // that Hide ended the message loop too.
    StepSeconds(2);
    EXPECT_EQ(message->text(), "Loading.");
}

TEST_F(WaitingTest, ShownAgainDuringTheFadeOutStaysShown) {
    waiting->Show();
    StepSeconds(0.2f);
    waiting->Hide();
    // A single frame, so the fade-out has begun but is far from done when Show is called again.
    Step();
    waiting->Show();
    // Far past the point where the first fade-out would have ended. Had its end step survived, it
    // would have switched the canvas off under the new message.
    StepSeconds(1.5f);
    EXPECT_TRUE(waitingCanvas->enabled());
    EXPECT_FLOAT_EQ(shadow->alpha(), GUIWaiting::SHADOW_ALPHA);
    // The message began again with the second Show and is 1.5 s old, hence one dot added.
    EXPECT_EQ(message->text(), "Loading..");
}

class LoadingTest : public PanelTest {
protected:
    // Configure empties the bar and starts the logo's pulse, so a tween is already running when a
    // test begins.
    LoadingTest() {
        loading = canvas->AddComponent<GUILoading>();
        refs.container = E().CreateObject("Container", canvas);
        refs.logoImage = Add<Image>("Logo", refs.container);
        refs.progressImage = Add<Image>("Bar", refs.container);
        refs.progressImage->SetType(Image::Type::Filled);
        loading->SetReferences(refs);
        loading->Configure();
    }

    GUILoading* loading = nullptr;
    GUILoading::References refs;
};

TEST_F(LoadingTest, BarFillsOverProgressTimesDurationAndANewTargetReplacesTheOld) {
    EXPECT_FLOAT_EQ(refs.progressImage->fillAmount(), 0);
    int firstDone = 0, secondDone = 0;
    // The time is progress times duration, here 1 * 3 = 3 s, so after one second the bar must be
    // on its way. The wide limits leave the easing open.
    loading->UpdateProgress(1, 3, [&] { ++firstDone; });
    StepSeconds(1);
    const float partway = refs.progressImage->fillAmount();
    EXPECT_GT(partway, 0.2f);
    EXPECT_LT(partway, 0.9f);
    loading->UpdateProgress(0.5f, 2, [&] { ++secondDone; });  // from where it is, over 1 s
    // The second target takes 0.5 * 2 = 1 s. Its callback must not have come after 0.9 s and must
    // have after 1.05 s.
    StepSeconds(0.9f);
    EXPECT_EQ(secondDone, 0);
    StepSeconds(0.15f);
    EXPECT_EQ(secondDone, 1);
    EXPECT_FLOAT_EQ(refs.progressImage->fillAmount(), 0.5f);
    // Goes past the moment the first fill would have ended. A replaced fill is dropped without its
    // callback, unlike an interrupted fade of the transition cover, which still calls back.
    StepSeconds(3);
    EXPECT_EQ(firstDone, 0);
}

TEST_F(LoadingTest, LogoPulsesWithoutEndUntilTheScreenIsHidden) {
    // One leg of the pulse lasts a second: alpha is down to 0.5 after the first and back at 1
    // after the next.
    StepSeconds(1);
    EXPECT_NEAR(refs.logoImage->alpha(), 0.5f, 0.02f);
    StepSeconds(1);
    EXPECT_NEAR(refs.logoImage->alpha(), 1.0f, 0.02f);
    // Starts a fill of 3 s, so that Hide finds both the bar and the logo moving and has to stop
    // the two of them.
    loading->UpdateProgress(1, 3);
    StepSeconds(0.5f);
    loading->Hide();
    const float fill = refs.progressImage->fillAmount();
    EXPECT_FALSE(refs.container->activeSelf());
    // Nothing is left moving on the hidden screen, so a window can stop drawing.
    EXPECT_EQ(Tweens::Manager().activeCount(), 0);
    const float alpha = refs.logoImage->alpha();
    StepSeconds(1);
    EXPECT_FLOAT_EQ(refs.progressImage->fillAmount(), fill);
    EXPECT_FLOAT_EQ(refs.logoImage->alpha(), alpha);

    // The screen can be configured again after Hide. The pulse starts over and reaches 0.5 after a
    // second, as it did the first time.
    loading->Configure();
    StepSeconds(1);
    EXPECT_NEAR(refs.logoImage->alpha(), 0.5f, 0.02f);
    EXPECT_EQ(Tweens::Manager().activeCount(), 1) << "one pulse, not one per start";
}

// The pause popup and the menu in the running game, pressed as a player presses them. They open
// and close through the screen manager, whose pass runs every 0.1 s: a panel asked for shows by
// the next pass, and one opened over another after the other's fade-out.
class PausePopupTest : public Testing::GameTest {
protected:
    static constexpr double PASS = 0.1;
    // The pause popup fades out, then the menu shows at the next pass.
    static constexpr double POPUP_TO_MENU = 0.3 + 2 * PASS;

    GameDisplay& Display() { return *Game().display(); }
    GUIPausePopup& Popup() { return *Display().references().pausePopup; }
    GUIMenu& Menu() { return *Display().references().menu; }
    // The switch for touches on the board. The popup turns it off when it is asked for, and which
    // path turns it on again is what many of these tests are about.
    bool CanTouch() { return Game().input()->canTouch(); }
    bool ShadowOn() { return Popup().gameObject().Find("PauseShadow")->GetComponent<Image>()->enabled(); }
    // Finds the texture's name through the icon's current sprite, so the tests can tell the two
    // icons apart by a part of the name.
    std::string SoundIconName() {
        const Image* icon =
            Popup().gameObject().Find("PauseContainer/PauseSoundButton/Icon")->GetComponent<Image>();
        return E().textures().NameOf(icon->sprite()->texture);
    }
    // Presses the button and waits one pass, after which the popup must be up. A failed ASSERT
    // leaves only this helper, not the test that called it.
    void Pause() {
        ASSERT_TRUE(Tap("PauseButton"));
        Seconds(PASS);
        ASSERT_TRUE(Popup().isShown());
    }
};

TEST_F(PausePopupTest, PauseThenResumeGivesTheBoardItsTouchesBack) {
    ASSERT_TRUE(Tap("PauseButton"));
    EXPECT_FALSE(CanTouch()) << "no drag may start before the popup shows";
    Seconds(PASS);
    EXPECT_TRUE(Popup().isShown());
    Seconds(0.5);
    ASSERT_TRUE(Tap("PauseResumeButton"));
    // Touches return with the press itself, before the popup has faded.
    EXPECT_TRUE(CanTouch());
    // One pass to start the closing and 0.3 s for the fade, after which shadow and object are both
    // off.
    Seconds(PASS + 0.3);
    EXPECT_FALSE(Popup().isShown());
    EXPECT_FALSE(ShadowOn());
    EXPECT_FALSE(Popup().gameObject().activeSelf());
}

TEST_F(PausePopupTest, LosingClosesThePopupWithoutTouchingTheTouchSwitch) {
    Pause();
    Seconds(0.5);
    // Called directly, so the game itself is not lost here and only the display's reaction is
    // seen.
    Display().HandleLose();
    EXPECT_FALSE(Popup().isShown()) << "closed at once, not at the next pass";
    Seconds(0.4);
    EXPECT_FALSE(ShadowOn());
    // Resuming gives the touches back, but a loss must not: the board has to stay locked after the
    // popup is gone.
    EXPECT_FALSE(CanTouch());
}

// Escape in the window, `back` in a script: the back key goes to the current screen's cancel
// control, whatever the player touched last.
TEST_F(PausePopupTest, TheBackKeyPausesResumesAndClosesTheMenuBackToThePopup) {
    Drop(0, 4, 4);  // a touch on the board clears the UI selection
    Seconds(PASS);
    // The key is only queued here; the following frame handles it.
    E().input().PushBack();
    Frames(1);
    EXPECT_FALSE(CanTouch());
    Seconds(PASS);
    EXPECT_TRUE(Popup().isShown());
    Seconds(0.5);
    E().input().PushBack();
    Frames(1);
    Seconds(PASS + 0.3);
    EXPECT_FALSE(Popup().isShown());
    EXPECT_TRUE(CanTouch());

    Pause();
    ASSERT_TRUE(Tap("PauseSoundButton"));  // the back key still resumes from another control
    ASSERT_TRUE(Tap("PauseSoundButton"));
    ASSERT_TRUE(Tap("PauseMenuButton"));
    Seconds(POPUP_TO_MENU);
    ASSERT_EQ(Menu().state(), GUIMenu::State::SHOWED);
    E().input().PushBack();
    Frames(1);
    Seconds(PASS);
    EXPECT_EQ(Menu().state(), GUIMenu::State::HIDED);
    EXPECT_TRUE(Popup().isShown()) << "the menu goes back to the pause popup";
    // Closing the menu returns to a game that is still paused, so touches stay off until the popup
    // itself is closed.
    EXPECT_FALSE(CanTouch());
    Seconds(PASS);
    E().input().PushBack();
    Frames(1);
    Seconds(PASS + 0.3);
    EXPECT_FALSE(Popup().isShown());
    EXPECT_TRUE(CanTouch());
}

TEST_F(PausePopupTest, AScriptsBackWalksThePanelsAsEscapeDoes) {
    ASSERT_EQ(Script("back\nwait 0.2\n"), 0);
    EXPECT_TRUE(Popup().isShown());
    // The last wait of 0.6 s covers the popup's fade and the passes up to the menu, 0.5 s
    // together.
    ASSERT_EQ(Script("wait 0.5\ntap PauseMenuButton\nwait 0.6\n"), 0);
    ASSERT_EQ(Menu().state(), GUIMenu::State::SHOWED);
    ASSERT_EQ(Script("back\nwait 0.2\n"), 0);
    EXPECT_EQ(Menu().state(), GUIMenu::State::HIDED);
    EXPECT_TRUE(Popup().isShown());
    ASSERT_EQ(Script("back\nwait 0.5\n"), 0);
    EXPECT_FALSE(Popup().isShown());
    EXPECT_FALSE(Menu().gameObject().activeSelf());
    EXPECT_TRUE(CanTouch());
}

TEST_F(PausePopupTest, ThePauseButtonAndTheBackKeyDoNothingOnceTheGameIsLost) {
    SetBoard({"XXXXXXXXX.", "XXXXXXXXX.", "XXXXXXXXX.", "XXXXXXXXX.", "XXXXXXXXX.", "XXXXXXXXX.",
              "XXXXXXXXX.", "XXXXXXXXX.", "XXXXXXXXX.", ".XXXXXXXXX"});
    Game().Lose();
    Frames(2);
    // The result of the tap is not checked, because the popup must stay closed whether or not the
    // button took the press.
    Tap("PauseButton");
    // Several passes of the screen manager, so a popup that had been queued would have shown by
    // now.
    Seconds(0.6);
    EXPECT_FALSE(Popup().isShown()) << "it would stay open under the game-over screen";
    E().input().PushBack();
    Frames(1);
    Seconds(0.6);
    EXPECT_FALSE(Popup().isShown());
    EXPECT_EQ(Game().state(), GameState::Lose);
}

TEST_F(PausePopupTest, ReplayInTheSecondArtSetStartsANewGameInItAndRemembersIt) {
    // Three cells in the bottom row mark the old game; finding that row empty later proves that
    // the board is new.
    SetBoard({"..........", "..........", "..........", "..........", "..........", "..........",
              "..........", "..........", "..........", "XXX......."});
    Pause();
    ASSERT_TRUE(Tap("PauseReplay2Button"));
    EXPECT_EQ(Game().gridElementSettingVer(), GridElementSettingVer::VER_2);
    EXPECT_EQ(Game().state(), GameState::Replaying);
    EXPECT_FALSE(CanTouch()) << "touches come back with the new game, not with the popup";
    ASSERT_TRUE(Until(GameState::Playing, 5));
    EXPECT_TRUE(CanTouch());
    EXPECT_FALSE(Popup().isShown());
    EXPECT_EQ(BoardRows().back(), "..........");
    // The stored number is one less than the art set's: 1 for VER_2 here, and 2 for VER_3 in the
    // menu test.
    EXPECT_EQ(StoredInt(Consts::PREFS_DIAMOND_BLOCK_TYPE), 1);

    // The choice has to come from storage now, since the running game is replaced.
    Restart();
    EXPECT_EQ(Game().gridElementSettingVer(), GridElementSettingVer::VER_2);
}

TEST_F(PausePopupTest, RefusedReplayKeepsTheArtSetOfTheGameUnderWay) {
    Pause();
    ASSERT_TRUE(Tap("PauseReplay2Button"));
    ASSERT_EQ(Game().state(), GameState::Replaying);
    // A second new game while the first is on its way is refused; the popup shows after the
    // first one's fade-out.
    Display().ShowPausePopup();
    EXPECT_FALSE(Popup().isShown());
    // Called on the popup directly, as it is not on screen to be tapped. The new game already on
    // its way keeps VER_2, and the refusal must leave the stored number at 1 as well.
    Display().references().pausePopup->Replay3();
    EXPECT_EQ(Game().gridElementSettingVer(), GridElementSettingVer::VER_2);
    ASSERT_TRUE(Until(GameState::Playing, 5));
    EXPECT_TRUE(CanTouch());
    EXPECT_EQ(StoredInt(Consts::PREFS_DIAMOND_BLOCK_TYPE), 1);
}

TEST_F(PausePopupTest, SoundControlShowsTheStoredSwitchAndFlipsIt) {
    EXPECT_NE(SoundIconName().find("sound_on"), std::string::npos);
    // A stored 0 means off. The icon is compared after a restart, so it has to come from the
    // stored value and not from a press.
    Store(Consts::PREFS_SOUND_SWITCH, 0);
    Restart();
    ASSERT_TRUE(Until(GameState::Playing));
    EXPECT_NE(SoundIconName().find("sound_off"), std::string::npos);
    Pause();
    ASSERT_TRUE(Tap("PauseSoundButton"));
    EXPECT_TRUE(SoundManager::Instance()->IsSoundOn());
    EXPECT_NE(SoundIconName().find("sound_on"), std::string::npos);
}

TEST_F(PausePopupTest, MenuOpensFromThePopupStartsABoardAndClosesBackToThePopup) {
    Pause();
    ASSERT_TRUE(Tap("PauseMenuButton"));
    // The popup counts as closed from the press on, although its fade-out still has to end before
    // the menu shows.
    EXPECT_FALSE(Popup().isShown());
    Seconds(POPUP_TO_MENU);
    EXPECT_EQ(Menu().state(), GUIMenu::State::SHOWED);
    ASSERT_TRUE(Tap("MenuCloseButton"));
    // One pass is enough on the way back, whereas opening the menu also had to wait for the
    // popup's fade.
    Seconds(PASS);
    EXPECT_EQ(Menu().state(), GUIMenu::State::HIDED);
    EXPECT_TRUE(Popup().isShown());
    EXPECT_FALSE(CanTouch());

    // Goes through the popup a second time, now to start a game from the menu instead of closing
    // it.
    Seconds(0.5);
    ASSERT_TRUE(Tap("PauseMenuButton"));
    Seconds(POPUP_TO_MENU);
    ASSERT_TRUE(Tap("MenuArt3Button"));
    Seconds(PASS);
    EXPECT_FALSE(Menu().gameObject().activeSelf());
    EXPECT_FALSE(Popup().isShown()) << "a new game closes the pause popup under the menu too";
    ASSERT_TRUE(Until(GameState::Playing, 5));
    EXPECT_EQ(Game().gridElementSettingVer(), GridElementSettingVer::VER_3);
    EXPECT_EQ(StoredInt(Consts::PREFS_DIAMOND_BLOCK_TYPE), 2);
    EXPECT_TRUE(CanTouch());
}

// The menu is opened while the placement that ends the game still clears its column.
TEST_F(PausePopupTest, AMenuOpenedDuringTheLastPlacementClosesWhenTheGameIsLost) {
    // The pause must follow the drop at once: the game is still Playing while the column clears,
    // and once it is lost the pause button does nothing.
    SetLosingGame();
    ASSERT_TRUE(Drop(0, 0, 0));
    Pause();
    ASSERT_TRUE(Tap("PauseMenuButton"));
    Seconds(POPUP_TO_MENU);
    ASSERT_EQ(Menu().state(), GUIMenu::State::SHOWED);
    ASSERT_EQ(Game().state(), GameState::Playing) << "the placement is still under way";
    ASSERT_TRUE(Until(GameState::Lose, 5));
    // The Lose state comes before the game-over screen, so the loop runs on frame by frame until
    // that screen shows, for ten seconds at most.
    for (int i = 0; i < 10 * FRAMES_PER_SECOND && !Display().isGameOverShown(); ++i) Frames(1);
    ASSERT_TRUE(Display().isGameOverShown());
    EXPECT_NE(Menu().state(), GUIMenu::State::SHOWED);
    EXPECT_FALSE(Menu().gameObject().activeSelf()) << "the menu would cover the game-over screen";
    EXPECT_FALSE(Popup().isShown());
}

// A loss disables a menu that is not shown, but leaves the state of a shown one alone. Closing an
// open menu, as in the test above, is therefore not done by this call on its own. Reset is needed
// in between to take the menu out of DISABLE before Show.
TEST_F(PausePopupTest, MenuStateAfterALoss) {
    GUIMenu& menu = Menu();
    menu.HandleLose();
    EXPECT_EQ(menu.state(), GUIMenu::State::DISABLE);
    menu.Reset();
    menu.Show();
    menu.HandleLose();
    EXPECT_EQ(menu.state(), GUIMenu::State::SHOWED);
}

}  // namespace
}  // namespace Tolm
