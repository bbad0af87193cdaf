/*
 * Moves tuned values from the remote client into the preference store, and from the store into the
 * lists the game reads. FetchData starts a task that polls two atomic flags each frame and a fetch
 * whose completion sets them; the task then calls SaveRemoteData if the fetch succeeded. The
 * readers for the rating rule and the spawn data never ask the client: they read the store and,
 * for the rating rule, the groups and the roadmap, fall back to a built-in resource. Groups have
 * to be read before the roadmap, whose rules are resolved against them.
 */
#include "services/RemoteConfigure.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/Analytics.h"
#include "engine/Engine.h"
#include "engine/Json.h"
#include "engine/Logger.h"
#include "engine/Resources.h"
#include "engine/Services.h"
#include "engine/Time.h"
#include "services/AnalyticsHelper.h"
#include "services/Consts.h"
#include "services/GlobalData.h"
#include "services/PrefsUtils.h"

namespace Tolm {

namespace {

// The stored text parsed, or else the built-in resource, which then replaces the stored text:
// an empty text, one dropped by an app update and one that is not a document of the expected
// kind are all treated as absent. nullopt when neither gives a document.
template <class Parse>
auto ReadStoredOrBuiltIn(const PrefKey<PrefText>& key, const char* resource, Parse parse)
    -> decltype(parse(std::string())) {
    const std::string stored = GlobalData::JUST_UPGRADE_VERSION ? std::string() : PrefsUtils::GetString(key);
    if (!stored.empty()) {
        // A stored text that parses is returned without any write, so the built-in text replaces
        // only what could not be used.
        if (auto parsed = parse(stored)) return parsed;
        Logger::LogError(std::string("Remote: the text stored under ") + key.key +
                         " is not a valid document; using the built-in " + resource);
    }
    const std::optional<std::string> builtIn = Engine::Get().resources().LoadText(resource);
    if (!builtIn) {
        Logger::LogError(std::string("Remote: no built-in text resource ") + resource);
        return std::nullopt;
    }
    // Stored before it is parsed, so even an empty or invalid resource replaces the old text. The
    // next call then finds nothing usable in the store and comes back to the resource.
    PrefsUtils::SetString(key, *builtIn);
    PrefsUtils::Save();
    if (builtIn->empty()) return std::nullopt;
    auto parsed = parse(*builtIn);
    if (!parsed)
        Logger::LogError(std::string("Remote: the built-in ") + resource + " is not a valid document");
    return parsed;
}

using ReadAs = RemoteParameter::ReadAs;
using Store = RemoteParameter::Store;

// In the order they are read and written; the keys are the ones their readers use.
constexpr RemoteParameter REMOTE_ROWS[] = {
    {"show_tutorial", ReadAs::Number, "pr_show_tutorial", Consts::PREFS_CAN_SHOW_TUTORIAL.key, Store::Flag},
    {"show_score_animation", ReadAs::Number, "pr_show_score_animation",
     Consts::PREFS_SHOW_SCORE_ANIMATION.key, Store::Flag},
    {"interstitial_at_open", ReadAs::Number, "pr_interstitial_at_open",
     Consts::PREFS_CAN_SHOW_FIRST_OPEN_ADS.key, Store::Flag},
    {"interstitial_lfocus", ReadAs::Number, "pr_interstitial_lfocus",
     Consts::PREFS_CAN_SHOW_LOST_FOCUS_ADS.key, Store::Flag},
    {"banner_format", ReadAs::Number, "pr_banner_format", Consts::PREFS_BANNER_ADS_TYPE.key, Store::Integer},
    {"banner_position", ReadAs::Number, "pr_banner_position", Consts::PREFS_BANNER_ADS_POSITION.key,
     Store::Integer},
    {"loading_time", ReadAs::Number, "pr_loading_time", Consts::PREFS_LOADING_TIME.key, Store::Integer},
    {"num_lose_interstitial", ReadAs::Number, "pr_num_lose_interstitial",
     Consts::PREFS_LOSED_COUNT_FOR_SHOWING_ADS.key, Store::Integer},
    {"fit_with_suggestion", ReadAs::Number, nullptr, Consts::PREFS_FIT_WITH_SUGGESTION.key, Store::Flag},
    {"num_col_break_sugges", ReadAs::Number, "pr_num_col_break_sugges",
     Consts::PREFS_BREAKING_LINES_CONDITION_SUGGESTION.key, Store::Integer},
    {"block_for_fit_string", ReadAs::String, nullptr, Consts::PREFS_BLOCK_FOR_FIT_STRING.key, Store::Text},
    {"block_groups", ReadAs::String, nullptr, Consts::PREFS_SPAWN_BLOCK_GROUPS.key, Store::Text},
    {"spawn_roadmap", ReadAs::String, nullptr, Consts::PREFS_SPAWN_ROADMAP.key, Store::Text},
    {"popup_rating", ReadAs::String, nullptr, Consts::PREFS_RATING_RULE_DATA.key, Store::Text},
    {"notification", ReadAs::String, nullptr, Consts::PREFS_NOTIFICATION_CONTENTS.key, Store::Text},
    {"banner_request_failed_limit", ReadAs::Int64, nullptr,
     Consts::PREFS_BANNER_REQUEST_FAILED_TIME_LIMIT.key, Store::Integer},
    {"banner_click_time_limit", ReadAs::Int64, nullptr, Consts::PREFS_BANNER_CLICK_TIME_LIMIT.key,
     Store::Integer},
    {"interstitial_click_time_limit", ReadAs::Int64, nullptr, Consts::PREFS_INTERSTITIAL_CLICK_TIME_LIMIT.key,
     Store::Integer},
    {"show_banner", ReadAs::Int64, nullptr, Consts::PREFS_CAN_SHOW_BANNER.key, Store::Flag},
    {"show_interstitial", ReadAs::Int64, nullptr, Consts::PREFS_CAN_SHOW_INTERSTITIAL.key, Store::Flag},
    {"cross_promotion", ReadAs::String, nullptr, Consts::PREFS_CROSS_PROMOTION_CONFIGS.key, Store::Text},
};

// Toward zero; a value beyond the 32-bit range is held at its end (and NaN is 0) instead of the
// undefined conversion, so a mistyped console value cannot wrap into its opposite.
int32_t TruncateToInt32(double value) {
    // Has to come before the clamp: every comparison with NaN is false, so std::clamp would hand
    // NaN on to the cast.
    if (std::isnan(value)) return 0;
    constexpr double LOW = std::numeric_limits<int32_t>::min();
    constexpr double HIGH = std::numeric_limits<int32_t>::max();
    // Both bounds are exact as doubles, so the clamped value always fits: -2.7 gives -2 and
    // 3000000000 gives 2147483647.
    return static_cast<int32_t>(std::clamp(std::trunc(value), LOW, HIGH));
}

// Keeps the low 32 bits and drops the rest, where TruncateToInt32 holds at the end of the range:
// 4294967297 (2^32 + 1) becomes 1 here.
int32_t LowBits(int64_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

}  // namespace

void RemoteConfigure::FetchData() {
    Logger::Log("Remote is fetching data...");
    // Cleared before the task starts; otherwise, on a repeated fetch, the task would find the flag
    // still set by the previous one and save without waiting.
    m_Flags->hasFetched.store(false, std::memory_order_release);
    StartTask(DoWaitForFetchingRemote());
    RemoteConfigClient* client = engine().services().remoteConfig;
    if (!client) {
        Logger::LogError("Remote: no remote configuration client");
        // Completes the fetch by hand, so the waiting task ends on its next check instead of
        // polling until the time limit.
        Complete(*m_Flags, FetchOutcome::Faulted);
        return;
    }
    client->FetchAsync(0, [flags = m_Flags](FetchOutcome outcome) { Complete(*flags, outcome); });
}

// Checks once per frame. The limit counts from the start of the app and not from the fetch, so a
// fetch begun at 45 s is waited for 15 s at most.
Task RemoteConfigure::DoWaitForFetchingRemote() {
    const FetchFlags* flags = m_Flags.get();  // this task dies with the component that owns the flags
    while (!flags->hasFetched.load(std::memory_order_acquire) &&
           Time::realtimeSinceStartup() < FETCH_WAIT_LIMIT_SECONDS)
        co_await NextFrame();
    Logger::Log("Should be save remote data!");
    // hasFetched is tested again because the loop also ends on the time limit. Its acquire load
    // pairs with the release store in Complete, so fetchedSuccessful is read only once this
    // fetch's result is visible.
    if (flags->hasFetched.load(std::memory_order_acquire) &&
        flags->fetchedSuccessful.load(std::memory_order_acquire))
        SaveRemoteData();
}

// The member form of the completion, on the same path as the callback that FetchData passes to the
// client.
void RemoteConfigure::FetchComplete(FetchOutcome outcome) {
    Complete(*m_Flags, outcome);
}

// The outcome is only logged. Whether the fetch counts as successful is decided by the client's
// own last fetch status, so a Completed outcome with a Pending or Failure status saves nothing.
void RemoteConfigure::Complete(FetchFlags& flags, FetchOutcome outcome) {
    switch (outcome) {
        case FetchOutcome::Canceled:
            Logger::Log("Fetch canceled.");
            break;
        case FetchOutcome::Faulted:
            Logger::Log("Fetch encountered an error.");
            break;
        case FetchOutcome::Completed:
            Logger::Log("Fetch completed successfully!");
            break;
    }
    // A late completion may arrive when the engine is gone, so its existence is checked first. A
    // missing client is given the status Failure, which keeps it out of the Success case below.
    RemoteConfigClient* client = Engine::Exists() ? Engine::Get().services().remoteConfig : nullptr;
    const RemoteFetchInfo info = client ? client->info() : RemoteFetchInfo{LastFetchStatus::Failure};
    switch (info.lastFetchStatus) {
        case LastFetchStatus::Pending:
            Logger::Log("Latest Fetch call still pending.");
            break;
        case LastFetchStatus::Failure:
            if (info.lastFetchFailureReason == FetchFailureReason::Throttled)
                Logger::Log("Fetch throttled until " + info.throttledEndTime);
            else if (info.lastFetchFailureReason == FetchFailureReason::Error)
                Logger::Log("Fetch failed for unknown reason");
            break;
        case LastFetchStatus::Success:
            // Reached only with a client, since a null one was given Failure above, so the pointer
            // needs no test. Activation has to precede the flags: once they are set, the task may
            // start reading values.
            client->ActivateFetched();
            Logger::Log("Remote data loaded and ready (last fetch time " + info.fetchTime + ").");
            break;
    }
    flags.fetchedSuccessful.store(info.lastFetchStatus == LastFetchStatus::Success,
                                  std::memory_order_release);
    // Stored last, because it is the flag the task waits on; set any earlier, the task could read
    // the success flag of the previous fetch.
    flags.hasFetched.store(true, std::memory_order_release);
}

void RemoteConfigure::SaveRemoteData() {
    const PlatformServices& services = engine().services();
    RemoteConfigClient* client = services.remoteConfig;
    if (!client) return;
    // Indexed like REMOTE_ROWS; text rows leave their element at 0.
    int32_t logged[std::size(REMOTE_ROWS)] = {};
    for (size_t i = 0; i < std::size(REMOTE_ROWS); ++i) {
        const RemoteParameter& row = REMOTE_ROWS[i];
        if (row.readAs == ReadAs::String) {
            // An empty text is stored too, and the readers differ on what it means: for the groups
            // and the roadmap it counts as absent, for the fit list it means no shapes.
            PrefsUtils::SetString(row.key, client->GetString(row.parameter));
            continue;
        }
        const int32_t value = row.readAs == ReadAs::Number ? TruncateToInt32(client->GetNumber(row.parameter))
                                                           : LowBits(client->GetInt64(row.parameter));
        logged[i] = value;
        // The property carries the whole number, before a flag is reduced: a value of 2 is
        // reported as "2" but stored as 0.
        if (row.userProperty) AnalyticsHelper::SetUserProperty(row.userProperty, std::to_string(value));
        PrefsUtils::SetInt(row.key, row.store == Store::Flag ? (value == 1 ? 1 : 0) : value);
    }
    Logger::Log("Cross Promotion Configs: " + PrefsUtils::GetString(Consts::PREFS_CROSS_PROMOTION_CONFIGS));
    // The indexes are row positions in REMOTE_ROWS (loading_time is row 6), so adding or moving a
    // row above them means changing them here.
    Logger::Log("Remote | show_tutorial: " + std::to_string(logged[0]) + " | interstitial_at_open: " +
                std::to_string(logged[2]) + " | interstitial_lfocus: " + std::to_string(logged[3]) +
                " | banner_format: " + std::to_string(logged[4]) +
                " | loading_time: " + std::to_string(logged[6]));
    // Set after the last row is written; the release pairs with the acquire in hasFetched(), so
    // whoever sees true also sees the writes made before it. A later FetchData does not clear it.
    m_SavedRemoteData.store(true, std::memory_order_release);
}

std::span<const RemoteParameter> RemoteConfigure::Parameters() {
    return REMOTE_ROWS;
}

void RemoteConfigure::FetchRatingRule() {
    // Reset first, so each early return leaves both thresholds at 0.
    m_RatingRule = {};
    std::string text = PrefsUtils::GetString(Consts::PREFS_RATING_RULE_DATA);
    if (text.empty()) {
        // A missing resource counts as an empty text. That is stored as well, so the next call
        // finds the store empty and tries the resource again.
        text = Engine::Get().resources().LoadText(RATING_RESOURCE).value_or("");
        PrefsUtils::SetString(Consts::PREFS_RATING_RULE_DATA, text);
        PrefsUtils::Save();
    }
    if (text.empty()) return;
    std::string error;
    const auto document = ParseJson(text, {}, &error);
    if (!document || !document->is_object()) {
        // Only an empty stored text leads to the resource. An invalid one stays in the store and
        // gives no thresholds, unlike in ReadStoredOrBuiltIn.
        Logger::LogError("Remote: the rating rule is not a JSON object; no rating thresholds");
        return;
    }
    m_RatingRule.openGameCount = GetInt(*document, "open_game", 0);
    m_RatingRule.gameOverCount = GetInt(*document, "game_over", 0);
}

void RemoteConfigure::FetchBlockSpawningData() {
    FetchCanFitBlockIdArray();
    // Before FetchSpawnRules, which resolves slots against these groups and reads nothing when
    // there are none.
    FetchBlockGroups();
    FetchSpawnRules();
}

void RemoteConfigure::FetchCanFitBlockIdArray() {
    canFitBlockIdArray.clear();
    // An empty stored text is a choice (no shape may be used for fitting), unlike an absent key.
    std::string text = PrefsUtils::GetString(Consts::PREFS_BLOCK_FOR_FIT_STRING);
    if (text.empty()) return;
    // Counted before parsing, so an oversized text is never split. The default then replaces it in
    // the store, and the next call reads the default.
    if (CountListParts(text) > MAX_SPAWN_TEXT_PARTS) {
        Logger::LogError(std::string("Remote: the text stored under ") +
                         Consts::PREFS_BLOCK_FOR_FIT_STRING.key + " has more than " +
                         std::to_string(MAX_SPAWN_TEXT_PARTS) + " parts; using the default");
        text = Consts::PREFS_BLOCK_FOR_FIT_STRING.def;
        PrefsUtils::SetString(Consts::PREFS_BLOCK_FOR_FIT_STRING, text);
        PrefsUtils::Save();
    }
    // Parts that are not numbers are dropped, so "1,x,3" gives 1 and 3.
    canFitBlockIdArray = ParseIdList(text);
}

void RemoteConfigure::FetchBlockGroups() {
    // Cleared first: when neither text can be used the list stays empty, and FetchSpawnRules then
    // produces no rules.
    m_BlockGroups.clear();
    auto groups = ReadStoredOrBuiltIn(Consts::PREFS_SPAWN_BLOCK_GROUPS, BLOCK_GROUP_RESOURCE,
                                      [](const std::string& text) { return ParseBlockGroups(text); });
    if (groups) m_BlockGroups = std::move(*groups);
}

void RemoteConfigure::FetchSpawnRules() {
    spawnRules.clear();
    // Without groups every slot would resolve to no shapes. spawnRuleId keeps its earlier value on
    // this return and the next.
    if (m_BlockGroups.empty()) return;
    // Parsing includes resolving, so a stored roadmap that exceeds a cap with the present groups
    // is refused as well. The built-in roadmap is then resolved against those same groups,
    // wherever they came from.
    auto roadmap = ReadStoredOrBuiltIn(
        Consts::PREFS_SPAWN_ROADMAP, ROADMAP_RESOURCE,
        [this](const std::string& text) { return ParseSpawnRoadmap(text, m_BlockGroups); });
    if (!roadmap) return;
    spawnRuleId = roadmap->id;
    spawnRules = std::move(roadmap->rules);
}

// The pointer leads into m_BlockGroups, so it is valid only until the next FetchBlockGroups;
// nullptr when no group has the id.
const BlockGroup* RemoteConfigure::GetBlockGroupById(int id) const {
    return FindBlockGroupById(m_BlockGroups, id);
}

void RemoteConfigure::ReleaseReferences() {
    Singleton<RemoteConfigure>::ReleaseReferences();
    // A callback still pending holds its own share of m_Flags, so a late completion has flags to
    // write to after this.
    ReleaseFields(spawnRules, spawnRuleId, canFitBlockIdArray, m_BlockGroups, m_Flags, m_SavedRemoteData,
                  m_RatingRule);
}

}  // namespace Tolm
