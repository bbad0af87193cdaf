/*
 * Turns a JSON list of entries into local notifications on one channel. SetupNotifications drives
 * it: it reads the list from the preferences, or from the built-in resource when nothing is
 * stored, clears what the scheduler holds, then computes a fire time for each entry and sends it.
 * An entry's day counts from today, and its time text, parsed by TimeSpan::Parse, sets the clock
 * time on that day. A bad time falls back to the default, while an entry too many days away is
 * skipped.
 */
#include "services/NotificationManager.h"

#include "engine/Engine.h"
#include "engine/Json.h"
#include "engine/Logger.h"
#include "engine/Notifications.h"
#include "engine/Numbers.h"
#include "engine/Resources.h"
#include "engine/Services.h"
#include "services/Consts.h"
#include "services/PrefsUtils.h"

namespace Tolm {

namespace {

constexpr std::string_view BLANKS = " \t\r\n";

std::string_view Trim(std::string_view text) {
    const size_t first = text.find_first_not_of(BLANKS);
    // Without this return, blank text would go on to do arithmetic with npos.
    if (first == std::string_view::npos) return {};
    // For "  9:30 " the first kept index is 2 and the last is 5, so the length is 5 - 2 + 1 = 4.
    return text.substr(first, text.find_last_not_of(BLANKS) - first + 1);
}

// One to `maxDigits` decimal digits within [0, max].
std::optional<int32_t> SpanField(std::string_view digits, size_t maxDigits, int32_t max) {
    // Empty fields fail here, which is how "12:" or ":30" is refused later on.
    if (digits.empty() || digits.size() > maxDigits) return std::nullopt;
    // Checked by hand so that signs and inner blanks are refused too: "+5" or "1 2" is no field.
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    return ParseInteger<int32_t>(digits, 0, max);
}

NotificationChannel Channel() {
    NotificationChannel channel;
    channel.id = NotificationManager::CHANNEL_ID;
    channel.name = "Orvex Quarn Channel";
    channel.description = "Generic notifications";
    channel.importance = 4;
    channel.canBypassDnd = false;
    channel.canShowBadge = true;
    channel.enableLights = true;
    channel.enableVibration = true;
    channel.lockScreenVisibility = 0;
    return channel;
}

}  // namespace

// Accepts "days", "[days.]hours:minutes" and "[days.]hours:minutes:seconds[.fraction]", with
// blanks around the text ignored. For example "1.02:03:04.5" gives 1 day, 2 hours, 3 minutes and 4
// seconds. On failure it returns nothing and fills `error`; on success `error` is left untouched.
std::optional<TimeSpan> TimeSpan::Parse(std::string_view text, std::string& error) {
    text = Trim(text);
    if (!text.empty() && text.front() == '-') {
        error = "a negative time span is not a time of day";
        return std::nullopt;
    }
    TimeSpan span;
    // The first colon decides the form: "7" is seven days, while "7:00" is seven o'clock. Empty
    // text has no colon either and fails as a day count.
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        // A bare number is a count of days.
        const std::optional<int32_t> days = SpanField(text, 8, 10675199);
        if (!days) {
            error = "String was not recognized as a valid TimeSpan.";
            return std::nullopt;
        }
        span.days = *days;
        return span;
    }
    std::string_view clock = text;
    // Only the part before the first colon is searched, so the dot in "10:20:30.5" is not taken
    // for the day separator.
    if (const size_t dot = text.substr(0, colon).find('.'); dot != std::string_view::npos) {
        const std::optional<int32_t> days = SpanField(text.substr(0, dot), 8, 10675199);
        if (!days) {
            error = "String was not recognized as a valid TimeSpan.";
            return std::nullopt;
        }
        span.days = *days;
        clock = text.substr(dot + 1);
    }
    std::string_view parts[3];
    int count = 0;
    for (size_t start = 0;;) {
        const size_t next = clock.find(':', start);
        // Tested before storing, so a fourth part, as in "1:2:3:4", is refused instead of being
        // written past the end of `parts`.
        if (count == 3) {
            error = "String was not recognized as a valid TimeSpan.";
            return std::nullopt;
        }
        parts[count++] = clock.substr(start, next == std::string_view::npos ? next : next - start);
        if (next == std::string_view::npos) break;
        start = next + 1;
    }
    if (count == 3) {
        // Fractions of a second are allowed and dropped.
        if (const size_t dot = parts[2].find('.'); dot != std::string_view::npos) {
            // The fraction is still validated before it is dropped: "30." and "30.x" are both
            // refused.
            const std::string_view fraction = parts[2].substr(dot + 1);
            if (!SpanField(fraction, 7, 9999999)) {
                error = "String was not recognized as a valid TimeSpan.";
                return std::nullopt;
            }
            parts[2] = parts[2].substr(0, dot);
        }
    }
    // One digit is enough, so "7:5" means 07:05, but "24:00" is refused because hours end at 23.
    const std::optional<int32_t> hours = SpanField(parts[0], 2, 23);
    const std::optional<int32_t> minutes = SpanField(parts[1], 2, 59);
    const std::optional<int32_t> seconds =
        count == 3 ? SpanField(parts[2], 2, 59) : std::optional<int32_t>(0);
    if (!hours || !minutes || !seconds) {
        error =
            "The TimeSpan could not be parsed because at least one of the numeric components is out of "
            "range or contains too many digits.";
        return std::nullopt;
    }
    span.hours = *hours;
    span.minutes = *minutes;
    span.seconds = *seconds;
    return span;
}

