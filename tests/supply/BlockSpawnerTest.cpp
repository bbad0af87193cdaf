/*
 * Deals trays through the spawner and checks which colour and shape each slot gets, how the turn
 * counter picks a spawn rule, and how deal counts hold a shape back. A case usually hands its
 * rules to the remote configuration, calls Initialize(), sets the turn counter one below the turn
 * it wants and deals. Results are read back from the tray, the shape records, the board's colour
 * counts and the log. Pieces come from the engine's pool, so they go back to it between trays.
 * Random choices are checked by drawing often enough to see the full set of results.
 */
#include "supply/BlockSpawner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Logger.h"
#include "engine/Random.h"
#include "services/Consts.h"
#include "services/PrefsUtils.h"
#include "supply/SpawnerFixture.h"

namespace Tolm::Testing {
namespace {

// Compared whole with the first captured line, so the trailing space belongs to the text.
constexpr const char* UNBALANCED = "Spawner: Can't find a balanced block type ";
// Shape ids of the shipped catalogue, the same numbers that stand in the rules' lists and in
// numberId().
constexpr int DOT = 1, LINE4 = 5, SQUARE2 = 6, L4 = 7, SQUARE3 = 11;

using Counts = std::map<GridElementType, int>;

// The drawn set must equal the allowed set, so a forbidden colour fails the case and so does an
// allowed one that never comes. In the case of two colours short, 25 squares over 4 colours make a
// fair share of 25 percent: Blue and Pink hold 48 each, Yellow 0 and Red 4, which leaves weight to
// Yellow and Red.
TEST_F(SpawnerTest, ColourBalanceFavoursColoursBelowTheirFairShare) {
    using T = GridElementType;
    struct Case {
        const char* what;
        int colours;
        Counts counts;
        std::set<T> allowed;  // every draw gives one of these
        bool unbalancedLogged;
    };
    const Case cases[] = {
        // fair 33.33, shares 50 / 0 / 50: only Yellow has weight (a random value of exactly 0 would give
        // Blue)
        {"{10, 0, 10}", 3, {{T::Blue, 10}, {T::Yellow, 0}, {T::Red, 10}}, {T::Yellow}, false},
        {"a colour without an entry counts 0", 3, {{T::Blue, 10}, {T::Red, 10}}, {T::Yellow}, false},
        // every weight 0 and r = 0 <= weight(1)
        {"all at their fair share", 3, {{T::Blue, 5}, {T::Yellow, 5}, {T::Red, 5}}, {T::Blue}, false},
        {"all at their fair share, 4 colours",
         4,
         {{T::Blue, 2}, {T::Yellow, 2}, {T::Red, 2}, {T::Pink, 2}},
         {T::Blue},
         false},
        {"two colours short",
         4,
         {{T::Blue, 12}, {T::Yellow, 0}, {T::Red, 1}, {T::Pink, 12}},
         {T::Yellow, T::Red},
         false},
        {"nothing counted", 3, {}, {T::Blue, T::Yellow, T::Red}, true},
    };
    for (const Case& c : cases) {
        // The fixture's palette reads this field through a lambda, so the spawner sees the new
        // number without being configured again.
        colourCount = c.colours;
        std::set<T> drawn;
        // Lives for one case, so a line logged by an earlier case cannot be found in a later one.
        Logger::ScopedCapture log;
        for (int i = 0; i < 300; ++i) {
            // Set again before each draw, so that all 300 start from the same counts.
            board->typeCountDictionary() = c.counts;
            drawn.insert(spawner->GetRandomBlockType());
        }
        EXPECT_EQ(drawn, c.allowed) << c.what;
        EXPECT_EQ(log.Contains(UNBALANCED), c.unbalancedLogged) << c.what;
        if (c.unbalancedLogged) {
            EXPECT_EQ(log.lines().front(), UNBALANCED);
        }
    }
}

// Dealing adds the piece's squares to the count of its colour at once, before it is placed: a 3 by
// 3 square takes Red from 4 to 13. Starting from 4 tells adding apart from overwriting. The scale
// stays zero until the tray is shown.
TEST_F(SpawnerTest, DealtPieceIsPooledInvisibleAndCountsItsSquaresForItsColour) {
    Initialize();
    board->typeCountDictionary() = {{GridElementType::Red, 4}};
    const ObjectTemplate& square3 = Record(SQUARE3).pieceTemplate;
    Block* block = spawner->SpawnBlockNew(square3, SQUARE3, GridElementType::Red, BlockAngle::ANGLE_0);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(E().pool().IsSpawned(&block->gameObject()));
    EXPECT_EQ(block->gameObject().parent(), blockContainer);
    EXPECT_EQ(block->gameObject().localScale(), Vector3::zero());
    EXPECT_EQ(block->numberId(), SQUARE3);
    EXPECT_EQ(block->typeData().type, GridElementType::Red);
    EXPECT_EQ(block->typeData().icon, tiles[3]);
    EXPECT_EQ(board->typeCountDictionary()[GridElementType::Red], 4 + 9);
}

// Three different shapes in the left, middle and right lists prove that no slot deals from another
// slot's list.
TEST_F(SpawnerTest, FirstTrayDealsEachSlotFromItsListAndSlidesInWhenShown) {
    SetRules({Rule(1, 10, {SQUARE2}, {SQUARE3}, {DOT})});
    Initialize();
    // There is no saved tray in the fresh data folder, so this deals a new one and the turn goes
    // from 0 to 1.
    spawner->LoadSavedBlocks();
    EXPECT_EQ(spawner->spawnedCount(), 1);
    EXPECT_EQ(TrayIds(), (Ids{SQUARE2, SQUARE3, DOT}));
    ASSERT_TRUE(spawner->currentSpawnRule());
    EXPECT_EQ(spawner->currentSpawnRule()->startTurn, 1);

    spawner->ShowBlocks();
    // Where the pieces start from, relative to their slots: the left one 3 units further left, the
    // middle one 3 below, the right one 3 further right.
    const Vector3 offsets[] = {{-3, 0, 0}, {0, -3, 0}, {3, 0, 0}};
    for (int slot = 0; slot < 3; ++slot) {
        const GameObject& piece = spawner->GetBlock(slot)->gameObject();
        const Vector3 rest = SlotWorldPosition(slot);
        EXPECT_EQ(piece.localScale(), (Vector3{0.5f, 0.5f, 1})) << slot;
        EXPECT_LT(Vector3::Distance(piece.position(), rest + offsets[slot]), 1e-4f) << slot;
    }
    // 36 frames, enough for the slide to end with each piece at rest on its slot.
    StepSeconds(0.6f);
    for (int slot = 0; slot < 3; ++slot) {
        const Vector3 rest = SlotWorldPosition(slot);
        EXPECT_LT(Vector3::Distance(spawner->GetBlock(slot)->gameObject().position(), rest), 1e-4f) << slot;
    }
}

// A slot with no ids to deal from, for whatever reason, deals the everyday shapes 1 ... 9.
TEST_F(SpawnerTest, SlotWithoutIdsDealsFromOneToNine) {
    struct Case {
        const char* what;
        std::vector<SpawnByTurnRule> rules;
    };
    // Three ways to have no ids: the slot's own list is empty, there is no rule, or no rule covers
    // turn 1 because the first starts at turn 5.
    const Case cases[] = {
        {"an empty left list", {Rule(1, 100, {}, {SQUARE3}, {SQUARE3})}},
        {"no rules at all", {}},
        {"a roadmap that starts after turn 1", {Everywhere(5, 100, {SQUARE3})}},
    };
    for (const Case& c : cases) {
        // A new spawner for each case, so that no rule or tray of the case before can be carried
        // over.
        MakeSpawner();
        SetRules(c.rules);
        Initialize();
        spawner->LoadSavedBlocks();
        const Block* first = spawner->GetBlock(0);
        ASSERT_NE(first, nullptr) << c.what;
        std::set<int> ids{first->numberId()};
        // With nine even choices, 300 draws miss one of them about once in 10^14 runs, so the
        // comparison with the full set is stable.
        for (int i = 0; i < 300; ++i) ids.insert(DealOne(0));
        EXPECT_EQ(ids, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9})) << c.what;
        spawner->Reset();
    }
}

