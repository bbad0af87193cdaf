// The desktop ad network: initialises and fills after a few frames, or never fills ("off"), or
// fails every load ("fail"). Events arrive on the main thread through the platform's queue.
// A filled banner is a strip "HouseBanner" at the top or the bottom; a shown interstitial is a
// full-screen panel "HouseInterstitial" with the close control "HouseInterstitialClose".
#pragma once
#include <memory>

#include "engine/Ads.h"
#include "engine/MainThreadQueue.h"

namespace Tolm {

enum class AdsMode { House, Off, Fail };

class StandInAds final : public AdsClient {
public:
    // fillFrames: how long a load takes; 0 takes completionFrames like the other SDKs.
    StandInAds(AdsMode mode, MainThreadQueue& mainThread, int completionFrames, int fillFrames = 0);
    void Initialize(std::function<void(const AdapterStatusMap&)> onComplete) override;
    std::unique_ptr<BannerView> CreateBanner(const std::string& adUnitId, BannerSize size,
                                             AdPosition position) override;
    std::unique_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) override;

    AdsMode mode() const { return m_Mode; }
    // What a load reports: empty when it fills, else the error text.
    std::string LoadError() const;
    MainThreadQueue& mainThread() { return m_MainThread; }
    int completionFrames() const { return m_CompletionFrames; }
    int fillFrames() const { return m_FillFrames; }

private:
    AdsMode m_Mode;
    MainThreadQueue& m_MainThread;
    int m_CompletionFrames;
    int m_FillFrames;
};

}  // namespace Tolm