// May be null; both callers check for that and then do nothing.
NotificationScheduler* NotificationManager::Scheduler() const {
    return engine().services().notifications;
}

void NotificationManager::FetchRemoteNotificationContents() {
    // Every run reads the whole list again: appending to what an earlier run read would
    // schedule each entry once more per run.
    m_Contents.clear();
    std::string json = PrefsUtils::GetString(Consts::PREFS_NOTIFICATION_CONTENTS);
    if (json.empty()) {
        // The built-in text is stored as well, so later runs read the preference and no longer
        // look at the resource unless the preference is empty again.
        json = engine().resources().LoadText(CONTENTS_RESOURCE).value_or("");
        PrefsUtils::SetString(Consts::PREFS_NOTIFICATION_CONTENTS, json);
        PrefsUtils::Save();
    }
    if (json.empty()) return;
    std::string parseError;
    const std::optional<nlohmann::ordered_json> document = ParseJson(json, {}, &parseError);
    if (!document) {
        Logger::LogError("Notifications: the stored contents are not JSON (" + parseError +
                         "); none scheduled");
        return;
    }
    for (const nlohmann::ordered_json& entry : GetArray(*document, "notification")) {
        NotificationContent content;
        content.id = GetInt(entry, "id", 0);
        content.title = GetString(entry, "title", "");
        content.message = GetString(entry, "text", "");
        content.iconId = GetString(entry, "small_icon", "");
        content.day = GetInt(entry, "day", 0);
        std::string error;
        std::optional<TimeSpan> time = TimeSpan::Parse(GetString(entry, "time", ""), error);
        // A missing time arrives as empty text and fails like a malformed one; the entry is kept
        // with the default time.
        if (!time) {
            Logger::LogError("Remote parse time error: " + error);
            Logger::LogError("Remote parse time error: ", error, " \nUse default time!");
            // DEFAULT_TIME must stay a text that Parse accepts, because the result is dereferenced
            // below without another check.
            time = TimeSpan::Parse(DEFAULT_TIME, error);
        }
        content.time = *time;
        m_Contents.push_back(std::move(content));
    }
}

// Moves `now` on by whole days, then overwrites the clock fields. With now at 5 March 18:00, day 2
// and time 09:30:00, the result is 7 March 09:30:00. The day part of the parsed time is not used,
// and day 0 can give a moment that has already passed today.
LocalDateTime NotificationManager::FireTime(const LocalDateTime& now, const NotificationContent& content) {
    // Multiplied as double because in 32-bit int the product would overflow beyond 24855 days.
    LocalDateTime fire = now.AddSeconds(double(content.day) * 86400);
    fire.hour = content.time.hours;
    fire.minute = content.time.minutes;
    fire.second = content.time.seconds;
    return fire;
}

void NotificationManager::SetupNotifications() {
    FetchRemoteNotificationContents();
    Logger::Log("Setup Notifications! Count: " + std::to_string(m_Contents.size()));
    // Returns before the cancel calls, so an empty or unreadable list leaves earlier scheduled
    // notifications in place.
    if (m_Contents.empty()) return;
    NotificationScheduler* scheduler = Scheduler();
    if (!scheduler) return;
    scheduler->RegisterChannel(Channel());
    scheduler->CancelAllDisplayed();
    // Clears what an earlier run scheduled; otherwise each run would add the same entries again.
    scheduler->CancelAllScheduled();
    // Read once, so that all entries count their days from the same moment even if midnight passes
    // during the loop.
    const LocalDateTime now = Time::Now();
    for (const NotificationContent& content : m_Contents) {
        if (content.day < -MAX_DAYS_AHEAD || content.day > MAX_DAYS_AHEAD) {
            Logger::LogError("Notifications: entry " + std::to_string(content.id) + " is " +
                             std::to_string(content.day) + " days away; not scheduled");
            continue;
        }
        SendNotification(content.title, content.message, FireTime(now, content), 0, false, CHANNEL_ID,
                         content.iconId, LARGE_ICON_ID);
    }
}

// The unnamed parameters are accepted but have no effect on what is sent.
void NotificationManager::SendNotification(const std::string& title, const std::string& body,
                                           const LocalDateTime& deliveryTime, std::optional<int>, bool,
                                           const std::string&, const std::string& smallIcon,
                                           const std::string& largeIcon) {
    NotificationScheduler* scheduler = Scheduler();
    if (!scheduler) return;
    LocalNotification notification;
    notification.title = title;
    notification.text = body;
    notification.smallIcon = smallIcon;
    notification.largeIcon = largeIcon;
    notification.fireTime = deliveryTime;
    notification.color = {33, 111, 218, 255};
    notification.group = GROUP_KEY;
    notification.groupSummary = true;
    notification.groupAlertBehaviour = 1;
    // Whatever channel the caller names, every notification goes to the one channel.
    scheduler->Send(notification, CHANNEL_ID);
}

void NotificationManager::ReleaseReferences() {
    Singleton<NotificationManager>::ReleaseReferences();
    // The entries can go because the next FetchRemoteNotificationContents rebuilds the list from
    // the start.
    ReleaseFields(m_Contents);
}

}  // namespace Tolm