// A draw is tested against the shape's limit and repeated when the shape has reached it. After 100
// rejected draws one more is taken without the test, so a slot gets a piece even when its whole
// list is at the limit.
TEST_F(SpawnerTest, ShapeAtItsLimitIsDealtOnlyWhenAHundredTestedDrawsFail) {
    SetRules({Everywhere(1, 100, {SQUARE2, L4}, 0, {{L4, 2}, {SQUARE2, 2}})});
    Initialize();
    spawner->SetSpawnedCount(5);  // not the rule's first turn, so counts are kept
    spawner->UpdateCurrentSpawnRule();
    // L4 starts at its limit of 2 and SQUARE2 has room for two, so the next two deals must both be
    // SQUARE2, which takes its count from 0 to 2.
    Record(L4).spawnedCountOnARow = 2;
    Record(SQUARE2).spawnedCountOnARow = 0;
    EXPECT_EQ(DealOne(0), SQUARE2);
    EXPECT_EQ(DealOne(0), SQUARE2);
    EXPECT_EQ(Record(SQUARE2).spawnedCountOnARow, 2);

    // Both at their limit now: the one untested draw after 100 rejected ones is taken.
    std::set<int> dealt;
    for (int i = 0; i < 40; ++i) dealt.insert(DealOne(0));
    EXPECT_EQ(dealt, (std::set<int>{SQUARE2, L4}));

    // Colour first, then 100 tested draws, one untested draw and the angle: no more, no fewer.
    SetRules({Everywhere(1, 100, {SQUARE2}, 0, {{SQUARE2, 0}})});
    // Takes over the new rule at the same turn. Its limit of 0 is reached from the start, so each
    // of the 100 tested draws fails.
    spawner->UpdateCurrentSpawnRule();
    // With nothing counted the colour is one plain draw from 1 to colourCount, which the copied
    // generator below can repeat.
    board->typeCountDictionary().clear();
    // A copy, so replaying the expected draws does not move the engine's own generator.
    Random expected = E().random();
    expected.Range(1, colourCount + 1);
    // 100 tested draws and the untested one. The list holds a single id, so the index range is 0
    // to 1, upper end excluded.
    for (int draw = 0; draw < 101; ++draw) expected.Range(0, 1);
    expected.Range(0, 1);
    EXPECT_EQ(DealOne(0), SQUARE2);
    // The next raw numbers agree when both generators have taken the same steps; a draw too many
    // or too few would shift one against the other.
    EXPECT_EQ(E().random().NextU64(), expected.NextU64());
}

