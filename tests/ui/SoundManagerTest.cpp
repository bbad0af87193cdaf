/*
 * Checks which sound effects play, when they play, and what the clip data behind them is like. One
 * group drives a SoundManager directly on a bare engine object, one examines the samples of the
 * generated clips, and one plays real moves and reads back the sounds they caused. Plays are
 * observed as clip names in the headless platform's recording, which keeps growing, so a test
 * empties it before the action it wants to compare. The on/off switch is read from and written to
 * stored preferences, so some tests change the store behind the manager's back or restart the
 * engine to see what survived.
 */
#include "ui/SoundManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "content/SoundClips.h"
#include "engine/Audio.h"
#include "engine/Object.h"
#include "services/Consts.h"
#include "services/PrefsUtils.h"
#include "core/ScoreController.h"
#include "flow/GameManager.h"
#include "platform/headless/HeadlessPlatform.h"
#include "support/EngineFixture.h"
#include "support/GameFixture.h"
#include "ui/GameDisplay.h"

namespace Tolm {
namespace {

const SoundManager::Clips& GeneratedClips() {
    return GameSoundClips();
}

class SoundManagerTest : public Testing::EngineTest {
protected:
    SoundManagerTest() { AddSoundManager(); }

    // The constructor calls this for the first manager; a test that calls Restart() calls it again
    // to get a manager in the new run. Each call repoints `sound` at the newest one.
    SoundManager* AddSoundManager() {
        GameObject* object = E().CreateObject("SoundManager");
        auto* source = object->AddComponent<AudioSource>();
        sound = object->AddComponent<SoundManager>();
        sound->Configure(source, GeneratedClips());
        return sound;
    }
    const std::vector<std::string>& played() const { return platform.recordedAudio.played; }

