/*
 * Passes events and user properties to the platform's analytics client, or keeps them in two
 * static queues while the ready flag is unset or no client exists. HandleFirebaseReady sets the
 * flag and empties both queues, properties first, if a client is there. Otherwise the next direct
 * call that finds one does it: LogEvent drains the events and SetUserProperty drains the
 * properties, neither touching the other queue. The queues and the flag are plain statics without
 * a lock.
 */
#include "services/AnalyticsHelper.h"

#include "engine/Engine.h"
#include "engine/Logger.h"
#include "engine/Services.h"

namespace Tolm {

bool AnalyticsHelper::firebaseReadyToUse = false;
std::vector<FirebaseCustomEventData> AnalyticsHelper::m_FireBaseCustomEventQueue;
std::vector<FirebaseCustomUserPropertyData> AnalyticsHelper::m_FireBaseCustomUserPropertyQueue;

namespace {

// The platform's client, or none when the platform runs without analytics.
AnalyticsClient* Client() {
    // Engine::Get() is reached only when an engine exists, so analytics calls made without one get
    // null and are queued.
    return Engine::Exists() ? Engine::Get().services().analytics : nullptr;
}

// A present but empty parameter list still takes the two-argument call; only an absent one logs by
// name alone.
void Send(AnalyticsClient& client, const FirebaseCustomEventData& event) {
    if (event.parameters)
        client.LogEvent(event.eventName, *event.parameters);
    else
        client.LogEvent(event.eventName);
}

}  // namespace

void AnalyticsHelper::LogEvent(const std::string& eventName,
                               std::optional<std::vector<AnalyticsParameter>> parameters) {
    FirebaseCustomEventData event{eventName, std::move(parameters)};
    AnalyticsClient* client = Client();
    if (!firebaseReadyToUse || !client) {
        m_FireBaseCustomEventQueue.push_back(std::move(event));
        return;
    }
    // The new event goes out ahead of the backlog: with A and B queued, logging C sends C, A, B.
    Send(*client, event);
    Logger::Log("Instantly Firebase Log: ", eventName);
    if (m_FireBaseCustomEventQueue.empty()) return;
    Logger::Log("Log queued events! Count: ", m_FireBaseCustomEventQueue.size());
    LogQueuedEvents(*client);
}

void AnalyticsHelper::FirebaseLogQueuedEvents() {
    Logger::Log("Log queued events! Count: ", m_FireBaseCustomEventQueue.size());
    AnalyticsClient* client = Client();
    if (!firebaseReadyToUse || !client || m_FireBaseCustomEventQueue.empty()) return;
    LogQueuedEvents(*client);
}

void AnalyticsHelper::LogQueuedEvents(AnalyticsClient& client) {
    // Taken out first: a client that logs back into the helper must not see a half-sent queue.
    std::vector<FirebaseCustomEventData> queued;
    queued.swap(m_FireBaseCustomEventQueue);
    for (const FirebaseCustomEventData& event : queued) {
        Send(client, event);
        Logger::Log("Queued Firebase Log: ", event.eventName);
    }
}

void AnalyticsHelper::SetUserProperty(const std::string& key, const std::string& value) {
    AnalyticsClient* client = Client();
    if (!firebaseReadyToUse || !client) {
        m_FireBaseCustomUserPropertyQueue.push_back({key, value});
        return;
    }
    // The queued values are older than this one, so they go first and this one is what stays.
    SetQueuedUserProperties(*client);
    client->SetUserProperty(key, value);
}

void AnalyticsHelper::SetQueuedUserProperties(AnalyticsClient& client) {
    if (m_FireBaseCustomUserPropertyQueue.empty()) return;
    Logger::Log("Set queued properties! Count: ", m_FireBaseCustomUserPropertyQueue.size());
    std::vector<FirebaseCustomUserPropertyData> queued;
    // After the swap the member queue is empty, so a client that calls SetUserProperty from inside
    // the loop does not send these entries again.
    queued.swap(m_FireBaseCustomUserPropertyQueue);
    for (const FirebaseCustomUserPropertyData& property : queued)
        client.SetUserProperty(property.key, property.value);
}

void AnalyticsHelper::HandleFirebaseReady() {
    // Must come before FirebaseLogQueuedEvents, which returns without sending while the flag is
    // false.
    firebaseReadyToUse = true;
    AnalyticsClient* client = Client();
    // The flag stays set and both queues stay filled, so a later call that finds a client still
    // delivers them.
    if (!client) return;
    SetQueuedUserProperties(*client);
    if (!m_FireBaseCustomEventQueue.empty()) FirebaseLogQueuedEvents();
}

void AnalyticsHelper::ResetForNewProcess() {
    firebaseReadyToUse = false;
    m_FireBaseCustomEventQueue.clear();
    m_FireBaseCustomUserPropertyQueue.clear();
}

}  // namespace Tolm
