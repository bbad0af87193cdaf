// The game's constants: the preference keys, each with the type it is read as and the default
// every read passes, and the first-banner delay.
#pragma once
#include <string_view>

namespace Tolm {

// A stored key, its type and its default: a read names the key only (PrefsUtils), so the default
// is written here once. `.key` is the raw name, for code that deliberately bypasses the type.
template <class T>
struct PrefKey {
    const char* key;
    T def;
};

// Written (by the remote configuration) but read by nothing, so no default is fixed.
template <class T>
struct UnreadPrefKey {
    const char* key;
};

// Declared and reserved: nothing reads or writes it, so neither a type nor a default is fixed.
struct ReservedPrefKey {
    const char* key;
};

using PrefText = std::string_view;

class Consts {
public:
    // Seconds after start-up before the first banner on a first run or during the tutorial.
    static constexpr int DELAY_SHOWING_BANNER_ON_FIRST_TIME = 50;

    // BannerPosition of the ads: where the banner sits, which moves the board and the header.
    static constexpr int BANNER_POSITION_TOP = 0;
    static constexpr int BANNER_POSITION_BOTTOM = 1;

    static constexpr PrefKey<int> PREFS_VERSION_CODE{"prefs_version_code", 0};
    static constexpr PrefKey<PrefText> PREFS_BOARD_SAVED_DATA{"prefs_board_saved_data", ""};
    static constexpr PrefKey<PrefText> PREFS_BLOCK_SAVED_DATA{"prefs_block_saved_data", ""};
    static constexpr PrefKey<bool> PREFS_SHOWN_TUTORIAL{"prefs_shown_tutorial", false};
    static constexpr PrefKey<int> PREFS_LAST_SCORE{"prefs_last_score", 0};
    static constexpr PrefKey<int> PREFS_HIGH_SCORE{"prefs_high_score", 0};
    static constexpr PrefKey<bool> PREFS_SOUND_SWITCH{"prefs_sound_switch", true};
    static constexpr PrefKey<int> PREFS_OPENED_GAME_TIME{"prefs_opened_game_time", 0};
    static constexpr PrefKey<int> PREFS_LOSED_GAME_TIME{"prefs_losed_game_time", 0};
    static constexpr ReservedPrefKey PREFS_CLICKED_REPLAY_GAME_OVER{"prefs_clicked_replay_game_over"};
    static constexpr PrefKey<int> PREFS_CLICKED_RATE{"prefs_clicked_rate", 0};
    static constexpr PrefKey<int> PREFS_RATING_OPENED_GAME_TIME{"prefs_rating_opened_game_time", 0};
    static constexpr PrefKey<int> PREFS_RATING_LOSED_GAME_TIME{"prefs_rating_losed_game_time", 0};
    static constexpr PrefKey<PrefText> PREFS_NOTIFICATION_CONTENTS{"prefs_notification_contents", ""};
    static constexpr PrefKey<PrefText> PREFS_FIRST_TIME_PLAY_DATE{"prefs_first_time_play_date", ""};
    static constexpr PrefKey<int> PREFS_TOTAL_REPLAY_GAME_OVER_TIME_COUNT{
        "prefs_total_replay_game_over_time_count", 0};
    static constexpr ReservedPrefKey PREFS_TOTAL_REPLAY_PAUSE_TIME_COUNT{"prefs_trptc"};
    static constexpr PrefKey<int> PREFS_PLAYED_TIME_IN_SECOND_LAST_SESSION{
        "prefs_played_time_in_second_last_session", 0};
    static constexpr PrefKey<bool> PREFS_CAN_SHOW_TUTORIAL{"prefs_can_show_tutorial", true};
    static constexpr UnreadPrefKey<bool> PREFS_CAN_SHOW_FIRST_OPEN_ADS{"prefs_can_show_first_open_ads"};
    static constexpr UnreadPrefKey<bool> PREFS_CAN_SHOW_LOST_FOCUS_ADS{"prefs_can_show_lost_focus_ads"};
    static constexpr ReservedPrefKey PREFS_PAUSE_ADMOB_BANNER_ANIMATION{"prefs_pause_admob_banner_animation"};
    static constexpr ReservedPrefKey PREFS_ADMOB_BANNER_ID{"prefs_admob_banner_id"};
    static constexpr PrefKey<int> PREFS_BANNER_ADS_TYPE{"prefs_banner_ads_type", 0};  // ADAPTIVE_BANNER
    static constexpr PrefKey<int> PREFS_BANNER_ADS_POSITION{"prefs_banner_ads_position",
                                                            BANNER_POSITION_BOTTOM};
    static constexpr PrefKey<bool> PREFS_SHOW_SCORE_ANIMATION{"prefs_show_score_animation", false};
    // MovingOffsetType::DEFAULT: the finger offset follows the piece's height.
    static constexpr PrefKey<int> PREFS_BLOCK_MOVING_OFFSET_TYPE{"prefs_block_moving_offset_type", 2};
    static constexpr PrefKey<int> PREFS_DIAMOND_BLOCK_TYPE{"prefs_diamond_block_type", 0};
    // Written by the remote configuration as whole seconds (an int) and read as a float.
    static constexpr PrefKey<float> PREFS_LOADING_TIME{"prefs_loading_time", 3.0f};
    static constexpr PrefKey<int> PREFS_LOSED_COUNT_FOR_SHOWING_ADS{"prefs_lose_count_for_showing_ads", 0};
    static constexpr PrefKey<PrefText> PREFS_RATING_RULE_DATA{"prefs_rating_rule_data", ""};
    static constexpr PrefKey<int> PREFS_BANNER_REQUEST_FAILED_TIME_LIMIT{
        "prefs_banner_request_failed_time_limit", 1};
    static constexpr PrefKey<int> PREFS_BANNER_CLICK_TIME_LIMIT{"prefs_banner_click_time_limit", 3};
    static constexpr PrefKey<int> PREFS_BANNER_CLICK_TIME_COUNT_TODAY{"prefs_banner_click_time_count_today",
                                                                      0};
    static constexpr PrefKey<int> PREFS_INTERSTITIAL_CLICK_TIME_LIMIT{"prefs_interstitial_click_time_limit",
                                                                      1};
    static constexpr PrefKey<int> PREFS_INTERSTITIAL_CLICK_TIME_COUNT_TODAY{
        "prefs_interstitial_click_time_count_today", 0};
    static constexpr PrefKey<PrefText> PREFS_LAST_CLICKED_ADS_DATE{"prefs_last_clicked_ads_date", ""};
    static constexpr PrefKey<bool> PREFS_CAN_SHOW_BANNER{"prefs_can_show_banner", true};
    static constexpr PrefKey<bool> PREFS_CAN_SHOW_INTERSTITIAL{"prefs_can_show_interstitial", true};
    static constexpr ReservedPrefKey PREFS_SPAWN_LOGIC_TYPE{"prefs_spawn_logic_type"};
    static constexpr PrefKey<bool> PREFS_FIT_WITH_SUGGESTION{"prefs_fit_with_suggestion", true};
    static constexpr PrefKey<PrefText> PREFS_BLOCK_FOR_FIT_STRING{"prefs_block_for_fit_string",
                                                                  "3,4,5,6,7,8,10,11,12,13,14,15,16,19"};
    static constexpr PrefKey<PrefText> PREFS_SPAWN_BLOCK_GROUPS{"prefs_spawn_block_groups", ""};
    static constexpr PrefKey<PrefText> PREFS_SPAWN_ROADMAP{"prefs_spawn_roadmap", ""};
    static constexpr PrefKey<int> PREFS_BREAKING_LINES_CONDITION_SUGGESTION{
        "prefs_lines_condition_suggestion", 3};
    // Declared by the cross-promotion controller; kept here so the table is complete.
    static constexpr PrefKey<PrefText> PREFS_CROSS_PROMOTION_CONFIGS{"prefs_cross_promotion_configs", ""};
};

// The whole key table as rows, for code and tests that walk every key.
enum class PrefKind { Int, Bool, Float, String, Unread, Reserved };

struct PrefKeyDefault {
    constexpr PrefKeyDefault(PrefKey<int> k) : key(k.key), kind(PrefKind::Int), intDefault(k.def) {}
    constexpr PrefKeyDefault(PrefKey<bool> k) : key(k.key), kind(PrefKind::Bool), intDefault(k.def ? 1 : 0) {}
    constexpr PrefKeyDefault(PrefKey<float> k) : key(k.key), kind(PrefKind::Float), floatDefault(k.def) {}
    constexpr PrefKeyDefault(PrefKey<PrefText> k)
        : key(k.key), kind(PrefKind::String), stringDefault(k.def) {}
    constexpr PrefKeyDefault(UnreadPrefKey<bool> k) : key(k.key), kind(PrefKind::Unread) {}
    constexpr PrefKeyDefault(ReservedPrefKey k) : key(k.key), kind(PrefKind::Reserved) {}

