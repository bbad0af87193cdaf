/*
 * Checks that typed preferences fall back, convert and persist as the game relies on, and that the
 * process-wide tuning values can be put back to their starting numbers. The fixture tests share
 * one store per engine start: a test writes through the typed setters or a raw key, then reads
 * back through a getter that may convert the value. Persistence is shown by the order save,
 * overwrite, restart, read. The last test needs no engine, because it touches nothing but static
 * members.
 */
#include "services/PrefsUtils.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "services/Consts.h"
#include "services/GlobalData.h"
#include "support/EngineFixture.h"

namespace Tolm {
namespace {

class PrefsUtilsTest : public Testing::EngineTest {};

// The loop passes each row's own default as the fallback, so it shows that an absent key gives the
// fallback back unchanged through every typed getter. It can't notice a wrong number in the table;
// the written-out list further down pins those.
TEST_F(PrefsUtilsTest, FreshInstallReadsEveryDefaultOfTheKeyTable) {
    std::set<std::string> keys;
    for (const PrefKeyDefault& row : PREF_KEY_DEFAULTS) {
        // insert().second is false when the key is already in the set, so two rows sharing a key
        // fail here. Lookups go by key, which makes a second row for the same key ambiguous.
        EXPECT_TRUE(keys.insert(row.key).second) << "listed twice: " << row.key;
        EXPECT_FALSE(PrefsUtils::HasKey(row.key)) << row.key;
        if (!row.hasDefault()) continue;
        switch (row.kind) {
            case PrefKind::Int:
                EXPECT_EQ(PrefsUtils::GetInt(row.key, row.intDefault), row.intDefault) << row.key;
                break;
            case PrefKind::Bool:
                // A flag's default is kept in intDefault, where 1 means true, the same rule stored
                // flags follow.
                EXPECT_EQ(PrefsUtils::GetBool(row.key, row.intDefault == 1), row.intDefault == 1) << row.key;
                break;
            case PrefKind::Float:
                EXPECT_EQ(PrefsUtils::GetFloat(row.key, row.floatDefault), row.floatDefault) << row.key;
                break;
            case PrefKind::String:
                EXPECT_EQ(PrefsUtils::GetString(row.key, row.stringDefault), row.stringDefault) << row.key;
                break;
            case PrefKind::Unread:
            case PrefKind::Reserved:
                ADD_FAILURE() << "a key nothing reads has no default: " << row.key;
                break;
        }
    }

    // What a player meets on a first start, by the stored key names.
    auto defaultOf = [](const char* key) {
        const PrefKeyDefault* row = FindPrefKeyDefault(key);
        // An EXPECT doesn't stop the lambda, so the return below has to cope with a missing row
        // itself. Its -99 equals none of the listed values, and the comparison then fails too,
        // naming the key.
        EXPECT_TRUE(row && row->hasDefault()) << key;
        return row ? row->intDefault : -99;
    };
    const std::pair<const char*, int> documented[] = {{"prefs_sound_switch", 1},
                                                      {"prefs_can_show_tutorial", 1},
                                                      {"prefs_shown_tutorial", 0},
                                                      {"prefs_can_show_banner", 1},
                                                      {"prefs_can_show_interstitial", 1},
                                                      {"prefs_banner_ads_position", 1},
                                                      {"prefs_banner_ads_type", 0},
                                                      {"prefs_lose_count_for_showing_ads", 0},
                                                      {"prefs_block_moving_offset_type", 2},
                                                      {"prefs_banner_click_time_limit", 3},
                                                      {"prefs_interstitial_click_time_limit", 1},
                                                      {"prefs_banner_request_failed_time_limit", 1},
                                                      {"prefs_lines_condition_suggestion", 3},
                                                      {"prefs_fit_with_suggestion", 1},
                                                      {"prefs_show_score_animation", 0},
                                                      {"prefs_high_score", 0}};
    for (auto [key, value] : documented) EXPECT_EQ(defaultOf(key), value) << key;
    // Float and text defaults sit in fields of their own, which defaultOf doesn't return, so they
    // are checked directly.
    EXPECT_EQ(FindPrefKeyDefault("prefs_loading_time")->floatDefault, 3.0f);
    EXPECT_EQ(FindPrefKeyDefault("prefs_block_for_fit_string")->stringDefault,
              "3,4,5,6,7,8,10,11,12,13,14,15,16,19");
}

TEST_F(PrefsUtilsTest, OnlyAStoredOneReadsAsTrue) {
    // Reading a flag is a test for exactly 1, not the C++ rule that any nonzero number is true: 2
    // and -1 both read as false.
    const std::pair<int, bool> stored[] = {{1, true}, {0, false}, {2, false}, {-1, false}};
    for (auto [value, expected] : stored) {
        // Going through the raw key text lets the test put an int such as 2 under a flag, which
        // SetBool can't produce.
        PrefsUtils::SetInt(Consts::PREFS_SOUND_SWITCH.key, value);
        EXPECT_EQ(PrefsUtils::GetBool(Consts::PREFS_SOUND_SWITCH), expected) << value;
    }
    PrefsUtils::SetBool(Consts::PREFS_SHOWN_TUTORIAL, true);
    // The fallback of -1 tells a stored 0 or 1 apart from a key that was not written.
    EXPECT_EQ(PrefsUtils::GetInt(Consts::PREFS_SHOWN_TUTORIAL.key, -1), 1);
    PrefsUtils::SetBool(Consts::PREFS_SHOWN_TUTORIAL, false);
    EXPECT_EQ(PrefsUtils::GetInt(Consts::PREFS_SHOWN_TUTORIAL.key, -1), 0);
    // The same absent key is asked twice with opposite fallbacks, so the first read must not have
    // stored its answer.
    EXPECT_TRUE(PrefsUtils::GetBool("never_written", true));
    EXPECT_FALSE(PrefsUtils::GetBool("never_written", false));
}

TEST_F(PrefsUtilsTest, LoadingTimeStoredAsWholeSecondsReadsAsSeconds) {
    // The value is written as an int and read as a float, so GetFloat has to convert a stored 5 to
    // 5.0.
    PrefsUtils::SetInt(Consts::PREFS_LOADING_TIME.key, 5);
    EXPECT_EQ(PrefsUtils::GetFloat(Consts::PREFS_LOADING_TIME), 5.0f);
    // A stored 0 is a value like any other: it reads as 0.0 and doesn't bring the default back.
    PrefsUtils::SetInt(Consts::PREFS_LOADING_TIME.key, 0);  // remote value absent
    EXPECT_EQ(PrefsUtils::GetFloat(Consts::PREFS_LOADING_TIME), 0.0f);
}

TEST_F(PrefsUtilsTest, SavedValuesAreThereOnTheNextStart) {
    PrefsUtils::SetInt(Consts::PREFS_HIGH_SCORE, 120);
    PrefsUtils::SetBool(Consts::PREFS_SOUND_SWITCH, false);
    PrefsUtils::SetString(Consts::PREFS_FIRST_TIME_PLAY_DATE, "23/12/2026");
    PrefsUtils::SetFloat("tuning", 4.5f);
    PrefsUtils::SetInt(Consts::PREFS_LAST_SCORE, 7);
    ASSERT_TRUE(PrefsUtils::Save());
    // Written after Save, so the restart has to drop it and bring back 120. Reading 999 would mean
    // that Restart kept the old memory or saved by itself.
    PrefsUtils::SetInt(Consts::PREFS_HIGH_SCORE, 999);  // never saved
    Restart();
    EXPECT_EQ(PrefsUtils::GetInt(Consts::PREFS_HIGH_SCORE), 120);
    EXPECT_FALSE(PrefsUtils::GetBool(Consts::PREFS_SOUND_SWITCH));
    EXPECT_EQ(PrefsUtils::GetString(Consts::PREFS_FIRST_TIME_PLAY_DATE), "23/12/2026");
    EXPECT_EQ(PrefsUtils::GetFloat("tuning", 0), 4.5f);

    PrefsUtils::DeleteKey(Consts::PREFS_LAST_SCORE);
    EXPECT_FALSE(PrefsUtils::HasKey(Consts::PREFS_LAST_SCORE));
    PrefsUtils::DeleteAll();
    EXPECT_FALSE(PrefsUtils::HasKey(Consts::PREFS_HIGH_SCORE));
}

TEST(GlobalData, ResetRestoresEveryStartingValue) {
    GlobalData::JUST_UPGRADE_VERSION = true;
    // The -1 differs from every number expected below, so a field the reset forgets is caught. A
    // new tuning value needs a line both here and among the checks.
    for (float* value : {&GlobalData::BLOCK_MOVING_SPEED, &GlobalData::BLOCK_START_MOVING_SPEED,
                         &GlobalData::BLOCK_PLACED_MOVING_SPEED, &GlobalData::BLOCK_MOVE_BACK_MOVING_SPEED,
                         &GlobalData::BLOCK_SWAP_MOVING_SPEED, &GlobalData::BLOCK_SCALE_WHEN_SELECTED,
                         &GlobalData::BREAK_TIME_STEP, &GlobalData::BREAK_BLOCK_TARGET_SCALE,
                         &GlobalData::BREAK_BLOCK_SCALE_TIME})
        *value = -1;
    // Set to the opposite of the expected default for the same reason, as is the 9 against an
    // expected 1.
    GlobalData::BREAK_ENABLE_FADE_OUT = false;
    GlobalData::LIMIT_SPAWN_BLOCK_AMOUNT = 9;

    GlobalData::ResetToDefaults();
    EXPECT_FALSE(GlobalData::JUST_UPGRADE_VERSION);
    EXPECT_EQ(GlobalData::BLOCK_MOVING_SPEED, 2000.0f);
    EXPECT_EQ(GlobalData::BLOCK_START_MOVING_SPEED, 30.0f);
    EXPECT_EQ(GlobalData::BLOCK_PLACED_MOVING_SPEED, 3.75f);
    EXPECT_EQ(GlobalData::BLOCK_MOVE_BACK_MOVING_SPEED, 100.0f);
    EXPECT_EQ(GlobalData::BLOCK_SWAP_MOVING_SPEED, 20.0f);
    EXPECT_EQ(GlobalData::BLOCK_SCALE_WHEN_SELECTED, 0.05f);
    EXPECT_EQ(GlobalData::BREAK_TIME_STEP, 0.09f);
    EXPECT_EQ(GlobalData::BREAK_BLOCK_TARGET_SCALE, 0.0f);
    EXPECT_EQ(GlobalData::BREAK_BLOCK_SCALE_TIME, 0.3f);
    EXPECT_TRUE(GlobalData::BREAK_ENABLE_FADE_OUT);
    EXPECT_EQ(GlobalData::LIMIT_SPAWN_BLOCK_AMOUNT, 1);
}

}  // namespace
}  // namespace Tolm
