/*
 * Builds the desktop implementations of the platform services and publishes them to the engine as
 * raw pointers in one PlatformServices. The constructor creates each client from the options, then
 * fills the pointer table, and last routes the logger's custom keys to the crash reporter; the
 * destructor cuts that route again. The clients that complete later share the main-thread queue
 * inside m_Services and one frame count.
 */
#include "platform/standins/StandIns.h"

#include "engine/Logger.h"
#include "engine/Numbers.h"
#include "platform/digest/Md5Digest.h"
#include "platform/images/StbImageDecoder.h"
#include "platform/net/HttpUrl.h"

namespace Tolm {

namespace {

class DesktopSystem final : public SystemBridge {
public:
    DesktopSystem(bool playServices, int versionCode, std::string applicationIdentifier)
        : m_PlayServices(playServices),
          m_VersionCode(versionCode),
          m_ApplicationIdentifier(std::move(applicationIdentifier)) {}
    bool IsPlayServicesAvailable(int& resultCode) override {
        // 1 is the "service missing" code of the phone's availability check.
        resultCode = m_PlayServices ? 0 : 1;
        return m_PlayServices;
    }
    int versionCode() const override { return m_VersionCode; }
    std::string applicationIdentifier() const override { return m_ApplicationIdentifier; }
    // Callers that ask first therefore go on to try, and a missing network shows up as a failed
    // transfer.
    bool internetReachable() const override { return true; }

private:
    bool m_PlayServices;
    int m_VersionCode;
    std::string m_ApplicationIdentifier;
};

}  // namespace

// Gives each of three parts two decimal digits: "1.2.3" runs 1, 102, 10203. Missing parts count as
// 0, so "1.2" gives 10200, and a fourth part is ignored. A part that does not parse within 0 to 99
// makes the whole result 0.
int VersionCodeOf(std::string_view version) {
    int code = 0;
    for (int i = 0; i < 3; ++i) {
        const size_t dot = version.find('.');
        int part = 0;
        if (!version.empty()) {
            const std::optional<int> parsed = ParseInteger<int>(version.substr(0, dot), 0, 99);
            if (!parsed) return 0;
            part = *parsed;
        }
        code = code * 100 + part;
        version.remove_prefix(dot == std::string_view::npos ? version.size() : dot + 1);
    }
    return code;
}

StandInServices::StandInServices(StandInOptions options) : m_Options(std::move(options)) {
    // A count of 0 or less becomes 1, so no completion is asked for in the frame of its request.
    const int frames = std::max(m_Options.completionFrames, 1);
    m_Ads =
        std::make_unique<StandInAds>(m_Options.ads, m_Services.mainThread, frames, m_Options.adFillFrames);
    m_Analytics = std::make_unique<RecordingAnalytics>(m_Options.dataDir, m_Services.mainThread, frames);
    // Must exist before the remote config client, which is given its raw pointer.
    m_Http = MakeHttpClient();
    m_RemoteConfig = std::make_unique<StandInRemoteConfig>(
        m_Options.remoteConfigUrl, m_Services.mainThread, frames,
        RemoteConfigTransport{m_Http.get(), m_Options.remoteConfigLimits, m_Options.waitForTransfers});
    m_CrashReporter = std::make_unique<RecordingCrashReporter>(m_Options.dataDir);
    m_Notifications = std::make_unique<RecordingNotifications>(m_Options.dataDir);
    m_Links = std::make_unique<GatedLinkOpener>(m_Options.openLink);
    const int versionCode = m_Options.versionCode > 0 ? m_Options.versionCode : VersionCodeOf(TOLM_VERSION);
    m_System = std::make_unique<DesktopSystem>(m_Options.playServicesAvailable, versionCode,
                                               m_Options.applicationIdentifier);
    m_Digest = MakeMd5Digest();
    m_Images = std::make_unique<StbImageDecoder>();

    m_Services.ads = m_Ads.get();
    m_Services.analytics = m_Analytics.get();
    m_Services.remoteConfig = m_RemoteConfig.get();
    m_Services.crashReporter = m_CrashReporter.get();
    m_Services.notifications = m_Notifications.get();
    m_Services.system = m_System.get();
    m_Services.links = m_Links.get();
    m_Services.http = m_Http.get();
    m_Services.digest = m_Digest.get();
    m_Services.images = m_Images.get();

    // The sink holds a raw pointer to the reporter, so it must be removed before the reporter is
    // destroyed.
    Logger::SetCustomKeySink(
        [reporter = m_CrashReporter.get()](const std::string& key, const std::string& value) {
            reporter->SetCustomKey(key, value);
        });
}

StandInServices::~StandInServices() {
    // The destructor's body runs before the members are destroyed, so the logger lets go of the
    // reporter while it still exists.
    Logger::SetCustomKeySink({});
}

}  // namespace Tolm
