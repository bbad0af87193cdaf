/*
 * Drives AdmobManager frame by frame against a scripted ad network and checks when it loads,
 * retries, shows and gives up on ads. The fixture puts ScriptedAds behind the platform services;
 * the manager creates its ads there, and each LoadAd leaves a record in a list. A test picks a
 * record, raises an event through it with Fill, Fail or Close, and runs frames so that the
 * manager's waits can pass. Nothing loads until Configure has been called and CompleteInit has
 * reported the SDK ready. Click counts and switches come from PrefsUtils, so they must be stored
 * before the step that reads them.
 */
#include <gtest/gtest.h>

#include <optional>

#include "engine/Services.h"
#include "services/AdmobManager.h"
#include "services/Consts.h"
#include "services/PrefsUtils.h"
#include "support/EngineFixture.h"

namespace Tolm {
namespace {

// An ad network the test answers by hand: loads stay pending until Fill or Fail.
class ScriptedAds final : public AdsClient {
public:
    // One record for each LoadAd call, kept after the ad itself is gone. The events pointer leads
    // into the ad object, so events may be raised only while alive is true.
    struct Ad {
        AdEvents* events = nullptr;
        bool loaded = false;
        bool shown = false;
        bool alive = true;
    };
    class Banner final : public BannerView {
    public:
        explicit Banner(ScriptedAds& ads) : m_Ads(ads) {}
        ~Banner() override {
            // An ad that never loaded has no record to mark. Otherwise at() needs the record to be
            // there still, so the lists must not be emptied while a loaded ad exists.
            if (m_Index) m_Ads.banners.at(*m_Index).alive = false;
        }
        void LoadAd(const AdRequest& request) override {
            m_Ads.lastBannerRequest = request;
            // The ad remembers an index, not a pointer, because later loads can move the vector's
            // elements.
            m_Index = m_Ads.banners.size();
            m_Ads.banners.push_back({&events});
        }
        void SetPosition(AdPosition position) override { m_Ads.bannerPosition = position; }
        void Show() override {}

    private:
        ScriptedAds& m_Ads;
        std::optional<size_t> m_Index;
    };
    class Interstitial final : public InterstitialAd {
    public:
        explicit Interstitial(ScriptedAds& ads) : m_Ads(ads) {}
        ~Interstitial() override {
            if (m_Index) m_Ads.interstitials.at(*m_Index).alive = false;
        }
        void LoadAd(const AdRequest&) override {
            m_Index = m_Ads.interstitials.size();
            m_Ads.interstitials.push_back({&events});
        }
        bool IsLoaded() const override { return m_Index && m_Ads.interstitials.at(*m_Index).loaded; }
        // Requires an earlier LoadAd: without one, m_Index is empty and must not be dereferenced.
        void Show() override { m_Ads.interstitials.at(*m_Index).shown = true; }

    private:
        ScriptedAds& m_Ads;
        std::optional<size_t> m_Index;
    };

    void Initialize(std::function<void(const AdapterStatusMap&)> onComplete) override {
        pendingInit = std::move(onComplete);
    }
    std::unique_ptr<BannerView> CreateBanner(const std::string&, BannerSize size,
                                             AdPosition position) override {
        bannerSize = size;
        bannerPosition = position;
        return std::make_unique<Banner>(*this);
    }
    std::unique_ptr<InterstitialAd> CreateInterstitial(const std::string&) override {
        return std::make_unique<Interstitial>(*this);
    }

    void CompleteInit() {
        // The callback is taken out before it runs, so a second CompleteInit does nothing and an
        // Initialize made from inside the callback is not wiped.
        if (auto done = std::exchange(pendingInit, {})) done({{"house", AdapterState::Ready}});
    }
    static void Fill(Ad& ad) {
        // Set before the handler runs, so that IsLoaded already answers true inside it.
        ad.loaded = true;
        // The handler is held in a local because it may destroy the ad that owns it. It may also
        // start a load that moves the records, so ad is not touched after the call.
        if (auto handler = ad.events->onLoaded) handler();
    }
    static void Fail(Ad& ad) {
        if (auto handler = ad.events->onFailedToLoad) handler("No fill");
    }
    static void Close(Ad& ad) {
        if (auto handler = ad.events->onClosed) handler();
    }

