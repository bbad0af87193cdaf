/*
 * Loads and shows a banner and an interstitial through the platform's AdsClient, subject to
 * switches and click limits read from preferences. Configure starts the SDK; its completion
 * reaches the main thread through the queue, sets m_IsInitialized and requests the first
 * interstitial, while banner tasks wait for that flag. Ad events update the loaded flags, which
 * coroutines poll between waits. Each interstitial request has a number, so its load task and its
 * time-out task can both try to finish it and only the first one reports.
 */
#include "services/AdmobManager.h"

#include <exception>

#include "engine/Engine.h"
#include "engine/Logger.h"
#include "engine/Services.h"
#include "engine/SystemBridge.h"
#include "engine/Time.h"
#include "services/Consts.h"
#include "services/PrefsUtils.h"

namespace Tolm {

namespace {

// Compares calendar days in local time, not a span of 24 hours: a click at 23:59 is no longer
// today at 00:01. Text that does not parse counts as another day, which makes Configure reset the
// counts.
bool IsToday(const std::string& stored) {
    LocalDateTime date;
    if (!LocalDateTime::Parse(stored, date)) return false;
    const LocalDateTime now = Time::Now();
    return date.year == now.year && date.month == now.month && date.day == now.day;
}

}  // namespace

void AdmobManager::Configure() {
    Logger::Log("Initializing Admob!");
    pBannerPosition = PrefsUtils::GetInt(Consts::PREFS_BANNER_ADS_POSITION) == Consts::BANNER_POSITION_TOP
                          ? BannerPosition::TOP
                          : BannerPosition::BOTTOM;
    PlatformServices& services = engine().services();
    if (services.ads) {
        // The completion may come from the SDK's thread and after this component is gone.
        services.ads->Initialize([this, alive = m_Alive, &services](const AdapterStatusMap& status) {
            // The flag is tested inside the posted task, on the main thread, because
            // ReleaseReferences may run between the post and its turn.
            services.mainThread.Post([this, alive, status] {
                if (*alive) HandleInitCompleteAction(status);
            });
        });
    } else {
        Logger::LogError("Admob: no ad SDK on this platform; no ad will load");
    }

    // The first start on a new day clears both click counts and stores the date, so another start
    // on the same day keeps what was counted.
    if (!IsToday(PrefsUtils::GetString(Consts::PREFS_LAST_CLICKED_ADS_DATE))) {
        PrefsUtils::SetInt(Consts::PREFS_BANNER_CLICK_TIME_COUNT_TODAY, 0);
        PrefsUtils::SetInt(Consts::PREFS_INTERSTITIAL_CLICK_TIME_COUNT_TODAY, 0);
        PrefsUtils::SetString(Consts::PREFS_LAST_CLICKED_ADS_DATE, Time::Now().DateText());
        PrefsUtils::Save();
    }
}

void AdmobManager::HandleInitCompleteAction(const AdapterStatusMap& status) {
    for (const auto& [name, state] : status) {
        if (state == AdapterState::NotReady)
            Logger::Log("Adapter: " + name + " not ready.");
        else
            Logger::Log("Adapter: " + name + " is initialized.");
    }
    // Set even when some adapters are not ready; the banner tasks waiting for it go on at their
    // next frame.
    m_IsInitialized = true;
    // A time-out that is not above 0 starts no DoCheckTimeOut, so this request ends only when its
    // load task does.
    RequestInterstitial(-1);
}

void AdmobManager::RequestBannerWithDelay(float delay) {
    // The lambda captures nothing on purpose: a coroutine copies its parameters into its own
    // frame, but captures would stay in the temporary lambda, which is gone by the time the task
    // resumes.
    StartTask([](AdmobManager& self, float seconds) -> Task {
        if (seconds > 0) co_await WaitSeconds(seconds);
        self.RequestBanner();
    }(*this, delay));
}

void AdmobManager::RequestBanner() {
    if (PrefsUtils::GetBool(Consts::PREFS_CAN_SHOW_BANNER) && !BannerGotLimitByClicking())
        StartTask(DoRequestBanner());
}

Task AdmobManager::DoRequestBanner() {
    while (!m_IsInitialized) co_await NextFrame();
    const int limit = PrefsUtils::GetInt(Consts::PREFS_BANNER_REQUEST_FAILED_TIME_LIMIT);
    // An attempt is counted even when the network is unreachable and nothing is loaded. With a
    // limit of 3, the task gives up after three waits.
    for (int attempts = 0; !IsBannerLoaded() && attempts < limit; ++attempts) {
        SystemBridge* system = engine().services().system;
        // Without a system bridge the network is taken to be reachable.
        if (!system || system->internetReachable()) LoadBanner();
        // This wait is also the time a banner has to load: if it is not loaded by then, the next
        // attempt replaces it.
        co_await WaitSeconds(BANNER_RETRY_SECONDS);
    }
}

void AdmobManager::LoadBanner() {
    Logger::Log("Requesting Admob Banner");
    AdsClient* ads = engine().services().ads;
    if (!ads) return;
    m_BannerLoaded = false;
    m_RequestingBanner = true;
    m_BannerAd.reset();
    m_BannerType = PrefsUtils::GetInt(Consts::PREFS_BANNER_ADS_TYPE) == 0 ? BannerType::ADAPTIVE_BANNER
                                                                          : BannerType::NORMAL;
    const BannerSize size =
        m_BannerType == BannerType::ADAPTIVE_BANNER ? BannerSize::AnchoredAdaptive : BannerSize::Standard;
    const AdPosition position = pBannerPosition == BannerPosition::TOP ? AdPosition::Top : AdPosition::Bottom;
    m_BannerAd = ads->CreateBanner(m_AndroidBannerId, size, position);
    if (!m_BannerAd) {
        m_RequestingBanner = false;
        return;
    }
    AdEvents& events = m_BannerAd->events;
    // The handlers are set before LoadAd, so an event raised during that call is not missed.
    events.onLoaded = [this] {
        Logger::Log("Banner Admob HandleAdLoaded event received");
        m_BannerLoaded = true;
        m_RequestingBanner = false;
        // The position is applied again because pBannerPosition may have changed since the banner
        // was created.
        if (m_BannerAd)
            m_BannerAd->SetPosition(pBannerPosition == BannerPosition::TOP ? AdPosition::Top
                                                                           : AdPosition::Bottom);
    };
    events.onFailedToLoad = [this](const std::string& error) {
        Logger::Log("Banner Admob HandleFailedToReceiveAd event received with message: " + error);
        m_BannerLoaded = false;
        m_RequestingBanner = false;
    };
    events.onOpening = [this] {
        Logger::Log("Banner Admob HandleAdOpened event received");
        if (onAdOpening) onAdOpening(AdKind::Banner);
    };
    events.onClosed = [] { Logger::Log("Banner Admob HandleAdClosed event received"); };
    m_BannerAd->LoadAd(AdRequest{{{"color_bg", "000000"}}});
}

void AdmobManager::ShowBanner() {
    if (IsBannerLoaded()) m_BannerAd->Show();
}

void AdmobManager::HideBanner() {
    m_BannerAd.reset();
    m_BannerLoaded = false;
    m_RequestingBanner = false;
}

void AdmobManager::RequestInterstitial(float timeOut, std::function<void(bool)> onLoaded) {
    Logger::Log("Admob Call Request Interstitial!");
    // A refused request reports false at once and leaves a request in progress, with its callback
    // and number, as it was.
    if (!PrefsUtils::GetBool(Consts::PREFS_CAN_SHOW_INTERSTITIAL) || InterstitialGotLimitByClicking() ||
        m_RequestingInterstitial) {
        if (onLoaded) onLoaded(false);
        return;
    }
    m_RequestingInterstitial = true;
    m_OnInterstitialLoaded = std::move(onLoaded);
    // Tells this request's tasks from those of earlier ones. If request 1 has finished and request
    // 2 is running, the time-out of 1 wakes up, finds the number 2 and does nothing.
    const uint64_t request = ++m_Request;
    if (timeOut > 0) StartTask(DoCheckTimeOut(timeOut, request));
    StartTask(DoRequestInterstitial(request));
}

void AdmobManager::FinishRequest(uint64_t request) {
    if (request != m_Request || !m_RequestingInterstitial) return;
    m_RequestingInterstitial = false;
    // The callback is taken out before it is called, and the requesting flag is already clear, so
    // it may start a new request whose own callback is not overwritten.
    if (auto callback = std::exchange(m_OnInterstitialLoaded, {})) callback(m_InterstitialLoaded.load());
}

Task AdmobManager::DoRequestInterstitial(uint64_t request) {
    // With an interstitial already loaded the loop is skipped and the request finishes with true.
    for (int attempts = 0; !m_InterstitialLoaded && attempts < INTERSTITIAL_LOAD_ATTEMPTS; ++attempts) {
        Logger::Log("=> Request Interstitial...");
        // Shared with the load's callback, which may come after this task is gone.
        auto processing = std::make_shared<bool>(true);
        LoadInterstitial([this, processing](bool loaded) {
            *processing = false;
            m_InterstitialLoaded = loaded;
        });
        // Waits in steps of one second until the load reports or the attempt's time is used up. A
        // load that reports inside the call above skips the wait, so the next attempt follows at
        // once.
        for (int polls = 0; *processing && polls < INTERSTITIAL_LOAD_WAIT_SECONDS; ++polls) {
            co_await WaitSeconds(1);
            Logger::Log("Waiting Interstitial: " + std::string(m_InterstitialLoaded ? "True" : "False"));
        }
    }
    FinishRequest(request);
}

// Ends only the caller's wait, with the loaded flag as it is then. The load task goes on and can
// still make an ad ready for a later show.
Task AdmobManager::DoCheckTimeOut(float timeOut, uint64_t request) {
    co_await WaitSeconds(timeOut);
    FinishRequest(request);
}

void AdmobManager::LoadInterstitial(std::function<void(bool)> onLoaded) {
    // Holds the callback by reference because it is used only before this function returns. The
    // event handlers below run later, so they keep their own copies.
    auto report = [&onLoaded](bool loaded) {
        if (onLoaded) onLoaded(loaded);
    };
    AdsClient* ads = engine().services().ads;
    if (!m_IsInitialized || !ads) return report(false);
    if (m_InterstitialAd) {
        if (m_InterstitialAd->IsLoaded()) return report(false);
        // An ad that is not loaded is dropped, with its handlers, before a new one takes its
        // place.
        m_InterstitialAd.reset();
    }
    onClosedInterstitialAd.Clear();
    m_InterstitialAd = ads->CreateInterstitial(m_AndroidInterstitialId);
    if (!m_InterstitialAd) return report(false);
    AdEvents& events = m_InterstitialAd->events;
    events.onLoaded = [this, onLoaded] {
        Logger::Log("Interstitial Admob HandleAdLoaded");
        m_InterstitialLoaded = true;
        if (onLoaded) onLoaded(true);
    };
    events.onFailedToLoad = [this, onLoaded](const std::string& error) {
        Logger::Log("Interstitial Admob HandleFailedToReceiveAd event received with message: " + error);
        m_InterstitialLoaded = false;
        if (onLoaded) onLoaded(false);
    };
    events.onOpening = [this] {
        Logger::Log("Interstitial Admob HandleAdOpened");
        if (onAdOpening) onAdOpening(AdKind::Interstitial);
    };
    events.onClosed = [this] {
        Logger::Log("Interstitial Admob HandleAdClosed");
        // The SDK raises a copy of the handler, so the ad may go while it runs.
        m_InterstitialAd.reset();
        m_InterstitialLoaded = false;
        // Raised last, so a handler sees the closed ad already gone and the loaded flag cleared.
        onClosedInterstitialAd.Invoke();
    };
    m_InterstitialAd->LoadAd(AdRequest{});
}

// Asks the ad itself and not m_InterstitialLoaded, which holds only what the last event reported.
bool AdmobManager::IsInterstitialLoaded() const {
    return m_InterstitialAd && m_InterstitialAd->IsLoaded();
}

bool AdmobManager::ShowInterstitial() {
    Logger::Log("Show Admob Interstitial!");
    if (!IsInterstitialLoaded()) return false;
    try {
        m_InterstitialAd->Show();
    } catch (const std::exception& e) {
        Logger::LogError(std::string("Show Interstitial exception: ") + e.what());
        return false;
    }
    return true;
}

Task AdmobManager::DoShowInterstitialUntilClosed() {
    // Installed before the show: a close raised during it must not be missed.
    auto showing = std::make_shared<std::atomic<bool>>(true);
    // The flag is shared because the handler can outlast this task, for instance when the wait
    // below ends first.
    onClosedInterstitialAd.Set([showing] { *showing = false; });
    // A show that failed may bring no close event, so the wait is ended here and not left to the
    // deadline.
    if (!ShowInterstitial()) *showing = false;
    const double until = Time::realtimeSinceStartup() + interstitialCloseWaitSeconds;
    while (*showing && Time::realtimeSinceStartup() < until) co_await NextFrame();
    if (*showing) Logger::LogError("Admob: the interstitial never reported its close; going on without it");
}

bool AdmobManager::BannerGotLimitByClicking() const {
    // Reaching the limit already blocks: with a limit of 3, the third counted click stops further
    // banners, and a limit of 0 allows none.
    return PrefsUtils::GetInt(Consts::PREFS_BANNER_CLICK_TIME_COUNT_TODAY) >=
           PrefsUtils::GetInt(Consts::PREFS_BANNER_CLICK_TIME_LIMIT);
}

bool AdmobManager::InterstitialGotLimitByClicking() const {
    return PrefsUtils::GetInt(Consts::PREFS_INTERSTITIAL_CLICK_TIME_COUNT_TODAY) >=
           PrefsUtils::GetInt(Consts::PREFS_INTERSTITIAL_CLICK_TIME_LIMIT);
}

// Clearing the shared flag turns an SDK completion still waiting in the queue into a no-op. The
// ads are dropped here because their handlers capture this object.
void AdmobManager::ReleaseReferences() {
    *m_Alive = false;
    m_BannerAd.reset();
    m_InterstitialAd.reset();
    onClosedInterstitialAd.Clear();
    onAdOpening = {};
}

}  // namespace Tolm
