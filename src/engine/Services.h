// What the game asks of the phone's SDKs and the system: ads, analytics, remote configuration,
// crash keys, notifications, the system bridge, HTTP, digests and links. The platform fills
// PlatformServices; on the desktop the stand-ins of src/platform/standins do.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/Time.h"

namespace Tolm {

// SDK callbacks may arrive on any thread; what must run on the main thread is posted here and
// run by the platform's loop once per frame, just before the engine's frame.
class MainThreadQueue {
public:
    // Thread-safe. Runs at the `frames`-th pump from now (at least the next one), in post order.
    void Post(std::function<void()> action, int frames = 1) {
        std::lock_guard lock(m_Mutex);
        m_Pending.push_back({m_Frame + std::max(frames, 1), m_NextOrder++, std::move(action)});
    }
    // Main thread only. Actions posted while it runs wait for a later pump.
    void Pump() {
        std::vector<Pending> due;
        {
            std::lock_guard lock(m_Mutex);
            ++m_Frame;
            auto split = std::stable_partition(m_Pending.begin(), m_Pending.end(),
                                               [&](const Pending& p) { return p.dueFrame > m_Frame; });
            due.assign(std::make_move_iterator(split), std::make_move_iterator(m_Pending.end()));
            m_Pending.erase(split, m_Pending.end());
        }
        std::stable_sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) {
            return a.dueFrame != b.dueFrame ? a.dueFrame < b.dueFrame : a.order < b.order;
        });
        for (auto& p : due) p.action();
    }
    size_t pendingCount() const {
        std::lock_guard lock(m_Mutex);
        return m_Pending.size();
    }

private:
    struct Pending {
        long dueFrame;
        uint64_t order;
        std::function<void()> action;
    };
    mutable std::mutex m_Mutex;
    std::vector<Pending> m_Pending;
    long m_Frame = 0;
    uint64_t m_NextOrder = 0;
};

enum class AdapterState { NotReady = 0, Ready = 1 };
using AdapterStatusMap = std::map<std::string, AdapterState>;
enum class AdPosition { Top, Bottom };
// The anchored adaptive size is the portrait one at the full screen width.
enum class BannerSize { AnchoredAdaptive, Standard };

struct AdRequest {
    std::vector<std::pair<std::string, std::string>> extras;  // e.g. {"color_bg", "000000"}
};

// Set the handlers before LoadAd. They may run on an SDK thread: set flags only.
struct AdEvents {
    std::function<void()> onLoaded;
    std::function<void(const std::string& error)> onFailedToLoad;
    std::function<void()> onOpening;
    std::function<void()> onClosed;
};

// Destroying the object destroys the ad: no event is raised for it afterwards.
class BannerView {
public:
    virtual ~BannerView() = default;
    AdEvents events;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual void SetPosition(AdPosition position) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
};

class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    AdEvents events;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;
};

class AdsClient {
public:
    virtual ~AdsClient() = default;
    // onComplete may run on an SDK thread; hand the work to PlatformServices::mainThread.
    virtual void Initialize(std::function<void(const AdapterStatusMap&)> onComplete) = 0;
    virtual std::unique_ptr<BannerView> CreateBanner(const std::string& adUnitId, BannerSize size,
                                                     AdPosition position) = 0;
    virtual std::unique_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) = 0;
};

struct AnalyticsParameter {
    AnalyticsParameter(std::string name_, int64_t value_) : name(std::move(name_)), value(value_) {}
    AnalyticsParameter(std::string name_, std::string value_)
        : name(std::move(name_)), value(std::move(value_)) {}
    AnalyticsParameter(std::string name_, const char* value_)
        : name(std::move(name_)), value(std::string(value_)) {}
    std::string name;
    std::variant<int64_t, std::string> value;
};

enum class DependencyStatus { Available = 0, UnavailableDisabled, UnavailableMissing, UnavailableOther };

class AnalyticsClient {
public:
    virtual ~AnalyticsClient() = default;
    // The continuation runs on the main thread.
    virtual void CheckAndFixDependencies(std::function<void(DependencyStatus)> continuation) = 0;
    virtual void LogEvent(std::string_view name) = 0;
    virtual void LogEvent(std::string_view name, const std::vector<AnalyticsParameter>& parameters) = 0;
    virtual void SetUserProperty(std::string_view name, std::string_view value) = 0;
};

enum class FetchOutcome { Completed, Faulted, Canceled };
enum class LastFetchStatus { Success = 0, Failure = 1, Pending = 2 };
enum class FetchFailureReason { Invalid = 0, Throttled = 1, Error = 2 };

struct RemoteFetchInfo {
    LastFetchStatus lastFetchStatus = LastFetchStatus::Pending;
    FetchFailureReason lastFetchFailureReason = FetchFailureReason::Invalid;
    std::string throttledEndTime;  // "dd/MM/yyyy HH:mm:ss", empty unless throttled
    std::string fetchTime;         // of the last successful fetch, empty before one
};

class RemoteConfigClient {
public:
    virtual ~RemoteConfigClient() = default;
    // onComplete may run on a worker thread: set flags only (info() is safe to read there).
    virtual void FetchAsync(double cacheExpirationSeconds, std::function<void(FetchOutcome)> onComplete) = 0;
    // Makes the last fetched values the ones the getters return; false when nothing new was fetched.
    virtual bool ActivateFetched() = 0;
    // Undefined parameters, and texts that are not numbers, read as 0 / "".
    virtual double GetNumber(std::string_view key) const = 0;
    virtual int64_t GetInt64(std::string_view key) const = 0;
    virtual std::string GetString(std::string_view key) const = 0;
    virtual RemoteFetchInfo info() const = 0;
};

class CrashReporter {
public:
    virtual ~CrashReporter() = default;
    virtual void SetCustomKey(const std::string& key, const std::string& value) = 0;
};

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

class SystemBridge {
public:
    virtual ~SystemBridge() = default;
    // resultCode is the platform's availability code; 0 means available.
    virtual bool IsPlayServicesAvailable(int& resultCode) = 0;
    virtual int versionCode() const = 0;
    virtual std::string applicationIdentifier() const = 0;  // the store's package id
    virtual bool internetReachable() const = 0;
};

// Opens a link with the system after the link gate; false when refused or it failed.
class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    virtual bool OpenUrl(std::string_view url) = 0;
};

struct HttpLimits {
    double connectTimeoutSeconds = 5;
    double totalTimeoutSeconds = 10;
    size_t maxBytes = 256 * 1024;
};

// Polled on the main thread; dropping it aborts a transfer in flight.
class HttpDownload {
public:
    virtual ~HttpDownload() = default;
    virtual bool isDone() const = 0;
    // Valid once done: an empty error means the bytes are the whole body.
    virtual std::string error() const = 0;
    virtual std::vector<uint8_t> bytes() const = 0;
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    // Only http and https; anything else completes at once with an error.
    virtual std::unique_ptr<HttpDownload> Get(const std::string& url, const HttpLimits& limits) = 0;
};

class Digest {
public:
    virtual ~Digest() = default;
    virtual std::array<uint8_t, 16> Md5(std::string_view bytes) const = 0;
};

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

    // The platform's loop calls this once per frame, before Engine::Frame.
    void Pump() { mainThread.Pump(); }
};

}  // namespace Tolm
