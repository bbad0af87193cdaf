// The desktop stand-ins of every SDK, owned together and handed to the engine as PlatformServices.
#pragma once
#include <memory>
#include <string>

#include "engine/Digest.h"
#include "engine/Http.h"
#include "engine/Images.h"
#include "engine/Services.h"
#include "engine/SystemBridge.h"
#include "platform/standins/LinkGate.h"
#include "platform/standins/Recorders.h"
#include "platform/standins/StandInAds.h"
#include "platform/standins/StandInRemoteConfig.h"

namespace Tolm {

struct StandInOptions {
    std::string dataDir;          // where the record files go; empty writes none (tests)
    std::string remoteConfigUrl;  // file://PATH, a plain path or http(s)://
    HttpLimits remoteConfigLimits = HttpLimits::Config();
    // Headless runs: a fetch's completion frame waits for its transfer, so dumps stay the same.
    bool waitForTransfers = false;
    AdsMode ads = AdsMode::House;
    // Every asynchronous operation (SDK start, fetch, ad load) completes this many frames after
    // it was asked, so a headless run is the same on a fast and on a loaded machine.
    int completionFrames = 3;
    int adFillFrames = 0;  // how many frames an ad load takes; 0: completionFrames
    bool playServicesAvailable = true;
    int versionCode = 0;  // 0: from the build's version
    std::string applicationIdentifier = "org.tolm.game";
    GatedLinkOpener::Opener openLink;  // how an allowed link is opened; unset: only logged
};

// "1.2.3" -> 10203; the store's version code of a build.
int VersionCodeOf(std::string_view version);

class StandInServices {
public:
    explicit StandInServices(StandInOptions options);
    ~StandInServices();
    StandInServices(const StandInServices&) = delete;
    StandInServices& operator=(const StandInServices&) = delete;

    PlatformServices& services() { return m_Services; }
    const StandInOptions& options() const { return m_Options; }
    StandInAds& ads() { return *m_Ads; }
    RecordingAnalytics& analytics() { return *m_Analytics; }
    StandInRemoteConfig& remoteConfig() { return *m_RemoteConfig; }
    RecordingCrashReporter& crashReporter() { return *m_CrashReporter; }
    RecordingNotifications& notifications() { return *m_Notifications; }
    GatedLinkOpener& links() { return *m_Links; }

private:
    StandInOptions m_Options;
    PlatformServices m_Services;  // first: its queue outlives every client that posts to it
    std::unique_ptr<StandInAds> m_Ads;
    std::unique_ptr<HttpClient> m_Http;  // before the clients that download through it
    std::unique_ptr<RecordingAnalytics> m_Analytics;
    std::unique_ptr<StandInRemoteConfig> m_RemoteConfig;
    std::unique_ptr<RecordingCrashReporter> m_CrashReporter;
    std::unique_ptr<RecordingNotifications> m_Notifications;
    std::unique_ptr<GatedLinkOpener> m_Links;
    std::unique_ptr<SystemBridge> m_System;
    std::unique_ptr<Digest> m_Digest;
    std::unique_ptr<ImageDecoder> m_Images;
};

}  // namespace Tolm