    std::function<void(const AdapterStatusMap&)> pendingInit;
    std::vector<Ad> banners;
    std::vector<Ad> interstitials;
    // These starting values differ from the ones the banner test expects, so that test passes only
    // if CreateBanner really received its arguments.
    BannerSize bannerSize = BannerSize::Standard;
    AdPosition bannerPosition = AdPosition::Top;
    AdRequest lastBannerRequest;
};

class AdmobManagerTest : public Testing::EngineTest {
protected:
    AdmobManagerTest() { platform.servicesOverride = &m_Services; }
    // The ads go with the engine, before the network they report to.
    ~AdmobManagerTest() override { engine.reset(); }
    void SetUp() override { m_Services.ads = &ads; }

    AdmobManager& Ads() { return *AdmobManager::Instance(); }
    // Configures and lets the SDK report ready; the preload is then pending.
    void StartInitialised() {
        Ads().Configure();
        ads.CompleteInit();
        Run(2);
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) {
            m_Services.Pump();
            Step();
        }
    }
    // Takes 60 frames as a second. Adding 0.5 rounds to the nearest frame, so 2.9 s gives 174 even
    // if the float product lands just below it.
    void RunSeconds(float seconds) { Run(int(seconds * 60 + 0.5f)); }

    // Tests reset this by assignment, which keeps its address, so the pointer in m_Services stays
    // good.
    ScriptedAds ads;

private:
    PlatformServices m_Services;
};

TEST_F(AdmobManagerTest, InitialisationPreloadsOneInterstitial) {
    Ads().Configure();
    Run(3);
    EXPECT_FALSE(Ads().isInitialized());
    EXPECT_TRUE(ads.interstitials.empty());
    ads.CompleteInit();
    Run(2);
    EXPECT_TRUE(Ads().isInitialized());
    ASSERT_EQ(ads.interstitials.size(), 1u);
    ScriptedAds::Fill(ads.interstitials[0]);
    // Fill marks the ad loaded at once, but the request needs frames to notice and end; 70 of them
    // are a little over a second.
    Run(70);
    EXPECT_TRUE(Ads().IsInterstitialLoaded());
    EXPECT_FALSE(Ads().isRequestingInterstitial());
}

TEST_F(AdmobManagerTest, RefusedRequestsCallBackFalseAtOnceAndLoadNothing) {
    struct Case {
        const char* name;
        bool canShow;
        int clicksToday;
        bool requestRunning;
    };
    for (const Case& c :
         {Case{"switched off remotely", false, 0, false}, Case{"click limit reached", true, 1, false},
          Case{"a request already running", true, 0, true}}) {
        SCOPED_TRACE(c.name);
        Boot();
        // Comes after Boot: an ad from the previous case that was destroyed after this reset would
        // look for its record in an empty list.
        ads = ScriptedAds();
        PrefsUtils::SetBool(Consts::PREFS_CAN_SHOW_INTERSTITIAL, c.canShow);
        PrefsUtils::SetString(Consts::PREFS_LAST_CLICKED_ADS_DATE, "23/12/2026");  // today: kept
        // Must be stored before StartInitialised, because the preload started there already obeys
        // these values. With any other date, Configure would set the count back to 0.
        PrefsUtils::SetInt(Consts::PREFS_INTERSTITIAL_CLICK_TIME_COUNT_TODAY, c.clicksToday);
        StartInitialised();  // the preload runs only when nothing refuses it
        // Measured rather than fixed: in the last case the preload has already made one load.
        const size_t loadsBefore = ads.interstitials.size();
        EXPECT_EQ(Ads().isRequestingInterstitial(), c.requestRunning);

        std::optional<bool> heard;
        Ads().RequestInterstitial(3, [&heard](bool loaded) { heard = loaded; });
        // No frame has run since the request, so the answer must have come from inside the call.
        // Comparing with optional(false) tells a refusal from no answer at all.
        EXPECT_EQ(heard, std::optional<bool>(false));
        Run(5);
        EXPECT_EQ(ads.interstitials.size(), loadsBefore);
    }
}

TEST_F(AdmobManagerTest, SlowLoadTimesOutForTheCallerAndStillServesTheNext) {
    StartInitialised();
    // Three failures use up the preload's attempts, with 1.1 s after each for the next load to
    // start. Otherwise the request below would be refused as already running.
    for (int i = 0; i < 3; ++i) {  // the preload fails
        ScriptedAds::Fail(ads.interstitials.back());
        RunSeconds(1.1f);
    }
    ASSERT_FALSE(Ads().isRequestingInterstitial());

    std::optional<bool> heard;
    Ads().RequestInterstitial(3, [&heard](bool loaded) { heard = loaded; });
    // 2.9 s and then 0.2 s bring the clock to 3.1 s, just either side of the 3 s limit. An empty
    // heard means no answer yet.
    RunSeconds(2.9f);
    EXPECT_FALSE(heard);
    RunSeconds(0.2f);
    EXPECT_EQ(heard, std::optional<bool>(false));

    // The caller has been told false, yet the load was left alive, so a late fill still gives an
    // ad to show.
    ScriptedAds::Fill(ads.interstitials.back());
    EXPECT_TRUE(Ads().IsInterstitialLoaded());
}

TEST_F(AdmobManagerTest, AnEarlierTimeOutDoesNotAnswerALaterRequest) {
    StartInitialised();
    ScriptedAds::Fill(ads.interstitials[0]);
    Run(70);  // the preload has finished
    ASSERT_TRUE(Ads().IsInterstitialLoaded());
    ASSERT_TRUE(Ads().ShowInterstitial());
    ScriptedAds::Close(ads.interstitials[0]);

    std::optional<bool> first;
    Ads().RequestInterstitial(3, [&first](bool loaded) { first = loaded; });
    ScriptedAds::Fill(ads.interstitials.back());
    RunSeconds(1.5f);
    ASSERT_EQ(first, std::optional<bool>(true));
    Ads().ShowInterstitial();
    ScriptedAds::Close(ads.interstitials.back());

    std::optional<bool> second;
    Ads().RequestInterstitial(10, [&second](bool loaded) { second = loaded; });
    // 1.5 s and 2 s make 3.5 s since the first request but only 2 s of the second one's 10 s. A
    // leftover first timer would answer false here.
    RunSeconds(2);  // the first request's 3 s pass here
    EXPECT_FALSE(second);
}

TEST_F(AdmobManagerTest, LoadsAreRetriedThreeTimesThenReportedFalse) {
    StartInitialised();
    std::optional<bool> heard;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(ads.interstitials.size(), size_t(i + 1));
        ScriptedAds::Fail(ads.interstitials.back());
        RunSeconds(1.1f);
    }
    EXPECT_FALSE(Ads().isRequestingInterstitial());
    EXPECT_EQ(ads.interstitials.size(), 3u);
    // A limit of 0 sets no time-out for the caller. This starts load 4; it is dropped after 30 s
    // and load 5 follows, so at 31 s the request is still running and heard is empty.
    Ads().RequestInterstitial(0, [&heard](bool loaded) { heard = loaded; });
    RunSeconds(31);  // a load that never answers is waited for 30 s
    EXPECT_EQ(ads.interstitials.size(), 5u);
    EXPECT_FALSE(heard);
}

