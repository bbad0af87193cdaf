// What the game asks of the phone's SDKs and the system, one header per service (engine/Ads.h,
// engine/Analytics.h, engine/RemoteConfig.h, engine/Notifications.h, engine/SystemBridge.h,
// engine/Links.h, engine/Http.h, engine/Digest.h, engine/Images.h). The platform fills
// PlatformServices; on the desktop the stand-ins of src/platform/standins do.
#pragma once
#include "engine/MainThreadQueue.h"

namespace Tolm {

class AdsClient;
class AnalyticsClient;
class CrashReporter;
class Digest;
class HttpClient;
class ImageDecoder;
class LinkOpener;
class NotificationScheduler;
class RemoteConfigClient;
class SystemBridge;

// Every pointer is set by the platform for as long as the engine runs.
struct PlatformServices {
    MainThreadQueue mainThread;
    AdsClient* ads = nullptr;
    AnalyticsClient* analytics = nullptr;
    RemoteConfigClient* remoteConfig = nullptr;
    CrashReporter* crashReporter = nullptr;
    NotificationScheduler* notifications = nullptr;
    SystemBridge* system = nullptr;
    LinkOpener* links = nullptr;
    HttpClient* http = nullptr;
    Digest* digest = nullptr;
    ImageDecoder* images = nullptr;

    // The platform's loop calls this once per frame, before Engine::Frame.
    void Pump() { mainThread.Pump(); }
};

}  // namespace Tolm
