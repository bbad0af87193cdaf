#include "platform/standins/StandInAds.h"

#include "engine/Logger.h"

namespace Tolm {

namespace {

// Raised events copy their handler first: a handler may destroy the ad that raised it.
void Raise(const std::function<void()>& handler) {
    if (auto copy = handler) copy();
}
void RaiseFailed(const std::function<void(const std::string&)>& handler, const std::string& error) {
    if (auto copy = handler) copy(error);
}

// A load completes on the main thread after the network's delay, unless the ad is gone by then.
void PostLoad(StandInAds& ads, const std::shared_ptr<bool>& alive, bool& loaded, AdEvents& events) {
    ads.mainThread().Post(
        [&ads, alive, &loaded, &events] {
            if (!*alive) return;
            const std::string error = ads.LoadError();
            loaded = error.empty();
            if (loaded)
                Raise(events.onLoaded);
            else
                RaiseFailed(events.onFailedToLoad, error);
        },
        ads.completionFrames());
}

class StandInBanner final : public BannerView {
public:
    StandInBanner(StandInAds& ads, AdPosition position) : m_Ads(ads), m_Position(position) {}
    ~StandInBanner() override { *m_Alive = false; }

    void LoadAd(const AdRequest&) override { PostLoad(m_Ads, m_Alive, m_Loaded, events); }
    void SetPosition(AdPosition position) override { m_Position = position; }
    // A loaded stand-in banner is always on screen.
    void Show() override {}

private:
    StandInAds& m_Ads;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
    AdPosition m_Position;
    bool m_Loaded = false;
};

class StandInInterstitial final : public InterstitialAd {
public:
    explicit StandInInterstitial(StandInAds& ads) : m_Ads(ads) {}
    ~StandInInterstitial() override { *m_Alive = false; }

    void LoadAd(const AdRequest&) override { PostLoad(m_Ads, m_Alive, m_Loaded, events); }
    bool IsLoaded() const override { return m_Loaded; }
    // Until the full-screen house panel exists, a shown interstitial closes by itself.
    void Show() override {
        if (!m_Loaded || m_Showing) return;
        m_Showing = true;
        m_Ads.mainThread().Post([this, alive = m_Alive] {
            if (*alive) Raise(events.onOpening);
        });
        m_Ads.mainThread().Post(
            [this, alive = m_Alive] {
                if (!*alive) return;
                m_Showing = false;
                m_Loaded = false;
                Raise(events.onClosed);
            },
            m_Ads.completionFrames() + 1);
    }

private:
    StandInAds& m_Ads;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
    bool m_Loaded = false;
    bool m_Showing = false;
};

}  // namespace

StandInAds::StandInAds(AdsMode mode, MainThreadQueue& mainThread, int completionFrames)
    : m_Mode(mode), m_MainThread(mainThread), m_CompletionFrames(completionFrames) {}

void StandInAds::Initialize(std::function<void(const AdapterStatusMap&)> onComplete) {
    m_MainThread.Post(
        [onComplete = std::move(onComplete)] {
            if (onComplete) onComplete(AdapterStatusMap{{"house", AdapterState::Ready}});
        },
        m_CompletionFrames);
}

std::unique_ptr<BannerView> StandInAds::CreateBanner(const std::string&, BannerSize, AdPosition position) {
    return std::make_unique<StandInBanner>(*this, position);
}

std::unique_ptr<InterstitialAd> StandInAds::CreateInterstitial(const std::string&) {
    return std::make_unique<StandInInterstitial>(*this);
}

std::string StandInAds::LoadError() const {
    switch (m_Mode) {
        case AdsMode::House:
            return {};
        case AdsMode::Off:
            return "No fill";
        case AdsMode::Fail:
            return "Network error";
    }
    return {};
}

}  // namespace Tolm