// The ids 99 and -4 are in no catalogue record. The left and right lists hold nothing else and are
// reported; the middle list still has DOT and is not, though a draw of 99 there also has to end in
// a real shape. That is why the tray is checked just for known ids.
TEST_F(SpawnerTest, UntestedDrawNamingNoShapeDealsFromTheWholeCatalogue) {
    SetRules({Rule(1, 100, {99, -4}, {DOT, 99}, {99, -4})});
    // Opened before Initialize(), which is where the rules are checked and the errors logged.
    Logger::ScopedCapture log;
    Initialize();
    EXPECT_EQ(log.errors(), (std::vector<std::string>{
                                "Spawner: the rule of turns 1 to 100 names no catalogue shape for its Left "
                                "slot (99,-4); it deals from the whole catalogue",
                                "Spawner: the rule of turns 1 to 100 names no catalogue shape for its Right "
                                "slot (99,-4); it deals from the whole catalogue"}));
    spawner->LoadSavedBlocks();
    for (int slot = 0; slot < 3; ++slot) {
        const Block* block = spawner->GetBlock(slot);
        ASSERT_NE(block, nullptr) << slot;
        EXPECT_NE(spawner->GetSpawnDataById(block->numberId()), nullptr) << block->numberId();
    }
}

// Rule limits count from the rule's second turn, best-fit pieces included.
TEST_F(SpawnerTest, LimitsCountFromTheRulesSecondTurn) {
    // The second rule limits L4 to 2 and leaves SQUARE2 without a limit, so a tested draw can
    // still succeed once L4 is used up.
    SetRules({Everywhere(1, 10, {DOT}), Everywhere(11, 50, {L4, SQUARE2}, 0, {{L4, 2}})});
    Initialize();
    spawner->SetSpawnedCount(10);
    // A leftover from earlier turns, well above the limit. Turn 11 is the rule's first and must
    // bring it back to 0.
    Record(L4).spawnedCountOnARow = 7;
    spawner->SpawnAllNewBlocks();
    EXPECT_EQ(spawner->spawnedCount(), 11);
    EXPECT_EQ(Record(L4).spawnedCountOnARow, 0) << "pieces of the first turn do not count";
    int laterL4 = 0;
    // 19 trays, 57 pieces, and L4 may be among them just twice. SQUARE2 deals in between do not
    // set the L4 count back, whatever the field's name suggests.
    for (int turn = 12; turn <= 30; ++turn) {
        EmptyTray();
        spawner->SpawnAllNewBlocks();
        const Ids tray = TrayIds();
        laterL4 += int(std::count(tray.begin(), tray.end(), L4));
    }
    EXPECT_EQ(laterL4, 2);
    EXPECT_EQ(Record(L4).spawnedCountOnARow, 2);
    EXPECT_EQ(Record(L4).limitSpawnedCountOnARow, 2);
}

