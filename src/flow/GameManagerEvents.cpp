// The game controller's play counters, analytics events and focus handling.
#include "flow/GameManager.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/Board.h"
#include "engine/Logger.h"
#include "engine/Numbers.h"
#include "engine/Time.h"
#include "services/AdmobManager.h"
#include "services/AnalyticsHelper.h"
#include "services/Consts.h"
#include "services/PlayDates.h"
#include "services/PlayServices.h"
#include "services/PrefsUtils.h"
#include "services/RemoteConfigure.h"
#include "supply/BlockSpawner.h"

namespace Tolm {

namespace {

// The values every play event starts with: the starts before this one, the days since the first
// play and the stored first-play date.
struct PlayCommon {
    int64_t playNum;
    int64_t day;
    std::string dateFirstPlay;
};

PlayCommon ReadPlayCommon() {
    PlayCommon common;
    // CountStart stores the raised counter before it logs, so one is taken off again: on the
    // second start the counter reads 2 and play_num is 1.
    common.playNum = int64_t(PrefsUtils::GetInt(Consts::PREFS_OPENED_GAME_TIME)) - 1;
    common.dateFirstPlay = PrefsUtils::GetString(Consts::PREFS_FIRST_TIME_PLAY_DATE);
    common.day = PlayDates::DaysSince(common.dateFirstPlay, Time::Now());
    return common;
}

// The shared values are read once, so the log text and the analytics event carry the same numbers.
void LogPlayEvent(const char* eventName, const char* logTitle) {
    const PlayCommon c = ReadPlayCommon();
    Logger::Log(logTitle, "\nplay_num: ", c.playNum, "\nday: ", c.day,
                "\ndate_first_play: ", c.dateFirstPlay);
    AnalyticsHelper::LogEvent(
        eventName, std::vector<AnalyticsParameter>{
                       {"play_num", c.playNum}, {"day", c.day}, {"date_first_play", c.dateFirstPlay}});
}

void LogMaxClick(const char* eventName, int count) {
    AnalyticsHelper::LogEvent(eventName, std::vector<AnalyticsParameter>{{"number_click", int64_t(count)}});
}

}  // namespace

void GameManager::CountStart() {
    const int opened = SaturatingAdd(PrefsUtils::GetInt(Consts::PREFS_OPENED_GAME_TIME), 1);
    const int ratingOpened = SaturatingAdd(PrefsUtils::GetInt(Consts::PREFS_RATING_OPENED_GAME_TIME), 1);
    // Both counters are stored before the event below, because LogEventOpenGame reads the start
    // count back from the prefs. On the third start it finds 3 and sends play_num 2.
    PrefsUtils::SetInt(Consts::PREFS_OPENED_GAME_TIME, opened);
    PrefsUtils::SetInt(Consts::PREFS_RATING_OPENED_GAME_TIME, ratingOpened);
    Logger::SetCustomKey("opened_time", std::to_string(opened));
    // The very first start sends no play_game. Its first-play date is not stored until the step
    // below, so the event would go out without one.
    if (opened >= 2) LogEventOpenGame();
    // The date is written while it is still empty and then kept, so later starts go on counting
    // days from the first one.
    if (PrefsUtils::GetString(Consts::PREFS_FIRST_TIME_PLAY_DATE).empty())
        PrefsUtils::SetString(Consts::PREFS_FIRST_TIME_PLAY_DATE, Time::Now().DateText());
}

void GameManager::LogEventOpenGame() {
    LogPlayEvent("play_game", "GameMananger | Log Event play_game: ");
}

// LogPlayEvent reads the start counter without raising it, so a replay does not count as another
// start.
void GameManager::LogEventReplayGameOver() {
    LogPlayEvent("replay_game", "GameMananger | Log Event replay_game: ");
}

void GameManager::LogEventReplayPause() {
    LogPlayEvent("reload_game", "GameMananger | Log Event reload_game: ");
}

void GameManager::LogEventGameOver(int spawnedCount, const std::string& blockIds) {
    const PlayCommon c = ReadPlayCommon();
    // Adds the seconds stored at earlier focus losses to those since the last count. With 90
    // stored, counted until 200 and the clock at 230.7, the result is 90 + 30 = 120. Nothing is
    // written back here, so logging leaves the stored total as it was.
    const int64_t playTime = int64_t(PrefsUtils::GetInt(Consts::PREFS_PLAYED_TIME_IN_SECOND_LAST_SESSION)) +
                             PlayedSecondsSinceLastCount();
    Logger::Log("GameMananger | Log Event game_over: ", "\nplay_num: ", c.playNum, "\nspawn: ", spawnedCount,
                "\nplay_time: ", playTime, "\nid_blocks: ", blockIds, "\nday: ", c.day,
                "\ndate_first_play: ", c.dateFirstPlay);
    AnalyticsHelper::LogEvent("game_over",
                              std::vector<AnalyticsParameter>{{"play_num", c.playNum},
                                                              {"spawn", int64_t(spawnedCount)},
                                                              {"play_time", playTime},
                                                              {"id_blocks", blockIds},
                                                              {"day", c.day},
                                                              {"date_first_play", c.dateFirstPlay}});
}

int64_t GameManager::PlayedSecondsSinceLastCount() const {
    // What an earlier focus loss already added is not counted again.
    return int64_t(Time::realtimeSinceStartup()) - int64_t(m_PlayedTimeCountedUntil);
}

bool GameManager::IsPlayServicesAvailable(int& resultCode) {
    return PlayServices::IsPlayServicesAvailable(resultCode);
}

int GameManager::GetVersionCode() {
    return PlayServices::GetVersionCode();
}

void GameManager::InitFirebase() {
    // The fetch is handed over as a callback and not called here, so its timing is up to the
    // Firebase start-up.
    PlayServices::InitFirebase([] { RemoteConfigure::Instance()->FetchData(); });
}

// Gaining focus settles ad clicks and returned pieces in HandleFocusGained. Losing it banks the
// played seconds and saves the game.
void GameManager::OnApplicationFocus(bool hasFocus) {
    Logger::Log("OnApplicationFocus: hasFocus:", hasFocus, " | screenType:", int(m_ScreenType));
    if (hasFocus) {
        HandleFocusGained();
        return;
    }
    // A game just lost whose losing routine has not begun is stored as it ended: the next start
    // finds no room and loses it, so the loss is counted and the last piece only once.
    const bool lostNotYetHandled = m_State == GameState::Lose && m_TaskState == TaskState::Idle;
    if (m_State != GameState::Playing && !lostNotYetHandled) return;
    const int played = PrefsUtils::GetInt(Consts::PREFS_PLAYED_TIME_IN_SECOND_LAST_SESSION);
    // The sum is made in 64 bits, so it cannot wrap before the clamp brings it back into the range
    // of the stored int.
    const int64_t total = std::clamp<int64_t>(played + PlayedSecondsSinceLastCount(), 0, INT32_MAX);
    PrefsUtils::SetInt(Consts::PREFS_PLAYED_TIME_IN_SECOND_LAST_SESSION, int(total));
    // Moves the mark up to now. Without this the next focus loss or game_over event would add the
    // same seconds again.
    m_PlayedTimeCountedUntil = double(int64_t(Time::realtimeSinceStartup()));
    SaveGameInProgress();
}

void GameManager::HandleFocusGained() {
    const LocalDateTime now = Time::Now();
    // The date compared is that of the last ad click, not of the last focus. Until a new click is
    // stored, each return on a later day writes the zeros again, which changes nothing.
    if (!PlayDates::IsSameDay(PrefsUtils::GetString(Consts::PREFS_LAST_CLICKED_ADS_DATE), now)) {
        PrefsUtils::SetInt(Consts::PREFS_BANNER_CLICK_TIME_COUNT_TODAY, 0);
        PrefsUtils::SetInt(Consts::PREFS_INTERSTITIAL_CLICK_TIME_COUNT_TODAY, 0);
    }
    // Read after the daily reset, so the first click of a new day counts from 0 to 1.
    int banner = PrefsUtils::GetInt(Consts::PREFS_BANNER_CLICK_TIME_COUNT_TODAY);
    int interstitial = PrefsUtils::GetInt(Consts::PREFS_INTERSTITIAL_CLICK_TIME_COUNT_TODAY);
    if (m_ScreenType == ScreenType::CLICKED_INTERSTITIAL_ADS) {
        interstitial = int(std::min<int64_t>(int64_t(interstitial) + 1, INT32_MAX));
        PrefsUtils::SetInt(Consts::PREFS_INTERSTITIAL_CLICK_TIME_COUNT_TODAY, interstitial);
        // Stored with the count, so that the day check above keeps the count for the rest of
        // today.
        PrefsUtils::SetString(Consts::PREFS_LAST_CLICKED_ADS_DATE, now.DateText());
        // The test holds at the limit and past it: with a limit of 3, the third click logs the
        // event and so does a fourth.
        if (interstitial >= PrefsUtils::GetInt(Consts::PREFS_INTERSTITIAL_CLICK_TIME_LIMIT))
            LogMaxClick("max_interstitial_click", interstitial);
        PrefsUtils::Save();
    } else if (m_ScreenType == ScreenType::CLICKED_BANNER_ADS) {
        banner = int(std::min<int64_t>(int64_t(banner) + 1, INT32_MAX));
        PrefsUtils::SetInt(Consts::PREFS_BANNER_CLICK_TIME_COUNT_TODAY, banner);
        PrefsUtils::SetString(Consts::PREFS_LAST_CLICKED_ADS_DATE, now.DateText());
        if (banner >= PrefsUtils::GetInt(Consts::PREFS_BANNER_CLICK_TIME_LIMIT)) {
            HideBannerAtClickLimit();
            LogMaxClick("max_banner_click", banner);
        }
        PrefsUtils::Save();
    }
    Logger::Log("FOCUS: banner clicked: ", banner, " | interstitial clicked: ", interstitial);
    // Cleared once the click is counted, or the next return of focus would count the same click
    // again.
    m_ScreenType = ScreenType::NORMAL;
    if (m_State == GameState::Playing) {
        MoveBackAllBlocks();
        // A piece held when focus went is back in the tray: the hand shows the way again.
        ShowTutorialHint();
    }
}

void GameManager::HideBannerAtClickLimit() {
    // The instance is asked for only after the check that one exists, so hiding the banner does
    // not depend on ads having been set up.
    if (AdmobManager::s_InstanceExists()) AdmobManager::Instance()->HideBanner();
}

}  // namespace Tolm
