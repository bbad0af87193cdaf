/*
 * Plays whole games on the game fixture to check when the rating prompt is offered, how it moves
 * in and out, and what it leaves in the stored preferences. Three tests set the stored counters or
 * the remote rule, restart so that the new start works with them, lose a game and wait out the
 * delay and the entrance before looking at the prompt. The other two call Show directly, which
 * skips the rule, and follow the animation by sampling positions and scales. Values must be stored
 * before the restart or loss that counts on top of them.
 */
#include "ui/GUIRating.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/Tween.h"
#include "engine/Ui.h"
#include "flow/GameManager.h"
#include "pieces/PlayerInput.h"
#include "platform/standins/StandIns.h"
#include "services/Consts.h"
#include "support/GameFixture.h"
#include "ui/GameDisplay.h"

namespace Tolm {
namespace {

// From the game over to the prompt: the delay, the screen manager's pass, and the entrance.
constexpr double DELAY = 1.5;
// At 60 frames a second this is the 72 frames that the frame-by-frame entrance test steps through.
constexpr double ENTRANCE = 1.2;

class RatingGame : public Testing::GameTest {
protected:
    // The next starts fetch the bundled remote configuration with this rating rule.
    void SetRule(int openGame, int gameOver) {
        // The rule travels as one JSON string, for example {"open_game":0,"game_over":0}. It has
        // no effect on the running game, so callers restart after setting it.
        SetRemoteParameter("popup_rating",
                           nlohmann::ordered_json{{"open_game", openGame}, {"game_over", gameOver}}.dump());
    }
    GUIRating& Rating() { return *Game().display()->rating(); }
    // Any name other than the first three gives the like button, so the names passed here must
    // match exactly.
    RectTransform& Part(std::string_view name) {
        const GUIRating::References& r = Rating().references();
        return name == "RatingContainer" ? *r.containerRectTrans
               : name == "RatingCup"     ? *r.cupRectTrans
               : name == "RatingStars"   ? *r.starContainerRectTrans
                                         : *r.likeButtonRectTrans;
    }
    float Y(const char* name) { return Part(name).anchoredPosition().y; }
    float ScaleX(const char* name) { return Part(name).gameObject().localScale().x; }
    // Lost, and on to the game-over screen.
    void LoseToTheGameOverScreen() {
        LoseGame();
        // Stepping single frames ends the wait on the very frame the screen appears, so the
        // callers' waits for the prompt start from there. The bound of ten seconds' worth of
        // frames turns a missing screen into a failure instead of a hang.
        for (int i = 0; i < 10 * FRAMES_PER_SECOND && !Game().display()->isGameOverShown(); ++i) Frames(1);
        ASSERT_TRUE(Game().display()->isGameOverShown());
    }
    void Back() {
        E().input().PushBack();
        Frames(1);
    }
};

TEST_F(RatingGame, OfferedAtAGameOverOnceEnoughStartsAndLossesHavePassed) {
    struct Case {
        int startsBefore;  // stored before the start that counts one more
        int lossesBefore;  // stored before the game over that counts one more
        int clickedRate;
        bool offered;
    };
    // The bundled rule: five starts and three lost games.
    const Case cases[] = {
        {4, 2, 0, true}, {9, 9, 0, true}, {3, 2, 0, false}, {4, 1, 0, false}, {9, 9, 1, false}};
    // With {4, 2, 0} the restart makes five starts and the loss makes three lost games, which just
    // meets the rule. {3, 2, 0} stops at four starts and {4, 1, 0} at two losses, so both
    // conditions are needed. {9, 9, 1} passes both counts and is held back by the stored click
    // alone.
    for (const Case& c : cases) {
        Store(Consts::PREFS_RATING_OPENED_GAME_TIME, c.startsBefore);
        Store(Consts::PREFS_RATING_LOSED_GAME_TIME, c.lossesBefore);
        Store(Consts::PREFS_CLICKED_RATE, c.clickedRate);
        Restart();
        ASSERT_TRUE(Until(GameState::Playing));
        LoseToTheGameOverScreen();
        // The 0.2 s covers the screen manager's pass between the delay and the entrance. Waiting
        // for the full entrance matters because the counters are reset at its end.
        Seconds(DELAY + 0.2 + ENTRANCE);
        EXPECT_EQ(Rating().isShown(), c.offered)
            << c.startsBefore << " " << c.lossesBefore << " " << c.clickedRate;
        if (c.offered) {
            EXPECT_EQ(StoredInt(Consts::PREFS_RATING_OPENED_GAME_TIME), 0);
            EXPECT_EQ(StoredInt(Consts::PREFS_RATING_LOSED_GAME_TIME), 0);
            EXPECT_FALSE(Game().input()->canTouch());
        }
    }
}

TEST_F(RatingGame, TheEntranceDropsThePanelAndPopsItsPartsInTurnThenTheButtonPulses) {
    Store(Consts::PREFS_RATING_OPENED_GAME_TIME, 7);
    Store(Consts::PREFS_RATING_LOSED_GAME_TIME, 7);
    Rating().Show();
    // The manager shows the prompt at its next pass; the entrance starts with the shadow.
    int waited = 0;
    while (Y("RatingContainer") >= GUIRating::HIDDEN_Y && waited++ < 20) Frames(1);
    // The panel has to leave HIDDEN_Y within 19 frames; a loop that runs out leaves waited at 21.
    ASSERT_LT(waited, 20);
    float lowest = GUIRating::HIDDEN_Y;
    bool cupWaited = false, starsWaited = false, likeWaited = false;
    // Each flag stays set once its part was seen at scale 0 inside its time window, so one such
    // frame proves that the part was still waiting its turn. Time counts from the first frame in
    // which the panel had moved.
    for (int frame = 1; frame <= 72; ++frame) {
        const double t = frame / 60.0;
        lowest = std::min(lowest, Y("RatingContainer"));
        if (t < 0.28) cupWaited = cupWaited || ScaleX("RatingCup") == 0;
        if (t > 0.32 && t < 0.68) starsWaited = starsWaited || ScaleX("RatingStars") == 0;
        if (t > 0.72 && t < 0.78) likeWaited = likeWaited || ScaleX("RatingLikeButton") == 0;
        // Frame 60 is 1.0 s in, still short of the 1.2 s entrance, so the counters must hold their
        // stored 7.
        if (frame == 60) {
            EXPECT_EQ(StoredInt(Consts::PREFS_RATING_OPENED_GAME_TIME), 7) << "not before the end";
        }
        Frames(1);
    }
    EXPECT_LT(lowest, -1.0f) << "the drop overshoots (OutBack)";
    EXPECT_TRUE(cupWaited && starsWaited && likeWaited);
    EXPECT_FLOAT_EQ(Y("RatingContainer"), 0);
    EXPECT_NEAR(ScaleX("RatingCup"), 1, 1e-4);
    EXPECT_NEAR(Part("RatingCup").gameObject().localScale().y, 1, 1e-4);
    EXPECT_NEAR(ScaleX("RatingStars"), 1, 1e-4);
    Frames(2);
    EXPECT_EQ(StoredInt(Consts::PREFS_RATING_OPENED_GAME_TIME), 0);
    EXPECT_EQ(StoredInt(Consts::PREFS_RATING_LOSED_GAME_TIME), 0);
    EXPECT_TRUE(Tweens::IsTweening(GUIRating::LIKE_BUTTON_SEQUENCE_ID));
    Seconds(1.0);
    EXPECT_GT(ScaleX("RatingLikeButton"), 1.05f) << "the pulse grows the button";

    // The exit: the panel rises away, the shadow fades out and goes, the pulse stops.
    Back();
    Seconds(0.5);
    EXPECT_FLOAT_EQ(Y("RatingContainer"), GUIRating::HIDDEN_Y);
    EXPECT_FALSE(Tweens::IsTweening(GUIRating::LIKE_BUTTON_SEQUENCE_ID));
    EXPECT_FALSE(Rating().isShown());
    EXPECT_TRUE(Game().input()->canTouch()) << "in play the board takes touches again";
}

TEST_F(RatingGame, AnEarlyHideStillResetsTheCountersWhenTheEntranceEnds) {
    Store(Consts::PREFS_RATING_OPENED_GAME_TIME, 7);
    Store(Consts::PREFS_RATING_LOSED_GAME_TIME, 7);
    Rating().Show();
    Seconds(0.3);
    // Hidden 0.3 s into the entrance. At 0.8 s the counter still reads 7, and by 2.0 s both are 0,
    // so hiding does not cancel the reset.
    Rating().Hide();
    Seconds(0.5);
    EXPECT_EQ(StoredInt(Consts::PREFS_RATING_LOSED_GAME_TIME), 7);
    Seconds(ENTRANCE);
    EXPECT_EQ(StoredInt(Consts::PREFS_RATING_OPENED_GAME_TIME), 0);
    EXPECT_EQ(StoredInt(Consts::PREFS_RATING_LOSED_GAME_TIME), 0);
    EXPECT_FLOAT_EQ(Y("RatingContainer"), GUIRating::HIDDEN_Y) << "the exit wins over the entrance";
}

TEST_F(RatingGame, RatingOpensTheStorePageThroughTheGateAndStopsTheRule) {
    // A rule of zero starts and zero losses is met by any counts, which leaves the stored click as
    // the one thing that can hold the prompt back after the second restart.
    SetRule(0, 0);
    Restart();
    LoseToTheGameOverScreen();
    Seconds(DELAY + 0.2 + ENTRANCE);
    ASSERT_TRUE(Rating().isShown());
    EXPECT_NE(E().FindObject("GameOver"), nullptr) << "the game-over screen stays in view under the prompt";
    Shot(ScreenshotPath("rating.png"));
    EXPECT_TRUE(Tap("RatingLikeButton"));
    EXPECT_EQ(Services().links().opened(),
              (std::vector<std::string>{"https://play.google.com/store/apps/details?id=org.tolm.game"}));
    EXPECT_EQ(StoredInt(Consts::PREFS_CLICKED_RATE), 1);
    EXPECT_EQ(Game().screenType(), ScreenType::RATING);
    Seconds(0.5);
    EXPECT_FALSE(Rating().isShown());
    EXPECT_TRUE(Game().display()->isGameOverShown());
    EXPECT_FALSE(Game().input()->canTouch()) << "the board stays blocked under the game-over screen";
    Restart();
    LoseToTheGameOverScreen();
    Seconds(DELAY + 0.2 + ENTRANCE);
    EXPECT_FALSE(Rating().isShown()) << "never again once the store was opened from it";
}

TEST_F(RatingGame, NeverTwiceInOneRun) {
    SetRule(0, 0);
    Restart();
    LoseToTheGameOverScreen();
    Seconds(DELAY + 0.2 + ENTRANCE);
    ASSERT_TRUE(Rating().isShown());
    Back();
    Seconds(0.5);
    EXPECT_FALSE(Rating().isShown());
    EXPECT_TRUE(Game().display()->isGameOverShown()) << "the back key closed the prompt only";
    // Replaying keeps the same run going, with no restart. The zero rule is met again, so the
    // missing second prompt comes from the per-run limit and not from the counters.
    ASSERT_TRUE(Tap("GameOverReplayButton"));
    ASSERT_TRUE(Until(GameState::Playing, 5));
    LoseToTheGameOverScreen();
    Seconds(DELAY + 0.2 + ENTRANCE);
    EXPECT_FALSE(Rating().isShown());
}

}  // namespace
}  // namespace Tolm