TEST_F(AdmobManagerTest, ShowWaitsForTheCloseAndGivesUpAfterItsLimit) {
    StartInitialised();
    ScriptedAds::Fill(ads.interstitials[0]);
    Run(70);
    Ads().interstitialCloseWaitSeconds = 5;
    bool ended = false;
    // The manager and the flag are parameters, not captures: the lambda object dies at the end of
    // this statement, while the suspended coroutine lives on and keeps its parameters in its own
    // frame. The flag must outlive the task.
    Ads().StartTask([](AdmobManager& a, bool& done) -> Task {
        co_await a.DoShowInterstitialUntilClosed();
        done = true;
    }(Ads(), ended));
    Run(2);
    EXPECT_TRUE(ads.interstitials[0].shown);
    EXPECT_FALSE(ended);
    RunSeconds(5.1f);
    EXPECT_TRUE(ended);  // never closed: given up on

    // Nothing loaded: the show fails and counts as closed at once.
    ScriptedAds::Close(ads.interstitials[0]);
    ended = false;
    // No frame is run before the check below, so the task has to reach its end within StartTask.
    Ads().StartTask([](AdmobManager& a, bool& done) -> Task {
        co_await a.DoShowInterstitialUntilClosed();
        done = true;
    }(Ads(), ended));
    EXPECT_TRUE(ended);
}

TEST_F(AdmobManagerTest, OpeningEventsTellWhichAdTookTheFocus) {
    std::vector<AdmobManager::AdKind> opened;
    Ads().onAdOpening = [&opened](AdmobManager::AdKind kind) { opened.push_back(kind); };
    StartInitialised();
    Ads().RequestBanner();
    Run(2);
    ASSERT_EQ(ads.banners.size(), 1u);
    // Called without a check for an empty handler, so the manager must have set one on both kinds
    // of ad.
    ads.banners[0].events->onOpening();
    ads.interstitials[0].events->onOpening();
    EXPECT_EQ(opened, (std::vector{AdmobManager::AdKind::Banner, AdmobManager::AdKind::Interstitial}));
}

