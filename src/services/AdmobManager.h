// The ads: starts the SDK, requests the banner with a bounded retry loop, loads interstitials
// with retries and an optional time-out, shows one and says when it is closed, and keeps the
// daily click limits the remote configuration sets.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/PersistentSingleton.h"
#include "engine/Ads.h"
#include "engine/Task.h"

namespace Tolm {

enum class BannerType : int32_t { ADAPTIVE_BANNER = 0, NORMAL = 1 };
enum class BannerPosition : int32_t { TOP = 0, BOTTOM = 1 };

// A callback without arguments that can hold several targets.
class OnClosedInterstitialAd {
public:
    void Add(std::function<void()> target) { m_Targets.push_back(std::move(target)); }
    // Makes `target` the only one.
    void Set(std::function<void()> target) {
        m_Targets.clear();
        Add(std::move(target));
    }
    void Clear() { m_Targets.clear(); }
    bool empty() const { return m_Targets.empty(); }
    void Invoke() const {
        // A target may replace the list it belongs to.
        const std::vector<std::function<void()>> targets = m_Targets;
        for (const auto& target : targets)
            if (target) target();
    }

private:
    std::vector<std::function<void()>> m_Targets;
};

struct BannerAnimationABTesting {
    int32_t enable = 0;
    std::string banner_id;
};

class AdmobManager final : public PersistentSingleton<AdmobManager> {
public:
    // The ad unit ids are authored; a bare one serves the desktop network.
    static constexpr bool CREATED_ON_DEMAND = true;
    static constexpr int INTERSTITIAL_LOAD_ATTEMPTS = 3;
    static constexpr int INTERSTITIAL_LOAD_WAIT_SECONDS = 30;
    static constexpr float BANNER_RETRY_SECONDS = 60;

    enum class AdKind { Banner, Interstitial };

    void Configure();
    void HandleInitCompleteAction(const AdapterStatusMap& status);
    void RequestBannerWithDelay(float delay);
    void RequestBanner();
    bool IsBannerLoaded() const { return m_BannerLoaded.load() && m_BannerAd != nullptr; }
    bool IsRequestingBanner() const { return m_RequestingBanner.load(); }
    void ShowBanner();
    void HideBanner();
    // The gated request: `onLoaded` hears once whether an interstitial is ready, false at once
    // when the request is refused. A time-out of zero or less waits for the whole retry loop.
    void RequestInterstitial(float timeOut, std::function<void(bool)> onLoaded = {});
    bool IsInterstitialLoaded() const;
    // False when nothing was shown (none loaded, or the SDK refused).
    bool ShowInterstitial();
    // Shows the loaded interstitial and waits until it is closed, at most
    // `interstitialCloseWaitSeconds` of real time: a show that fails counts as closed.
    Task DoShowInterstitialUntilClosed();
    bool BannerGotLimitByClicking() const;
    bool InterstitialGotLimitByClicking() const;

    bool isInitialized() const { return m_IsInitialized.load(); }
    bool isRequestingInterstitial() const { return m_RequestingInterstitial.load(); }

    OnClosedInterstitialAd onClosedInterstitialAd;
    std::string m_AndroidBannerId;
    std::string m_IOSBannerId;
    std::string m_AndroidInterstitialId;
    std::string m_IOSInterstitialId;
    BannerPosition pBannerPosition = BannerPosition::BOTTOM;
    // Told just before an ad takes the screen or the user away, so the focus loss that follows
    // is counted as a click on it.
    std::function<void(AdKind)> onAdOpening;
    // An interstitial that never reports its close is given up on after this long.
    float interstitialCloseWaitSeconds = 60;

protected:
    void ReleaseReferences() override;

private:
    Task DoRequestBanner();
    Task DoRequestInterstitial(uint64_t request);
    Task DoCheckTimeOut(float timeOut, uint64_t request);
    void LoadBanner();
    void LoadInterstitial(std::function<void(bool)> onLoaded);
    // Hands the gated request's result to its caller once; later calls do nothing.
    void FinishRequest(uint64_t request);

    std::unique_ptr<BannerView> m_BannerAd;
    std::atomic<bool> m_BannerLoaded{false};
    std::atomic<bool> m_RequestingBanner{false};
    std::unique_ptr<InterstitialAd> m_InterstitialAd;
    std::atomic<bool> m_InterstitialLoaded{false};
    std::atomic<bool> m_RequestingInterstitial{false};
    std::function<void(bool)> m_OnInterstitialLoaded;
    BannerType m_BannerType = BannerType::ADAPTIVE_BANNER;
    std::atomic<bool> m_IsInitialized{false};
    // Which gated request the running tasks serve: a time-out left from an earlier request
    // must not answer a later one.
    uint64_t m_Request = 0;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};

}  // namespace Tolm
