// The ad SDK: banners and interstitials.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Tolm {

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

}  // namespace Tolm
