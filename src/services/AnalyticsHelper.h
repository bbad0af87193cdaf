// Analytics from the first frame: calls made before the analytics client may be used are kept
// in memory, in call order, and handed to it by the first call made once it is ready.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/Analytics.h"

namespace Tolm {

struct FirebaseCustomEventData {
    std::string eventName;
    std::optional<std::vector<AnalyticsParameter>> parameters;  // none: logged by name alone
};

struct FirebaseCustomUserPropertyData {
    std::string key;
    std::string value;
};

class AnalyticsHelper {
public:
    // Set once the platform's dependency check reported the client available; never cleared.
    static bool firebaseReadyToUse;

    static void LogEvent(const std::string& eventName,
                         std::optional<std::vector<AnalyticsParameter>> parameters = std::nullopt);
    static void SetUserProperty(const std::string& key, const std::string& value);
    static void FirebaseLogQueuedEvents();
    // The client became usable: sets the flag and hands it what was queued, properties first,
    // so nothing waits for a later call that may never come.
    static void HandleFirebaseReady();

    static const std::vector<FirebaseCustomEventData>& queuedEvents() { return m_FireBaseCustomEventQueue; }
    static const std::vector<FirebaseCustomUserPropertyData>& queuedUserProperties() {
        return m_FireBaseCustomUserPropertyQueue;
    }
    // Not ready, nothing queued: the state of a new process, for fixtures that run several.
    static void ResetForNewProcess();

private:
    static void LogQueuedEvents(AnalyticsClient& client);
    static void SetQueuedUserProperties(AnalyticsClient& client);

    static std::vector<FirebaseCustomEventData> m_FireBaseCustomEventQueue;
    static std::vector<FirebaseCustomUserPropertyData> m_FireBaseCustomUserPropertyQueue;
};

}  // namespace Tolm
