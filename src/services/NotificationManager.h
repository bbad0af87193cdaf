// The app's local reminder notifications: the contents come from the remote configuration (or
// the built-in text on first use) and are scheduled on one channel, replacing earlier ones.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Singleton.h"
#include "engine/Time.h"

namespace Tolm {

class NotificationScheduler;

// A span of time as "[-][d.]hh:mm[:ss[.fffffff]]" or a whole number of days.
struct TimeSpan {
    int32_t days = 0;
    int32_t hours = 0;
    int32_t minutes = 0;
    int32_t seconds = 0;

    // nullopt, with the reason in `error`, when the text is not such a span or the span is
    // negative (a time of day cannot be).
    static std::optional<TimeSpan> Parse(std::string_view text, std::string& error);
};

struct NotificationContent {
    int32_t id = 0;
    int32_t day = 0;
    TimeSpan time;
    std::string iconId;
    std::string title;
    std::string message;
};

class NotificationManager final : public Singleton<NotificationManager> {
public:
    static constexpr bool CREATED_ON_DEMAND = true;
    static constexpr const char* CHANNEL_ID = "orvex_quarn_notification_channel_0";
    static constexpr const char* GROUP_KEY = "orvex.quarn.group.key";
    static constexpr const char* LARGE_ICON_ID = "large_icon_id";
    static constexpr const char* CONTENTS_RESOURCE = "notification_configures";
    static constexpr const char* DEFAULT_TIME = "11:00:00";
    // Beyond this many days from today an entry cannot be a reminder; it is skipped.
    static constexpr int32_t MAX_DAYS_AHEAD = 36500;

    // Loads the contents and schedules them; each run replaces what an earlier run scheduled.
    void SetupNotifications();
    // Reads the stored contents (the built-in text when none is stored) into the list, which
    // starts empty, so the list always holds one entry per configured notification.
    void FetchRemoteNotificationContents();
    void SendNotification(const std::string& title, const std::string& body,
                          const LocalDateTime& deliveryTime, std::optional<int> badgeNumber, bool reschedule,
                          const std::string& channelId, const std::string& smallIcon,
                          const std::string& largeIcon);

    const std::vector<NotificationContent>& contents() const { return m_Contents; }
    // The entry's fire time: `day` days after `now`, at the hours, minutes and seconds of `time`.
    static LocalDateTime FireTime(const LocalDateTime& now, const NotificationContent& content);

protected:
    void ReleaseReferences() override;

private:
    NotificationScheduler* Scheduler() const;

    std::vector<NotificationContent> m_Contents;
};

}  // namespace Tolm