    SoundManager* sound = nullptr;
};

// One row per play operation: `operation` only labels a failure, while `clip` is the name expected
// in the recording.
struct PlayCase {
    const char* operation;
    std::function<void(SoundManager&)> play;
    const char* clip;
};

const std::vector<PlayCase>& PlayCases() {
    static const std::vector<PlayCase> cases = {
        {"PlayClick", [](SoundManager& s) { s.PlayClick(); }, "click"},
        {"PlayPlacedBlock", [](SoundManager& s) { s.PlayPlacedBlock(); }, "placed_block"},
        {"PlayPlacedFailed", [](SoundManager& s) { s.PlayPlacedFailed(); }, "placed_failed"},
        {"PlayBreakMultipleBlocks", [](SoundManager& s) { s.PlayBreakMultipleBlocks(0); }, "break_0"},
        {"PlayLose", [](SoundManager& s) { s.PlayLose(); }, "lose"},
        {"PlayChooseBlock", [](SoundManager& s) { s.PlayChooseBlock(); }, "choose_block"},
        {"PlayHighscore", [](SoundManager& s) { s.PlayHighscore(); }, "highscore"},
        {"PlaySpin", [](SoundManager& s) { s.PlaySpin(); }, "spin"},
    };
    return cases;
}

TEST_F(SoundManagerTest, EachPlayOperationPlaysItsOwnClipOnceAndRepeatsOverlap) {
    for (const PlayCase& c : PlayCases()) {
        platform.recordedAudio.played.clear();
        c.play(*sound);
        // The second call follows with no frame in between, so two recorded entries show that a
        // repeat is not swallowed while the first is still sounding.
        c.play(*sound);
        EXPECT_EQ(played(), (std::vector<std::string>{c.clip, c.clip})) << c.operation;
    }
}

TEST_F(SoundManagerTest, NothingPlaysWhileTheStoredSwitchIsOff) {
    // Written straight to the store: the manager must read it at the call, not remember it.
    for (const PlayCase& c : PlayCases()) c.play(*sound);
    // The pass above ran with the switch on, giving the manager a chance to cache that state; its
    // plays are dropped here so that only the silent phase is judged.
    platform.recordedAudio.played.clear();
    PrefsUtils::SetBool(Consts::PREFS_SOUND_SWITCH, false);
    for (const PlayCase& c : PlayCases()) c.play(*sound);
    // Counts 0 to 5 reach all five clear clips and the wrap back to the first.
    for (int count = 0; count < 6; ++count) sound->PlayBreakMultipleBlocks(count);
    // The streamed message is evaluated only when the expectation fails, so front() is never
    // called on an empty list.
    EXPECT_TRUE(played().empty()) << played().front();

    PrefsUtils::SetBool(Consts::PREFS_SOUND_SWITCH, true);
    // Exactly one entry means that the muted calls were dropped, not queued until the sound came
    // back.
    sound->PlaySpin();
    EXPECT_EQ(played(), std::vector<std::string>{"spin"});
}

TEST_F(SoundManagerTest, ClearCountPicksTheClipCyclingThroughFive) {
    // The index is the count modulo five, brought into 0 to 4 for negatives: 12 gives 2, and -1
    // gives 4, where C++'s own -1 % 5 would give -1.
    const std::pair<int, const char*> cases[] = {{0, "break_0"},  {1, "break_1"}, {4, "break_4"},
                                                 {5, "break_0"},  {7, "break_2"}, {12, "break_2"},
                                                 {-1, "break_4"}, {-5, "break_0"}};
    for (auto [count, clip] : cases) {
        platform.recordedAudio.played.clear();
        sound->PlayBreakMultipleBlocks(count);
        EXPECT_EQ(played(), std::vector<std::string>{clip}) << "count " << count;
    }
}

TEST_F(SoundManagerTest, SwitchIsOnAtFirstStartAndTwoSwitchesTurnItBackOn) {
    EXPECT_TRUE(sound->IsSoundOn());
    sound->SwitchSound();
    EXPECT_FALSE(sound->IsSoundOn());
    sound->SwitchSound();
    EXPECT_TRUE(sound->IsSoundOn());
}

TEST_F(SoundManagerTest, SwitchedOffSoundStaysOffAfterARestartWithoutAQuitSave) {
    sound->SwitchSound();
    Restart();  // no save on the way out: the switch itself must have written the file
    SoundManager* next = AddSoundManager();
    EXPECT_FALSE(next->IsSoundOn());
    next->PlayClick();
    EXPECT_TRUE(played().empty());
    // The second half checks the other direction: switching back on must also outlive a restart.
    next->SwitchSound();
    Restart();
    EXPECT_TRUE(AddSoundManager()->IsSoundOn());
}

TEST_F(SoundManagerTest, ABareInstanceWithoutClipsPlaysNothing) {
    // The configured manager goes first, leaving only one that never had Configure() called on it.
    E().Destroy(&sound->gameObject());
    // The scene's copy comes without clips, as a scene authored without them would give.
    SoundManager* bare = E().CreateObject("SoundManager")->AddComponent<SoundManager>();
    ASSERT_NE(bare, sound);
    for (const PlayCase& c : PlayCases()) c.play(*bare);
    bare->PlayBreakMultipleBlocks(7);
    EXPECT_TRUE(played().empty());
}

// Mean squared slope over mean square: grows with the pitch and the overtones of a sound.
double Brightness(const AudioClip& clip) {
    double slope = 0, level = 0;
    for (size_t i = 1; i < clip.samples.size(); ++i) {
        // Widening to double comes before squaring, since a step between 16-bit extremes is 65535
        // and its square overflows an int. Loudness cancels out in the ratio: 0, 100, 0, -100
        // gives 30000 / 20000 = 1.5, and doubling every sample still gives 1.5.
        const double d = double(clip.samples[i]) - double(clip.samples[i - 1]);
        slope += d * d;
        level += double(clip.samples[i]) * double(clip.samples[i]);
    }
    // Silence, or a clip with fewer than two samples, yields 0 instead of a division by zero.
    return level > 0 ? slope / level : 0;
}

// The fixed order lets the determinism test pair two sets by index. Fields are listed by hand, so
// a new clip goes unchecked until it is added here.
std::vector<AudioClipPtr> AllClips(const SoundManager::Clips& c) {
    std::vector<AudioClipPtr> all = {c.click, c.placedFailed, c.highscore,   c.lose,
                                     c.spin,  c.replay,       c.placedBlock, c.chooseBlock};
    all.insert(all.end(), c.breakMultipleBlocks.begin(), c.breakMultipleBlocks.end());
    return all;
}

TEST(SoundClips, EveryClipIsShortAudibleUnclippedAndStartsAndEndsSilent) {
    const SoundManager::Clips& clips = GeneratedClips();
    ASSERT_EQ(clips.breakMultipleBlocks.size(), size_t(SoundManager::BREAK_CLIP_CYCLE));
    std::set<std::string> names;
    std::set<std::vector<int16_t>> sounds;
    for (const AudioClipPtr& clip : AllClips(clips)) {
        // A fatal assertion, because the lines below dereference the clip.
        ASSERT_TRUE(clip);
        names.insert(clip->name);
        sounds.insert(clip->samples);
        EXPECT_EQ(clip->sampleRate, SOUND_SAMPLE_RATE) << clip->name;
        EXPECT_GT(clip->lengthSeconds(), 0.02f) << clip->name;
        EXPECT_LT(clip->lengthSeconds(), 1.5f) << clip->name;
        int peak = 0;
        // Samples are widened before abs because 32768, the magnitude of the lowest 16-bit value,
        // does not fit in 16 bits.
        for (int16_t s : clip->samples) peak = std::max(peak, std::abs(int(s)));
        EXPECT_GT(peak, 32767 / 5) << clip->name << " is nearly silent";
        EXPECT_LT(peak, 32767) << clip->name << " clips";
        // A first or last sample far from zero is an audible pop.
        EXPECT_LT(std::abs(int(clip->samples.front())), 400) << clip->name;
        EXPECT_EQ(clip->samples.back(), 0) << clip->name;
    }
    // Sets drop duplicates, so a size below the clip count reveals a shared name or an identical
    // run of samples.
    EXPECT_EQ(names.size(), AllClips(clips).size()) << "two clips share a name";
    EXPECT_EQ(sounds.size(), AllClips(clips).size()) << "two clips sound the same";
}

// Two steps of 0.02 s leave 0.04 s between ticks; a longer clip would run into its own next play,
// as repeats overlap.
TEST(SoundClips, CountUpTickIsShorterThanTheGapBetweenItsPlays) {
    // The count-up plays the tick every second 0.02 s step.
    EXPECT_LE(GeneratedClips().spin->lengthSeconds(), 0.04f);
}

TEST(SoundClips, EachClearClipIsBrighterThanTheOneBefore) {
    const auto& clips = GeneratedClips().breakMultipleBlocks;
    // Each clip must beat its predecessor by 5 percent, so over five clips the last is at least
    // 1.05^4, about 1.22 times, as bright as the first.
    for (size_t i = 1; i < clips.size(); ++i)
        EXPECT_GT(Brightness(*clips[i]), Brightness(*clips[i - 1]) * 1.05) << "clip " << i;
}

TEST(SoundClips, GenerationIsDeterministic) {
    const SoundManager::Clips again = BuildSoundClips();
    const auto first = AllClips(GeneratedClips()), second = AllClips(again);
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i]->samples, second[i]->samples) << first[i]->name;
}