TEST_F(AdmobManagerTest, BannerWaitsForTheSdkAndRetriesUpToItsLimit) {
    PrefsUtils::SetInt(Consts::PREFS_BANNER_REQUEST_FAILED_TIME_LIMIT, 2);
    PrefsUtils::SetInt(Consts::PREFS_BANNER_ADS_POSITION, 5);  // anything but top is the bottom
    Ads().Configure();
    Ads().RequestBanner();
    Run(10);
    EXPECT_TRUE(ads.banners.empty());
    ads.CompleteInit();
    Run(3);
    ASSERT_EQ(ads.banners.size(), 1u);
    EXPECT_EQ(ads.bannerPosition, AdPosition::Bottom);
    EXPECT_EQ(ads.bannerSize, BannerSize::AnchoredAdaptive);
    ASSERT_EQ(ads.lastBannerRequest.extras.size(), 1u);
    EXPECT_EQ(ads.lastBannerRequest.extras[0].first, "color_bg");
    ScriptedAds::Fail(ads.banners[0]);
    EXPECT_FALSE(Ads().IsRequestingBanner());
    // The second load comes within 61 s of the first failure. After the second failure more than
    // twice that time brings no third, since the stored limit is 2.
    RunSeconds(61);
    ASSERT_EQ(ads.banners.size(), 2u);
    ScriptedAds::Fail(ads.banners[1]);
    RunSeconds(130);
    EXPECT_EQ(ads.banners.size(), 2u);
    EXPECT_FALSE(Ads().IsBannerLoaded());
}

TEST_F(AdmobManagerTest, DelayedBannerWaitsOutItsDelay) {
    StartInitialised();
    Ads().RequestBannerWithDelay(50);
    RunSeconds(49.9f);
    EXPECT_TRUE(ads.banners.empty());
    RunSeconds(0.2f);
    ASSERT_EQ(ads.banners.size(), 1u);
    ScriptedAds::Fill(ads.banners[0]);
    EXPECT_TRUE(Ads().IsBannerLoaded());
    Ads().HideBanner();
    EXPECT_FALSE(Ads().IsBannerLoaded());
    // Hiding destroys the banner object, not just its display.
    EXPECT_FALSE(ads.banners[0].alive);
}

TEST_F(AdmobManagerTest, NoBannerIsRequestedAtTheClickLimitOrWhenSwitchedOff) {
    struct Case {
        const char* name;
        bool canShow;
        int clicksToday;
    };
    for (const Case& c : {Case{"click limit reached", true, 3}, Case{"switched off remotely", false, 0}}) {
        SCOPED_TRACE(c.name);
        Boot();
        ads = ScriptedAds();
        StartInitialised();
        // Stored after Configure, which would zero the click count unless the stored date is
        // today's.
        PrefsUtils::SetBool(Consts::PREFS_CAN_SHOW_BANNER, c.canShow);
        PrefsUtils::SetInt(Consts::PREFS_BANNER_CLICK_TIME_COUNT_TODAY, c.clicksToday);
        Ads().RequestBanner();
        Run(5);
        EXPECT_TRUE(ads.banners.empty());
    }
}

TEST_F(AdmobManagerTest, ClickCountsResetOnANewDayOrAnUnreadableDate) {
    struct Case {
        const char* stored;
        bool reset;
    };
    // Only today's date in day/month/year form keeps the counts. The third case is the same day
    // written year first; it cannot be read and so resets them like an old date.
    for (const Case& c :
         {Case{"23/12/2026", false}, Case{"22/12/2026", true}, Case{"2026-12-23", true}, Case{"", true}}) {
        SCOPED_TRACE(c.stored);
        Boot();
        PrefsUtils::SetString(Consts::PREFS_LAST_CLICKED_ADS_DATE, c.stored);
        PrefsUtils::SetInt(Consts::PREFS_BANNER_CLICK_TIME_COUNT_TODAY, 2);
        PrefsUtils::SetInt(Consts::PREFS_INTERSTITIAL_CLICK_TIME_COUNT_TODAY, 1);
        Ads().Configure();
        EXPECT_EQ(PrefsUtils::GetInt(Consts::PREFS_BANNER_CLICK_TIME_COUNT_TODAY), c.reset ? 0 : 2);
        EXPECT_EQ(PrefsUtils::GetInt(Consts::PREFS_INTERSTITIAL_CLICK_TIME_COUNT_TODAY), c.reset ? 0 : 1);
        EXPECT_EQ(PrefsUtils::GetString(Consts::PREFS_LAST_CLICKED_ADS_DATE), "23/12/2026");
    }
}

}  // namespace
}  // namespace Tolm
