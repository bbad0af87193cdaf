// The game's constants: the preference keys and the first-banner delay.
#pragma once
#include <string_view>

namespace Tolm {

class Consts {
public:
    // Seconds after start-up before the first banner on a first run or during the tutorial.
    static constexpr int DELAY_SHOWING_BANNER_ON_FIRST_TIME = 50;

    static constexpr const char* PREFS_VERSION_CODE = "prefs_version_code";
    static constexpr const char* PREFS_BOARD_SAVED_DATA = "prefs_board_saved_data";
    static constexpr const char* PREFS_BLOCK_SAVED_DATA = "prefs_block_saved_data";
    static constexpr const char* PREFS_SHOWN_TUTORIAL = "prefs_shown_tutorial";
    static constexpr const char* PREFS_LAST_SCORE = "prefs_last_score";
    static constexpr const char* PREFS_HIGH_SCORE = "prefs_high_score";
    static constexpr const char* PREFS_SOUND_SWITCH = "prefs_sound_switch";
    static constexpr const char* PREFS_OPENED_GAME_TIME = "prefs_opened_game_time";
    static constexpr const char* PREFS_LOSED_GAME_TIME = "prefs_losed_game_time";
    static constexpr const char* PREFS_CLICKED_REPLAY_GAME_OVER = "prefs_clicked_replay_game_over";
    static constexpr const char* PREFS_CLICKED_RATE = "prefs_clicked_rate";
    static constexpr const char* PREFS_RATING_OPENED_GAME_TIME = "prefs_rating_opened_game_time";
    static constexpr const char* PREFS_RATING_LOSED_GAME_TIME = "prefs_rating_losed_game_time";
    static constexpr const char* PREFS_NOTIFICATION_CONTENTS = "prefs_notification_contents";
    static constexpr const char* PREFS_FIRST_TIME_PLAY_DATE = "prefs_first_time_play_date";
    static constexpr const char* PREFS_TOTAL_REPLAY_GAME_OVER_TIME_COUNT =
        "prefs_total_replay_game_over_time_count";
    static constexpr const char* PREFS_TOTAL_REPLAY_PAUSE_TIME_COUNT = "prefs_trptc";
    static constexpr const char* PREFS_PLAYED_TIME_IN_SECOND_LAST_SESSION =
        "prefs_played_time_in_second_last_session";
    static constexpr const char* PREFS_CAN_SHOW_TUTORIAL = "prefs_can_show_tutorial";
    static constexpr const char* PREFS_CAN_SHOW_FIRST_OPEN_ADS = "prefs_can_show_first_open_ads";
    static constexpr const char* PREFS_CAN_SHOW_LOST_FOCUS_ADS = "prefs_can_show_lost_focus_ads";
    static constexpr const char* PREFS_PAUSE_ADMOB_BANNER_ANIMATION = "prefs_pause_admob_banner_animation";
    static constexpr const char* PREFS_ADMOB_BANNER_ID = "prefs_admob_banner_id";
    static constexpr const char* PREFS_BANNER_ADS_TYPE = "prefs_banner_ads_type";
    static constexpr const char* PREFS_BANNER_ADS_POSITION = "prefs_banner_ads_position";
    static constexpr const char* PREFS_SHOW_SCORE_ANIMATION = "prefs_show_score_animation";
    static constexpr const char* PREFS_BLOCK_MOVING_OFFSET_TYPE = "prefs_block_moving_offset_type";
    static constexpr const char* PREFS_DIAMOND_BLOCK_TYPE = "prefs_diamond_block_type";
    static constexpr const char* PREFS_LOADING_TIME = "prefs_loading_time";
    static constexpr const char* PREFS_LOSED_COUNT_FOR_SHOWING_ADS = "prefs_lose_count_for_showing_ads";
    static constexpr const char* PREFS_RATING_RULE_DATA = "prefs_rating_rule_data";
    static constexpr const char* PREFS_BANNER_REQUEST_FAILED_TIME_LIMIT =
        "prefs_banner_request_failed_time_limit";
    static constexpr const char* PREFS_BANNER_CLICK_TIME_LIMIT = "prefs_banner_click_time_limit";
    static constexpr const char* PREFS_BANNER_CLICK_TIME_COUNT_TODAY = "prefs_banner_click_time_count_today";
    static constexpr const char* PREFS_INTERSTITIAL_CLICK_TIME_LIMIT = "prefs_interstitial_click_time_limit";
    static constexpr const char* PREFS_INTERSTITIAL_CLICK_TIME_COUNT_TODAY =
        "prefs_interstitial_click_time_count_today";
    static constexpr const char* PREFS_LAST_CLICKED_ADS_DATE = "prefs_last_clicked_ads_date";
    static constexpr const char* PREFS_CAN_SHOW_BANNER = "prefs_can_show_banner";
    static constexpr const char* PREFS_CAN_SHOW_INTERSTITIAL = "prefs_can_show_interstitial";
    static constexpr const char* PREFS_SPAWN_LOGIC_TYPE = "prefs_spawn_logic_type";
    static constexpr const char* PREFS_FIT_WITH_SUGGESTION = "prefs_fit_with_suggestion";
    static constexpr const char* PREFS_BLOCK_FOR_FIT_STRING = "prefs_block_for_fit_string";
    static constexpr const char* PREFS_SPAWN_BLOCK_GROUPS = "prefs_spawn_block_groups";
    static constexpr const char* PREFS_SPAWN_ROADMAP = "prefs_spawn_roadmap";
    static constexpr const char* PREFS_BREAKING_LINES_CONDITION_SUGGESTION =
        "prefs_lines_condition_suggestion";
};

// How each stored key is read and the default passed at every read, for code and tests that
// need the whole table. Reserved keys are declared but nothing reads or writes them.
enum class PrefKind { Int, Bool, Float, String, Reserved };

struct PrefKeyDefault {
    const char* key;
    PrefKind kind;
    bool hasDefault;     // false where nothing reads the key, so no default is fixed
    int intDefault = 0;  // Int and Bool (1 / 0)
    float floatDefault = 0;
    const char* stringDefault = "";
};

inline constexpr PrefKeyDefault PREF_KEY_DEFAULTS[] = {
    {Consts::PREFS_VERSION_CODE, PrefKind::Int, true, 0},
    {Consts::PREFS_BOARD_SAVED_DATA, PrefKind::String, true},
    {Consts::PREFS_BLOCK_SAVED_DATA, PrefKind::String, true},
    {Consts::PREFS_SHOWN_TUTORIAL, PrefKind::Bool, true, 0},
    {Consts::PREFS_LAST_SCORE, PrefKind::Int, true, 0},
    {Consts::PREFS_HIGH_SCORE, PrefKind::Int, true, 0},
    {Consts::PREFS_SOUND_SWITCH, PrefKind::Bool, true, 1},
    {Consts::PREFS_OPENED_GAME_TIME, PrefKind::Int, true, 0},
    {Consts::PREFS_LOSED_GAME_TIME, PrefKind::Int, true, 0},
    {Consts::PREFS_CLICKED_REPLAY_GAME_OVER, PrefKind::Reserved, false},
    {Consts::PREFS_CLICKED_RATE, PrefKind::Int, true, 0},
    {Consts::PREFS_RATING_OPENED_GAME_TIME, PrefKind::Int, true, 0},
    {Consts::PREFS_RATING_LOSED_GAME_TIME, PrefKind::Int, true, 0},
    {Consts::PREFS_NOTIFICATION_CONTENTS, PrefKind::String, true},
    {Consts::PREFS_FIRST_TIME_PLAY_DATE, PrefKind::String, true},
    {Consts::PREFS_TOTAL_REPLAY_GAME_OVER_TIME_COUNT, PrefKind::Int, true, 0},
    {Consts::PREFS_TOTAL_REPLAY_PAUSE_TIME_COUNT, PrefKind::Reserved, false},
    {Consts::PREFS_PLAYED_TIME_IN_SECOND_LAST_SESSION, PrefKind::Int, true, 0},
    {Consts::PREFS_CAN_SHOW_TUTORIAL, PrefKind::Bool, true, 1},
    {Consts::PREFS_CAN_SHOW_FIRST_OPEN_ADS, PrefKind::Bool, false},
    {Consts::PREFS_CAN_SHOW_LOST_FOCUS_ADS, PrefKind::Bool, false},
    {Consts::PREFS_PAUSE_ADMOB_BANNER_ANIMATION, PrefKind::Reserved, false},
    {Consts::PREFS_ADMOB_BANNER_ID, PrefKind::Reserved, false},
    {Consts::PREFS_BANNER_ADS_TYPE, PrefKind::Int, true, 0},      // ADAPTIVE_BANNER
    {Consts::PREFS_BANNER_ADS_POSITION, PrefKind::Int, true, 1},  // BOTTOM
    {Consts::PREFS_SHOW_SCORE_ANIMATION, PrefKind::Bool, true, 0},
    {Consts::PREFS_BLOCK_MOVING_OFFSET_TYPE, PrefKind::Int, true, 2},  // DEFAULT
    {Consts::PREFS_DIAMOND_BLOCK_TYPE, PrefKind::Int, true, 0},
    // Written as whole seconds (an int) and read as a float.
    {Consts::PREFS_LOADING_TIME, PrefKind::Float, true, 0, 3.0f},
    {Consts::PREFS_LOSED_COUNT_FOR_SHOWING_ADS, PrefKind::Int, true, 0},
    {Consts::PREFS_RATING_RULE_DATA, PrefKind::String, true},
    {Consts::PREFS_BANNER_REQUEST_FAILED_TIME_LIMIT, PrefKind::Int, true, 1},
    {Consts::PREFS_BANNER_CLICK_TIME_LIMIT, PrefKind::Int, true, 3},
    {Consts::PREFS_BANNER_CLICK_TIME_COUNT_TODAY, PrefKind::Int, true, 0},
    {Consts::PREFS_INTERSTITIAL_CLICK_TIME_LIMIT, PrefKind::Int, true, 1},
    {Consts::PREFS_INTERSTITIAL_CLICK_TIME_COUNT_TODAY, PrefKind::Int, true, 0},
    {Consts::PREFS_LAST_CLICKED_ADS_DATE, PrefKind::String, true},
    {Consts::PREFS_CAN_SHOW_BANNER, PrefKind::Bool, true, 1},
    {Consts::PREFS_CAN_SHOW_INTERSTITIAL, PrefKind::Bool, true, 1},
    {Consts::PREFS_SPAWN_LOGIC_TYPE, PrefKind::Reserved, false},
    {Consts::PREFS_FIT_WITH_SUGGESTION, PrefKind::Bool, true, 1},
    {Consts::PREFS_BLOCK_FOR_FIT_STRING, PrefKind::String, true, 0, 0, "3,4,5,6,7,8,10,11,12,13,14,15,16,19"},
    {Consts::PREFS_SPAWN_BLOCK_GROUPS, PrefKind::String, true},
    {Consts::PREFS_SPAWN_ROADMAP, PrefKind::String, true},
    {Consts::PREFS_BREAKING_LINES_CONDITION_SUGGESTION, PrefKind::Int, true, 3},
    // Declared by the cross-promotion controller; listed here so the table is complete.
    {"prefs_cross_promotion_configs", PrefKind::String, true},
};

// The table row of a key, or nullptr for a key the table does not know.
constexpr const PrefKeyDefault* FindPrefKeyDefault(std::string_view key) {
    for (const PrefKeyDefault& row : PREF_KEY_DEFAULTS)
        if (key == row.key) return &row;
    return nullptr;
}

}  // namespace Tolm