using Testing::Piece;
constexpr Piece DOT{1, BlockAngle::ANGLE_0, GridElementType::Red};

// Rows 0 and 1 are each one cell short at column 9.
const std::vector<std::string> TWO_ROWS_SHORT = {
    "..........", "..........", "..........", "..........", "..........",
    "..........", "..........", "..........", "XXXXXXXXX.", "XXXXXXXXX.",
};

class SoundInGameTest : public Testing::GameTest {
protected:
    // Returns the clip names recorded since the last call and empties the recording, so
    // consecutive calls split the plays by action.
    std::vector<std::string> TakePlays() {
        std::vector<std::string> names;
        for (const auto& play : Platform().recordedAudio().plays()) names.push_back(play.clip);
        Platform().recordedAudio().Clear();
        return names;
    }
    std::vector<std::string> DropAndSettle(int slot, int col, int row) {
        // True here does not mean that the piece was placed: the drop onto a filled cell, which
        // plays the refusal sound, passes this check too.
        EXPECT_TRUE(Drop(slot, col, row)) << "slot " << slot;
        Seconds(1.5);
        return TakePlays();
    }
    // Loses with 311 points over a stored best of 0, then waits out the count-up and the crown.
    std::vector<std::string> LoseWithANewHighScore() {
        SetLosingGame();
        Game().score()->AddScore(300);
        // Discards whatever the setup played, so the returned list begins with the losing move.
        TakePlays();
        EXPECT_TRUE(Drop(0, 0, 0));
        EXPECT_TRUE(Until(GameState::Lose, 5));
        // Steps one frame at a time, for at most ten seconds of game time, so the three-second
        // wait below starts as soon as the game-over display appears.
        for (int i = 0; i < 10 * FRAMES_PER_SECOND && !Game().display()->isGameOverShown(); ++i) Frames(1);
        EXPECT_TRUE(Game().display()->isGameOverShown());
        Seconds(3);
        return TakePlays();
    }
};