// The last rule's negative end sends the counter back; the replayed rule restarts the counts.
TEST_F(SpawnerTest, RoadmapLoopsBackToTheRepeatTurnWithCountersRestarting) {
    // The loop rule deals L4 and the rule it returns to deals SQUARE2, so the tray shows which of
    // the two dealt it.
    SetRules(
        {Everywhere(1, 10, {DOT}), Everywhere(11, 30, {SQUARE2}), Rule(31, -1, {L4}, {L4}, {L4}, 0, {}, 11)});
    Initialize();
    // The next turn would be 31, where the loop rule starts; its repeat turn makes it 11 instead.
    spawner->SetSpawnedCount(30);
    // A nonzero count in each record, so that a restart which skips a shape is noticed.
    for (BlockSpawnData& record : spawner->blockSpawnDatas()) record.spawnedCountOnARow = 5;
    spawner->SpawnAllNewBlocks();
    EXPECT_EQ(spawner->spawnedCount(), 11);
    EXPECT_EQ(TrayIds(), (Ids{SQUARE2, SQUARE2, SQUARE2})) << "dealt as turn 11, never by the loop rule";
    EXPECT_EQ(spawner->currentSpawnRule()->startTurn, 11);
    for (const BlockSpawnData& record : spawner->blockSpawnDatas())
        EXPECT_EQ(record.spawnedCountOnARow, 0) << record.id;

    EmptyTray();
    spawner->SpawnAllNewBlocks();
    EXPECT_EQ(spawner->spawnedCount(), 12);
    // Turn 12 is past the replayed rule's first turn, so its three squares are counted.
    EXPECT_EQ(Record(SQUARE2).spawnedCountOnARow, 3);
}

