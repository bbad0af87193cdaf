/*
 * Drives a ScoreController wired to two Text labels inside a test engine, and checks the numbers
 * it keeps, the text it shows and the values it leaves in the preferences. Most cases write a
 * stored pair first, call LoadSavedData so the controller picks it up, change the score, and then
 * read either the live getters or the preferences as they stand after a restart. The order
 * matters: values stored after LoadSavedData are not what the running score started from.
 */
#include <gtest/gtest.h>

#include <limits>
#include <utility>

#include "core/ScoreController.h"
#include "engine/Ui.h"
#include "services/Consts.h"
#include "services/PrefsUtils.h"
#include "support/EngineFixture.h"

namespace Tolm::Testing {
namespace {

class ScoreTest : public EngineTest {
protected:
    ScoreTest() { Build(); }

    // Runs once from the constructor and again after each restart, pointing the three members at
    // newly created objects.
    void Build() {
        GameObject* object = E().CreateObject("Score");
        score = object->AddComponent<ScoreController>();
        current = E().CreateObject("CurrentScore", object)->AddComponent<Text>();
        high = E().CreateObject("HighScore", object)->AddComponent<Text>();
        score->Configure(current, high);
    }

    // What the next start would read.
    std::pair<int, int> StoredAfterRestart() {
        Restart();
        Build();
        // The fallback of -1 tells a key that was never written from a stored 0, which several
        // cases expect.
        return {PrefsUtils::GetInt(Consts::PREFS_LAST_SCORE.key, -1),
                PrefsUtils::GetInt(Consts::PREFS_HIGH_SCORE.key, -1)};
    }

    void Store(int last, int best) {
        PrefsUtils::SetInt(Consts::PREFS_LAST_SCORE, last);
        PrefsUtils::SetInt(Consts::PREFS_HIGH_SCORE, best);
    }

    ScoreController* score = nullptr;
    Text* current = nullptr;
    Text* high = nullptr;
};

TEST(Score, LineBonusByCount) {
    // The bonus grows faster than the count: one line gives 10, two give 30 and not 20. From six
    // lines on, the listed values are 40 a line (6 gives 240, 20 gives 800). Zero and negative
    // counts give nothing.
    const std::pair<int, int> cases[] = {{-1, 0},  {0, 0},   {1, 10},  {2, 30},  {3, 60},
                                         {4, 100}, {5, 150}, {6, 240}, {7, 280}, {20, 800}};
    for (auto [lines, points] : cases)
        EXPECT_EQ(ScoreController::GetScoreByBrokenRowColCount(lines), points) << lines << " lines";
}

TEST_F(ScoreTest, HighScoreNeedsMoreThanAnEqualScore) {
    Store(6, 10);
    score->LoadSavedData();
    EXPECT_EQ(current->text(), "6");
    EXPECT_EQ(high->text(), "10");

    score->AddScore(4);
    EXPECT_EQ(score->currentScore(), 10);
    EXPECT_EQ(score->highScore(), 10);
    EXPECT_FALSE(score->gotHighScore()) << "equal is not better";

    score->AddScore(1);
    EXPECT_EQ(score->highScore(), 11);
    EXPECT_TRUE(score->gotHighScore());
    EXPECT_EQ(high->text(), "11");
}

// Two lines are worth 30, but just 5 points are left below the int maximum, so the sum has to stop
// at the maximum.
TEST_F(ScoreTest, ScoreNearTheIntLimitDoesNotWrap) {
    Store(std::numeric_limits<int>::max() - 5, 0);
    score->LoadSavedData();
    score->AddScore(ScoreController::GetScoreByBrokenRowColCount(2));
    EXPECT_EQ(score->currentScore(), std::numeric_limits<int>::max());
    EXPECT_TRUE(score->gotHighScore());
}

// The run goes 0 + 4 + 30 = 34 and beats the stored 5. Losing zeroes the score and stores 34 as
// the best, while the label still reads 34.
TEST_F(ScoreTest, GameOverStoresTheBestAndKeepsTheFinalScoreShown) {
    Store(0, 5);
    score->LoadSavedData();
    score->AddScore(4);
    score->AddScore(30);
    score->HandleLose();
    EXPECT_EQ(score->currentScore(), 0);
    EXPECT_EQ(current->text(), "34") << "the game-over screen covers the header";
    EXPECT_EQ(StoredAfterRestart(), std::make_pair(0, 34));
}

TEST_F(ScoreTest, NewGameRereadsTheStoredBest) {
    Store(7, 20);
    score->LoadSavedData();
    score->AddScore(30);  // a best not yet stored
    // In memory the score is 37 and the best has followed it. Reset goes back to the stored 20, so
    // the unsaved best is lost.
    score->Reset();
    EXPECT_EQ(score->currentScore(), 0);
    EXPECT_EQ(score->highScore(), 20);
    EXPECT_FALSE(score->gotHighScore());
    EXPECT_EQ(current->text(), "0");
    EXPECT_EQ(high->text(), "20");
    EXPECT_EQ(StoredAfterRestart(), std::make_pair(0, 20));
}

TEST_F(ScoreTest, FocusLossSavesWhateverTheGameIsDoing) {
    const struct {
        bool tutorialDone;
        std::pair<int, int> stored;
    } cases[] = {{true, {12, 40}}, {false, {0, 40}}};
    for (const auto& c : cases) {
        // Written again in each round, because the first round leaves 12 behind as the last score.
        Store(0, 40);
        PrefsUtils::SetBool(Consts::PREFS_SHOWN_TUTORIAL, c.tutorialDone);
        score->LoadSavedData();
        score->AddScore(12);
        E().DispatchFocus(true);
        EXPECT_EQ(PrefsUtils::GetInt(Consts::PREFS_LAST_SCORE.key, -1), 0) << "gaining focus stores nothing";
        // No game controller exists here: the score saves on its own.
        E().DispatchFocus(false);
        EXPECT_EQ(current->text(), "12");
        // With the tutorial unfinished the running score is stored as 0, although the label still
        // shows 12.
        EXPECT_EQ(StoredAfterRestart(), c.stored) << "tutorial done " << c.tutorialDone;
    }
}

}  // namespace
}  // namespace Tolm::Testing