TEST_F(SoundInGameTest, PickUpPlacementRefusalAndClearsPlayTheirClips) {
    SetBoard(TWO_ROWS_SHORT);
    // Three pieces serve four drops, because the refused one stays in slot 2 and is used again for
    // the last clear.
    SetTray({DOT, DOT, DOT});
    TakePlays();
    using Plays = std::vector<std::string>;
    EXPECT_EQ(DropAndSettle(0, 9, 0), (Plays{"choose_block", "break_0"})) << "a clear plays no placed sound";
    EXPECT_EQ(DropAndSettle(1, 0, 5), (Plays{"choose_block", "placed_block"}));
    EXPECT_EQ(DropAndSettle(2, 0, 5), (Plays{"choose_block", "placed_failed"})) << "over a filled cell";
    EXPECT_EQ(DropAndSettle(2, 9, 1), (Plays{"choose_block", "break_1"}))
        << "a placement without a clear in between does not restart the clear clips";
}

TEST_F(SoundInGameTest, LostGameWithANewHighScorePlaysLoseTheCountUpAndTheFanfare) {
    const std::vector<std::string> plays = LoseWithANewHighScore();
    // Stops here on an empty list, since front() and back() below need at least one entry.
    ASSERT_FALSE(plays.empty());
    EXPECT_EQ(plays.front(), "choose_block");
    EXPECT_EQ(std::count(plays.begin(), plays.end(), "lose"), 1);
    // Only a lower bound is set for the ticks, while the lose sound must occur exactly once.
    EXPECT_GE(std::count(plays.begin(), plays.end(), "spin"), 5);
    EXPECT_EQ(plays.back(), "highscore");
}

TEST_F(SoundInGameTest, WithTheSwitchOffAWholeLostGameAndItsReplayPlayNothing) {
    // Written to the store once the game is already up, so the running game has to notice the
    // change.
    Store(Consts::PREFS_SOUND_SWITCH, 0);
    EXPECT_EQ(LoseWithANewHighScore(), std::vector<std::string>{});
    Game().ReplayAfterGameOver();
    ASSERT_TRUE(Until(GameState::Playing, 5));
    // LoseWithANewHighScore() has already emptied the recording, so this count covers the replay
    // alone.
    EXPECT_EQ(Platform().recordedAudio().playCount(), 0);
}

}  // namespace
}  // namespace Tolm