// A loop rule or a saved tray may put the turn at the int limit; the next trays stay there.
TEST_F(SpawnerTest, TurnCounterStopsAtTheIntLimit) {
    constexpr int32_t LIMIT = std::numeric_limits<int32_t>::max();
    // The first case goes from 10 to the loop rule at turn 11 and from there to the limit. The
    // second starts at the limit, where adding one would overflow a signed 32-bit counter.
    const struct {
        const char* what;
        std::vector<SpawnByTurnRule> rules;
        int32_t turn;  // the counter before the first tray
    } cases[] = {
        {"a loop back to the limit",
         {Everywhere(1, 10, {DOT}), Rule(11, -1, {L4}, {L4}, {L4}, 0, {}, LIMIT)},
         10},
        {"a saved turn at the limit", {Everywhere(1, 100, {DOT})}, LIMIT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetRules(c.rules);
        Initialize();
        spawner->SetSpawnedCount(c.turn);
        // One tray to reach the limit and two more to show that the counter stays there.
        for (int tray = 0; tray < 3; ++tray) {
            EmptyTray();
            spawner->SpawnAllNewBlocks();
            EXPECT_EQ(spawner->spawnedCount(), LIMIT);
            const Ids ids = TrayIds();
            // TrayIds() gives -1 for an empty slot, so none of the three slots may be left without
            // a piece.
            EXPECT_EQ(std::count(ids.begin(), ids.end(), -1), 0);
        }
    }
}

// A shape's deals in a row are saved with the tray and may come back at the int limit.
TEST_F(SpawnerTest, AShapesDealsInARowStopAtTheIntLimit) {
    constexpr int32_t LIMIT = std::numeric_limits<int32_t>::max();
    SetRules({Everywhere(1, 100, {DOT})});
    Initialize();
    spawner->SetSpawnedCount(5);  // inside the rule, past its first turn, which restarts the counters
    // Each tray deals three dots, so the first one would already carry the count two past the
    // limit.
    Record(DOT).spawnedCountOnARow = LIMIT - 1;
    for (int tray = 0; tray < 3; ++tray) {
        EmptyTray();
        spawner->SpawnAllNewBlocks();
        EXPECT_EQ(Record(DOT).spawnedCountOnARow, LIMIT) << "tray " << tray;
    }
}

TEST_F(SpawnerTest, TurnCoveredByNoRuleKeepsThePreviousRuleAndLimits) {
    // Turns 6 to 9 belong to no rule.
    SetRules({Everywhere(1, 5, {SQUARE2}, 0, {{SQUARE2, 9}}), Everywhere(10, 20, {DOT})});
    Initialize();
    // The next tray is turn 5, the first rule's last, and the one after it is turn 6, in the gap.
    // The rule, its slot lists and its limit of 9 all have to outlast that step.
    spawner->SetSpawnedCount(4);
    spawner->SpawnAllNewBlocks();
    EmptyTray();
    spawner->SpawnAllNewBlocks();
    EXPECT_EQ(spawner->spawnedCount(), 6);
    EXPECT_EQ(spawner->currentSpawnRule()->startTurn, 1);
    EXPECT_EQ(TrayIds(), (Ids{SQUARE2, SQUARE2, SQUARE2}));
    EXPECT_EQ(Record(SQUARE2).limitSpawnedCountOnARow, 9);
}

// Row 0 lacks its four left cells: a horizontal line4 is the one placement that clears a line.
const std::vector<std::string> LINE4_GAP = {
    "..........", "..........", "..........", "..........", "..........",
    "..........", "..........", "..........", "..........", "....XXXXXX",
};

// Due turns are counted from the rule's first turn, not from zero: with 10 as the start and every
// 3 turns they are 10, 13 and 16, while 12 is not due although 3 divides it. Zero and negative
// intervals switch the fit piece off.
TEST_F(SpawnerTest, BestFitPieceIsDueAtTheRulesStartAndEveryFTurnsAfter) {
    struct Case {
        int fitEvery, turn;
        bool due;
    };
    const Case cases[] = {
        {3, 10, true}, {3, 11, false}, {3, 12, false}, {3, 13, true},   {3, 16, true},
        {1, 11, true}, {0, 10, false}, {0, 13, false}, {-3, 10, false}, {-3, 13, false},
    };
    Fill(LINE4_GAP);
    // LINE4 is the one shape on the fit list and stands in no rule, so finding it in a tray means
    // the fit search dealt it.
    Initialize({LINE4});
    for (const Case& c : cases) {
        SetRules({Everywhere(1, 9, {DOT}), Everywhere(10, 100, {DOT}, c.fitEvery)});
        EmptyTray();
        // Dealing a tray raises the counter first, so it is set to one below the turn under test.
        spawner->SetSpawnedCount(c.turn - 1);
        spawner->SpawnAllNewBlocks();
        const Ids tray = TrayIds();
        EXPECT_EQ(std::count(tray.begin(), tray.end(), LINE4), c.due ? 1 : 0)
            << "every " << c.fitEvery << ", turn " << c.turn;
        // A due tray holds one fit piece; the other two slots still deal from their lists.
        EXPECT_EQ(std::count(tray.begin(), tray.end(), DOT), c.due ? 2 : 3);
    }
}

// The interval of 1 makes a fit piece due on each turn, but it must clear a line to be chosen.
// When none can, the slot gets a shape of its own list and not one from the fit list.
TEST_F(SpawnerTest, FitAttemptThatFindsNothingDealsFromTheSlotList) {
    SetRules({Everywhere(1, 100, {SQUARE3}, 1)});
    Initialize({LINE4, SQUARE2});
    spawner->SpawnAllNewBlocks();  // an empty board: no placement clears a line
    EXPECT_EQ(TrayIds(), (Ids{SQUARE3, SQUARE3, SQUARE3}));
    EXPECT_EQ(Record(SQUARE3).spawnedCountOnARow, 0) << "turn 1 is the rule's first turn";
}

// An index outside 0 to 2 reads as an empty slot, and removing it changes nothing: the tray still
// holds its three pieces afterwards.
TEST_F(SpawnerTest, SlotsOutsideTheTrayHoldNothing) {
    SetRules({Everywhere(1, 100, {DOT})});
    Initialize();
    spawner->LoadSavedBlocks();
    for (int index : {-1, 3, 100, -100}) {
        EXPECT_EQ(spawner->GetBlock(index), nullptr) << index;
        spawner->RemoveBlock(index);
    }
    EXPECT_EQ(TrayIds(), (Ids{DOT, DOT, DOT}));
    EmptyTray();
    EXPECT_FALSE(spawner->AnyBlockLeft());
}

TEST_F(SpawnerTest, TutorialPositionIsTheFirstFilledSlotOrTheMiddle) {
    SetRules({Everywhere(1, 100, {DOT})});
    Initialize();
    auto near = [](Vector2 a, Vector2 b) { return Vector2::Distance(a, b) < 1e-4f; };
    EXPECT_TRUE(near(spawner->GetTutorialBlockWorldPosition(), SlotWorldPosition(1))) << "empty tray";
    spawner->LoadSavedBlocks();
    EXPECT_TRUE(near(spawner->GetTutorialBlockWorldPosition(), SlotWorldPosition(0)));
    // Fetched before RemoveBlock(), after which GetBlock() no longer returns them.
    Block* first = spawner->GetBlock(0);
    Block* middle = spawner->GetBlock(1);
    spawner->RemoveBlock(0);
    spawner->RemoveBlock(1);
    EXPECT_TRUE(near(spawner->GetTutorialBlockWorldPosition(), SlotWorldPosition(2)))
        << "only the right slot filled";
    // RemoveBlock() empties the slot but leaves the piece spawned, so it is handed back to the
    // pool here.
    E().pool().Despawn(&first->gameObject());
    E().pool().Despawn(&middle->gameObject());
}

// Reset() starts a game over: turn 0, empty tray, pieces pooled and the saved tray dropped. The
// deal counts are left alone because turn 1 is the first turn of the first rule and clears them.
TEST_F(SpawnerTest, ResetReturnsPiecesToThePoolAndDropsTheSavedTray) {
    SetRules({Everywhere(1, 100, {SQUARE2})});
    Initialize();
    spawner->SetSpawnedCount(7);
    spawner->SpawnAllNewBlocks();
    PrefsUtils::SetString(Consts::PREFS_BLOCK_SAVED_DATA, "{\"blocks\": []}");
    const int counted = Record(SQUARE2).spawnedCountOnARow;
    spawner->Reset();
    EXPECT_EQ(spawner->spawnedCount(), 0);
    EXPECT_FALSE(spawner->AnyBlockLeft());
    EXPECT_EQ(E().pool().freeCount(Record(SQUARE2).pieceTemplate.name), 3);
    EXPECT_EQ(PrefsUtils::GetString(Consts::PREFS_BLOCK_SAVED_DATA.key, "x"), "");
    EXPECT_EQ(Record(SQUARE2).spawnedCountOnARow, counted) << "the first rule restarts the counters";

    // A new game: turn 1 again, with the pieces from the pool.
    spawner->LoadSavedBlocks();
    EXPECT_EQ(spawner->spawnedCount(), 1);
    // The three pieces that Reset() freed are taken again, which leaves none waiting in the pool.
    EXPECT_EQ(E().pool().freeCount(Record(SQUARE2).pieceTemplate.name), 0);

    // Stored once more, so that HandleLose() has a saved tray to drop.
    PrefsUtils::SetString(Consts::PREFS_BLOCK_SAVED_DATA, "{\"blocks\": []}");
    spawner->HandleLose();
    EXPECT_EQ(PrefsUtils::GetString(Consts::PREFS_BLOCK_SAVED_DATA.key, "x"), "");
}

TEST_F(SpawnerTest, FewerThanThreeSpawningPositionsAreReported) {
    Logger::ScopedCapture log;
    // The same object twice is enough here, because the report depends on the number of positions.
    spawner->Configure({blockContainer, {spawnerObject, spawnerObject}, NewBlockSetting{}, board});
    EXPECT_EQ(log.errors(), (std::vector<std::string>{"Block Spawner: need 3 spawning positions"}));
}

}  // namespace
}  // namespace Tolm::Testing