    // False where nothing reads the key, so no default is fixed.
    constexpr bool hasDefault() const { return kind != PrefKind::Unread && kind != PrefKind::Reserved; }

    const char* key;
    PrefKind kind;
    int intDefault = 0;  // Int and Bool (1 / 0)
    float floatDefault = 0;
    std::string_view stringDefault;
};

inline constexpr PrefKeyDefault PREF_KEY_DEFAULTS[] = {
    Consts::PREFS_VERSION_CODE,
    Consts::PREFS_BOARD_SAVED_DATA,
    Consts::PREFS_BLOCK_SAVED_DATA,
    Consts::PREFS_SHOWN_TUTORIAL,
    Consts::PREFS_LAST_SCORE,
    Consts::PREFS_HIGH_SCORE,
    Consts::PREFS_SOUND_SWITCH,
    Consts::PREFS_OPENED_GAME_TIME,
    Consts::PREFS_LOSED_GAME_TIME,
    Consts::PREFS_CLICKED_REPLAY_GAME_OVER,
    Consts::PREFS_CLICKED_RATE,
    Consts::PREFS_RATING_OPENED_GAME_TIME,
    Consts::PREFS_RATING_LOSED_GAME_TIME,
    Consts::PREFS_NOTIFICATION_CONTENTS,
    Consts::PREFS_FIRST_TIME_PLAY_DATE,
    Consts::PREFS_TOTAL_REPLAY_GAME_OVER_TIME_COUNT,
    Consts::PREFS_TOTAL_REPLAY_PAUSE_TIME_COUNT,
    Consts::PREFS_PLAYED_TIME_IN_SECOND_LAST_SESSION,
    Consts::PREFS_CAN_SHOW_TUTORIAL,
    Consts::PREFS_CAN_SHOW_FIRST_OPEN_ADS,
    Consts::PREFS_CAN_SHOW_LOST_FOCUS_ADS,
    Consts::PREFS_PAUSE_ADMOB_BANNER_ANIMATION,
    Consts::PREFS_ADMOB_BANNER_ID,
    Consts::PREFS_BANNER_ADS_TYPE,
    Consts::PREFS_BANNER_ADS_POSITION,
    Consts::PREFS_SHOW_SCORE_ANIMATION,
    Consts::PREFS_BLOCK_MOVING_OFFSET_TYPE,
    Consts::PREFS_DIAMOND_BLOCK_TYPE,
    Consts::PREFS_LOADING_TIME,
    Consts::PREFS_LOSED_COUNT_FOR_SHOWING_ADS,
    Consts::PREFS_RATING_RULE_DATA,
    Consts::PREFS_BANNER_REQUEST_FAILED_TIME_LIMIT,
    Consts::PREFS_BANNER_CLICK_TIME_LIMIT,
    Consts::PREFS_BANNER_CLICK_TIME_COUNT_TODAY,
    Consts::PREFS_INTERSTITIAL_CLICK_TIME_LIMIT,
    Consts::PREFS_INTERSTITIAL_CLICK_TIME_COUNT_TODAY,
    Consts::PREFS_LAST_CLICKED_ADS_DATE,
    Consts::PREFS_CAN_SHOW_BANNER,
    Consts::PREFS_CAN_SHOW_INTERSTITIAL,
    Consts::PREFS_SPAWN_LOGIC_TYPE,
    Consts::PREFS_FIT_WITH_SUGGESTION,
    Consts::PREFS_BLOCK_FOR_FIT_STRING,
    Consts::PREFS_SPAWN_BLOCK_GROUPS,
    Consts::PREFS_SPAWN_ROADMAP,
    Consts::PREFS_BREAKING_LINES_CONDITION_SUGGESTION,
    Consts::PREFS_CROSS_PROMOTION_CONFIGS,
};

// The table row of a key, or nullptr for a key the table does not know.
constexpr const PrefKeyDefault* FindPrefKeyDefault(std::string_view key) {
    for (const PrefKeyDefault& row : PREF_KEY_DEFAULTS)
        if (key == row.key) return &row;
    return nullptr;
}

}  // namespace Tolm
