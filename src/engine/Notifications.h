// The system's local notifications: a channel, and notifications scheduled on it.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "engine/Time.h"

namespace Tolm {

struct NotificationChannel {
    std::string id;
    std::string name;
    std::string description;
    int importance = 4;  // high
    bool canBypassDnd = false;
    bool canShowBadge = true;
    bool enableLights = true;
    bool enableVibration = true;
    int lockScreenVisibility = 0;  // private
};

struct LocalNotification {
    std::string title;
    std::string text;
    std::string smallIcon;
    std::string largeIcon;
    LocalDateTime fireTime;
    std::array<uint8_t, 4> color{0, 0, 0, 0};  // r, g, b, a
    std::string group;
    bool groupSummary = false;
    int groupAlertBehaviour = 0;  // 1: summary
};

class NotificationScheduler {
public:
    virtual ~NotificationScheduler() = default;
    virtual void RegisterChannel(const NotificationChannel& channel) = 0;
    virtual void CancelAllDisplayed() = 0;
    virtual void CancelAllScheduled() = 0;
    // Returns the scheduler's id of the notification.
    virtual int Send(const LocalNotification& notification, const std::string& channelId) = 0;
};

}  // namespace Tolm
