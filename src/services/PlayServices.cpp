/*
 * Wraps the platform bridge and the analytics client so that callers get a plain answer when
 * either is absent: unavailable, version 0, or no start of analytics at all.
 */
#include "services/PlayServices.h"

#include <exception>
#include <stdexcept>

#include "engine/Analytics.h"
#include "engine/Engine.h"
#include "engine/Logger.h"
#include "engine/Services.h"
#include "engine/SystemBridge.h"
#include "services/AnalyticsHelper.h"

namespace Tolm::PlayServices {

bool IsPlayServicesAvailable(int& resultCode) {
    SystemBridge* system = Engine::Get().services().system;
    try {
        if (!system) throw std::runtime_error("no system bridge");
        int code = 0;
        const bool available = system->IsPlayServicesAvailable(code);
        // Written only after the bridge call has returned, so an exception leaves the caller's
        // value as it was.
        resultCode = code;
        Logger::Log("Is Play Service Available: ", resultCode);
        return available && resultCode == 0;
    } catch (const std::exception& e) {
        Logger::Log("IsPlayServiceAvailable Exception: ", e.what());
        return false;
    }
}

int GetVersionCode() {
    const SystemBridge* system = Engine::Get().services().system;
    return system ? system->versionCode() : 0;
}

void InitFirebase(std::function<void()> onAvailable) {
    AnalyticsClient* analytics = Engine::Get().services().analytics;
    if (!analytics) return;
    analytics->CheckAndFixDependencies([onAvailable = std::move(onAvailable)](DependencyStatus status) {
        if (status != DependencyStatus::Available) return;
        // The helper is told first, so onAvailable runs with analytics already released. With any
        // other status onAvailable never runs.
        AnalyticsHelper::HandleFirebaseReady();
        if (onAvailable) onAvailable();
    });
}

}  // namespace Tolm::PlayServices
