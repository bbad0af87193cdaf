// New games: from the game-over screen, from the pause path, and over routines of the old game
// that are still running.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>

#include <nlohmann/json.hpp>

#include "core/Board.h"
#include "core/GridElement.h"
#include "core/ScoreController.h"
#include "engine/Engine.h"
#include "engine/Tween.h"
#include "engine/Object.h"
#include "engine/Render.h"
#include "engine/Ui.h"
#include "flow/GameManager.h"
#include "pieces/Block.h"
#include "pieces/PlayerInput.h"
#include "services/Consts.h"
#include "supply/BlockSetting.h"
#include "supply/BlockSpawner.h"
#include "support/GameFixture.h"
#include "ui/GameDisplay.h"

namespace Tolm::Testing {
namespace {

constexpr Piece DOT{1, BlockAngle::ANGLE_0, GridElementType::Red};
const std::vector<std::string> EMPTY_BOARD(GRID_SIZE, "..........");

// Row 0 one short: a dot at (9, 0) clears it.
const std::vector<std::string> ROW_BOARD = {
    "..........", "..........", "..........", "..........", "..........",
    "..........", "..........", "..........", "..........", "XXXXXXXXX.",
};

class NewGameTest : public GameTest {
protected:
    int Score() const { return Game().score()->currentScore(); }
    bool GameOverShown() const { return Game().display()->isGameOverShown(); }
    // Pieces in play anywhere in the scene, pooled ones aside.
    int LivePieces() {
        int count = 0;
        for (const Component* component : E().components())
            if (!component->destroyed() && dynamic_cast<const Block*>(component) &&
                component->gameObject().activeInHierarchy())
                ++count;
        return count;
    }
    // What every new game starts with: the board empty or the preset's, no score, the first
    // tray, touch on, every cell in its own colour.
    void ExpectAFreshGame(PreloadGameType preset = PreloadGameType::NONE) {
        const auto dump = Dump();
        EXPECT_EQ(dump["state"], "Playing");
        EXPECT_EQ(BoardRows(),
                  preset == PreloadGameType::MASTER3 ? PresetRows("Board_Master_3") : EMPTY_BOARD);
        for (int x = 0; x < GRID_SIZE; ++x)
            for (int y = 0; y < GRID_SIZE; ++y) {
                const GridElement* cell = TheBoard().GetElement(x, y);
                if (cell->typeData) {
                    EXPECT_EQ(cell->foregroundRenderer()->sprite(), cell->typeData->icon)
                        << "cell (" << x << ", " << y << ") does not show its colour";
                }
            }
        EXPECT_EQ(dump["score"], 0);
        EXPECT_EQ(dump["spawnedCount"], 1);
        EXPECT_EQ(dump["placedBlockCount"], 0);
        for (int slot = 0; slot < 3; ++slot) {
            ASSERT_FALSE(dump["tray"][slot].is_null()) << slot;
            EXPECT_TRUE(dump["tray"][slot]["canMove"]) << slot;
        }
        EXPECT_EQ(LivePieces(), 3) << "the old game's pieces went back to the pool";
        EXPECT_TRUE(Game().input()->canTouch());
        EXPECT_FALSE(GameOverShown());
    }
    static std::vector<std::string> PresetRows(const std::string& name) {
        std::vector<std::string> rows = EMPTY_BOARD;
        const auto preset = nlohmann::json::parse(ReadAsset(name + ".json"));
        for (const auto& cell : preset["grid"])
            rows[size_t(GRID_SIZE - 1 - cell["coordY"].get<int>())][size_t(cell["coordX"].get<int>())] =
                char('0' + cell["type"].get<int>());
        return rows;
    }
    static std::string ReadAsset(const std::string& name) {
        std::ifstream in(SourcePath("assets/" + name));
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Runs until every filled cell shows the game-over gray.
    void UntilTheBoardIsGray() {
        const SpritePtr gray = Game().gridElementTypeSetting().GetDataByType(GridElementType::Gray).icon;
        for (int i = 0; i < 10 * FRAMES_PER_SECOND; ++i) {
            bool allGray = true;
            for (int x = 0; x < GRID_SIZE; ++x)
                for (int y = 0; y < GRID_SIZE; ++y) {
                    const GridElement* cell = TheBoard().GetElement(x, y);
                    if (cell->typeData && cell->foregroundRenderer()->sprite() != gray) allGray = false;
                }
            if (allGray) return;
            Frames(1);
        }
        ADD_FAILURE() << "the board never went gray";
    }
};

// Counters kept across starts stop at the int limit; the next +1 must not wrap them negative.
TEST_F(NewGameTest, StoredCountersAtTheIntLimitStayThereAndANegativeScoreReadsAsZero) {
    constexpr int MAX = std::numeric_limits<int>::max();
    const std::string_view counters[] = {
        Consts::PREFS_OPENED_GAME_TIME.key,
        Consts::PREFS_RATING_OPENED_GAME_TIME.key,
        Consts::PREFS_LOSED_GAME_TIME.key,
        Consts::PREFS_RATING_LOSED_GAME_TIME.key,
        Consts::PREFS_TOTAL_REPLAY_GAME_OVER_TIME_COUNT.key,
        Consts::PREFS_PLAYED_TIME_IN_SECOND_LAST_SESSION.key,
    };
    for (std::string_view key : counters) Store(key, MAX);
    Store(Consts::PREFS_LAST_SCORE, -5);
    Store(Consts::PREFS_HIGH_SCORE, -7);
    Restart();
    EXPECT_EQ(Dump()["score"], 0);
    EXPECT_EQ(Dump()["highScore"], 0);
    Seconds(2);
    Focus(false);  // the played time grows by the seconds since start-up
    EXPECT_EQ(StoredInt(Consts::PREFS_PLAYED_TIME_IN_SECOND_LAST_SESSION), MAX);
    Focus(true);
    LoseGame();
    for (int i = 0; i < 10 * FRAMES_PER_SECOND && !GameOverShown(); ++i) Frames(1);
    ASSERT_TRUE(Tap("GameOverReplayButton"));
    ASSERT_TRUE(Until(GameState::Playing, 5));
    for (std::string_view key : counters) {
        if (key == Consts::PREFS_PLAYED_TIME_IN_SECOND_LAST_SESSION.key) continue;  // a replay restarts it
        EXPECT_EQ(StoredInt(key), MAX) << key;
    }
}

TEST_F(NewGameTest, ReplayOnTheGameOverScreenStartsAFreshGame) {
    LoseGame();
    for (int i = 0; i < 10 * FRAMES_PER_SECOND && !GameOverShown(); ++i) Frames(1);
    ASSERT_TRUE(GameOverShown());
    ASSERT_TRUE(Tap("GameOverReplayButton"));
    ASSERT_TRUE(Until(GameState::Playing, 5));
    Seconds(1);
    ExpectAFreshGame();
    EXPECT_EQ(StoredText(Consts::PREFS_BOARD_SAVED_DATA), "");
    EXPECT_EQ(StoredText(Consts::PREFS_BLOCK_SAVED_DATA), "");
    EXPECT_EQ(StoredInt(Consts::PREFS_LOSED_GAME_TIME), 1);

    ASSERT_TRUE(Drop(0, 4, 4)) << "the new game plays";
}

// The back key on the game-over screen presses its one control, as Escape and a script's `back` do.
TEST_F(NewGameTest, TheBackKeyOnTheGameOverScreenPlaysAgain) {
    LoseGame();
    for (int i = 0; i < 10 * FRAMES_PER_SECOND && !GameOverShown(); ++i) Frames(1);
    ASSERT_TRUE(GameOverShown());
    ASSERT_EQ(Script("back\n"), 0);
    EXPECT_EQ(Game().state(), GameState::Replaying);
    ASSERT_TRUE(Until(GameState::Playing, 5));
    EXPECT_FALSE(GameOverShown());
    ExpectAFreshGame();
}

// The pause popup's replay: the score of the abandoned game is gone, its high score is kept.
TEST_F(NewGameTest, ReplayFromThePausePathKeepsTheHighScoreReached) {
    SetBoard(ROW_BOARD);
    SetTray({DOT, DOT, DOT});
    ASSERT_TRUE(Drop(0, 9, 0));
    Seconds(2);
    ASSERT_EQ(Score(), 11);
    ASSERT_EQ(Game().score()->highScore(), 11);

    Game().Replay(PreloadGameType::NONE);
    ASSERT_TRUE(Until(GameState::Playing, 5));
    Seconds(1);
    ExpectAFreshGame();
    EXPECT_EQ(Game().score()->highScore(), 11);
    EXPECT_EQ(StoredInt(Consts::PREFS_HIGH_SCORE), 11);
    Restart();
    EXPECT_EQ(Game().score()->highScore(), 11) << "and it was stored";
}

// The old game was saved by a focus loss; a quit while the new one starts (the interstitial
// wait, the fade) must bring back the new game, board, tray and score: neither the old board
// nor, for a preset, an empty one.
TEST_F(NewGameTest, AQuitDuringANewGameFromThePausePathBringsBackTheNewGame) {
    constexpr long UNTIL_THE_TRAY_IS_DEALT = -1;
    for (PreloadGameType preset : {PreloadGameType::NONE, PreloadGameType::MASTER3}) {
        for (long frames : {1L, 6L, UNTIL_THE_TRAY_IS_DEALT, 60L}) {
            SCOPED_TRACE(testing::Message() << (preset == PreloadGameType::NONE ? "empty board" : "preset")
                                            << ", quit " << frames << " frames into the new game");
            Restart();
            SetBoard(ROW_BOARD);
            SetTray({DOT, DOT, DOT});
            ASSERT_TRUE(Drop(0, 4, 4));
            Seconds(1);
            Focus(false);
            Focus(true);
            ASSERT_NE(StoredText(Consts::PREFS_BOARD_SAVED_DATA), "");

            ASSERT_TRUE(Game().Replay(preset));
            if (frames == UNTIL_THE_TRAY_IS_DEALT) {
                for (int i = 0; i < 5 * FRAMES_PER_SECOND && Dump()["tray"][2].is_null(); ++i) Frames(1);
                ASSERT_EQ(Game().state(), GameState::Replaying) << "the new tray comes before the fade";
            } else {
                Frames(frames);
            }
            const auto tray = Dump()["tray"];
            Quit();
            Restart();
            ExpectAFreshGame(preset);
            for (int slot = 0; slot < 3; ++slot) {
                if (!tray[slot].is_null()) {
                    EXPECT_EQ(Dump()["tray"][slot], tray[slot]) << "the tray dealt is the one restored";
                }
            }
        }
    }
}

// A new game asked for while the old one is still placing a piece, clearing its lines or
// losing: nothing of the old routines may reach the new game.
TEST_F(NewGameTest, ANewGameStopsTheOldGamesRoutines) {
    enum class Old { Placing, Losing, LosingGray };
    const struct {
        const char* when;
        Old old;
        int framesLater;
        PreloadGameType preset;
    } cases[] = {
        {"piece settling onto its cells", Old::Placing, 1, PreloadGameType::NONE},
        {"lines breaking", Old::Placing, 12, PreloadGameType::NONE},
        {"losing routine greying the board, new game on a preset", Old::Losing, 10, PreloadGameType::MASTER3},
        {"losing routine fading to the game-over screen", Old::LosingGray, 4, PreloadGameType::NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        Restart();
        if (c.old == Old::Placing) {
            SetBoard(ROW_BOARD);
            SetTray({DOT, DOT, DOT});
            ASSERT_TRUE(Drop(2, 9, 0));
        } else {
            LoseGame();
            if (c.old == Old::LosingGray) UntilTheBoardIsGray();
        }
        Frames(c.framesLater);
        ASSERT_FALSE(GameOverShown());
        Game().Replay(c.preset);
        ASSERT_TRUE(Until(GameState::Playing, 5));
        Seconds(5);
        ExpectAFreshGame(c.preset);
    }
}

// "Play again" fades the screen to black first: until it is covered, the game-over screen
// stays as it was.
TEST_F(NewGameTest, TheGameOverScreenStaysUntilTheFadeCoversIt) {
    LoseGame();
    for (int i = 0; i < 10 * FRAMES_PER_SECOND && !GameOverShown(); ++i) Frames(1);
    ASSERT_TRUE(GameOverShown());
    const Image* cover = Game().display()->references().transitionImage;
    auto coverAlpha = [cover] { return cover->enabled() ? cover->alpha() : 0.0f; };
    float alphaWhileShown = coverAlpha();
    ASSERT_TRUE(Tap("GameOverReplayButton"));
    for (int i = 0; i < FRAMES_PER_SECOND && GameOverShown(); ++i) {
        alphaWhileShown = coverAlpha();
        Frames(1);
    }
    ASSERT_FALSE(GameOverShown());
    EXPECT_EQ(alphaWhileShown, 1.0f) << "the game-over screen went before the fade covered the screen";
    ASSERT_TRUE(Until(GameState::Playing, 5));
    EXPECT_FALSE(GameOverShown());
}

// One piece left with a single place shows that place as a hint; a new game is another board,
// and a refused drop there must not bring the old hint back.
TEST_F(NewGameTest, ANewGameForgetsTheLastPieceHint) {
    std::vector<std::string> full(GRID_SIZE, "XXXXXXXXXX");
    full[4][4] = '.';
    full[5][4] = '.';
    SetBoard(full);
    SetTray({std::nullopt, std::nullopt, Piece{3, BlockAngle::ANGLE_90, GridElementType::Yellow}});
    auto hinted = [this] {
        int count = 0;
        for (int x = 0; x < GRID_SIZE; ++x)
            for (int y = 0; y < GRID_SIZE; ++y)
                count += E().tweens().IsTweening(TheBoard().GetElement(x, y)->lastHighlightAnimationId());
        return count;
    };
    ASSERT_EQ(hinted(), 2) << "the only place of the last piece blinks";

    Game().Replay(PreloadGameType::NONE);
    ASSERT_TRUE(Until(GameState::Playing, 5));
    Seconds(1);
    EXPECT_EQ(hinted(), 0);
    const Vector2 slot = SlotOnScreen(0);
    Down(slot);
    Up(slot);  // refused: the piece never left the tray
    Seconds(0.5);
    EXPECT_EQ(hinted(), 0) << "the old game's hint came back";
}

// The interstitial at game over, by what the ad network does with the losing routine's request.
class GameOverAdsTest : public NewGameTest {
protected:
    void SetUp() override {}
    void StartWith(AdsMode ads, int fillFrames = 0) {
        SetAds(ads, fillFrames);
        NewGameTest::SetUp();
    }
    bool Shown(const std::string& name) {
        const GameObject* object = E().FindObject(name);
        return object && object->activeInHierarchy();
    }
};

TEST_F(GameOverAdsTest, AFilledInterstitialIsShownAndTheGameOverScreenWaitsForItsClose) {
    StartWith(AdsMode::House);
    LoseGame();
    for (int i = 0; i < 4 * FRAMES_PER_SECOND && !Shown("HouseInterstitialClose"); ++i) Frames(1);
    ASSERT_TRUE(Shown("HouseInterstitialClose"));
    Seconds(5);
    EXPECT_FALSE(GameOverShown());
    ASSERT_TRUE(Tap("HouseInterstitialClose"));
    for (int i = 0; i < FRAMES_PER_SECOND && !GameOverShown(); ++i) Frames(1);
    EXPECT_TRUE(GameOverShown());
    EXPECT_FALSE(Shown("HouseInterstitial"));
}

TEST_F(GameOverAdsTest, AnInterstitialSlowerThanTheRequestLimitIsNotWaitedFor) {
    StartWith(AdsMode::House, 60 * FRAMES_PER_SECOND);
    LoseGame();
    for (int i = 0; i < 4 * FRAMES_PER_SECOND && !GameOverShown(); ++i) Frames(1);
    EXPECT_TRUE(GameOverShown());
    EXPECT_FALSE(Shown("HouseInterstitial"));
}

TEST_F(GameOverAdsTest, WithoutFillTheGameOverScreenComesByTheRequestLimit) {
    for (AdsMode mode : {AdsMode::Off, AdsMode::Fail}) {
        SCOPED_TRACE(mode == AdsMode::Off ? "off" : "fail");
        StartWith(mode);
        LoseGame();
        for (int i = 0; i < 4 * FRAMES_PER_SECOND && !GameOverShown(); ++i) Frames(1);
        EXPECT_TRUE(GameOverShown());
        EXPECT_FALSE(Shown("HouseInterstitial"));
        NewGameTest::TearDown();
    }
}

}  // namespace
}  // namespace Tolm::Testing
