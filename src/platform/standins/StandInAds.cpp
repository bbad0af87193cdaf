#include "platform/standins/StandInAds.h"

#include "engine/Engine.h"
#include "engine/EventSystem.h"
#include "engine/Logger.h"
#include "engine/Scene.h"
#include "engine/ScreenSize.h"
#include "engine/Ui.h"

namespace Tolm {

namespace {

// Raised events copy their handler first: a handler may destroy the ad that raised it.
void Raise(const std::function<void()>& handler) {
    if (auto copy = handler) copy();
}
void RaiseFailed(const std::function<void(const std::string&)>& handler, const std::string& error) {
    if (auto copy = handler) copy(error);
}

// The house ads draw over a 720-wide canvas like the game's. The interstitial covers every game
// layer; the banner stays under the game's modal panels (cross promotion 240, rating 245, menu
// 250) and its loading screens, above the play screen and its popups.
constexpr int HOUSE_INTERSTITIAL_ORDER = 1000;
constexpr int HOUSE_BANNER_ORDER = 230;
constexpr float BANNER_HEIGHT = 100;
constexpr float STANDARD_BANNER_WIDTH = 640;
const Color HOUSE_BACKGROUND{0.10f, 0.12f, 0.20f, 1};
const Color HOUSE_ACCENT{0.98f, 0.74f, 0.20f, 1};
const Color HOUSE_TEXT{1, 1, 1, 1};

RectTransform* AddRect(GameObject* parent, const std::string& name, Vector2 anchorMin, Vector2 anchorMax,
                       Vector2 pivot, Vector2 position, Vector2 size) {
    GameObject* object = Engine::Get().CreateObject(name, parent);
    auto* rect = object->AddComponent<RectTransform>();
    rect->SetAnchors(anchorMin, anchorMax);
    rect->SetPivot(pivot);
    rect->SetSizeDelta(size);
    rect->SetAnchoredPosition(position);
    return rect;
}

void AddLabel(GameObject* parent, const std::string& name, const std::string& text, Vector2 position,
              Vector2 size, float fontSize, Color color) {
    auto* label = AddRect(parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size)
                      ->gameObject()
                      .AddComponent<Text>();
    label->SetText(text);
    label->SetFontSize(fontSize);
    label->SetColor(color);
    label->SetBold(true);
    label->SetAlignment(TextAlign::MiddleCenter);
    label->SetRaycastTarget(false);
}

// A real ad is a view of its own, outside the game's UI: a tap on a house ad gives the game's
// selection, which the back key reaches, back to what it was before the press.
class HouseAdControl final : public Component {
public:
    void Update() override {
        GameObject* selected = engine().eventSystem().currentSelectedGameObject();
        if (selected != &gameObject()) m_Before = selected ? selected->handle() : Handle<GameObject>();
    }
    void GiveBackSelection() {
        EventSystem& events = engine().eventSystem();
        if (events.currentSelectedGameObject() == &gameObject()) events.SetSelectedGameObject(m_Before.get());
    }

private:
    Handle<GameObject> m_Before;
};

Button* AddButton(GameObject* parent, const std::string& name, Vector2 anchorMin, Vector2 anchorMax,
                  Vector2 pivot, Vector2 position, Vector2 size, Color color, std::function<void()> onClick) {
    auto* image = AddRect(parent, name, anchorMin, anchorMax, pivot, position, size)
                      ->gameObject()
                      .AddComponent<Image>();
    image->SetColor(color);
    auto* control = image->gameObject().AddComponent<HouseAdControl>();
    auto* button = image->gameObject().AddComponent<Button>();
    button->onClick = [control = control->HandleAs<HouseAdControl>(), onClick = std::move(onClick)] {
        if (HouseAdControl* c = control.get()) c->GiveBackSelection();
        if (onClick) onClick();
    };
    return button;
}

// A house ad's scene objects: kept across scene loads, gone with the ad or the engine.
class HousePanel {
public:
    HousePanel(const std::string& name, int order) {
        Engine& engine = Engine::Get();
        GameObject* object = engine.CreateObject(name);
        engine.scenes().DontDestroyOnLoad(object);
        auto* canvas = object->AddComponent<Canvas>();
        canvas->SetReferenceResolution({float(SCREEN_WIDTH), float(REFERENCE_SCREEN_HEIGHT)});
        canvas->SetMatchWidthOrHeight(0);
        canvas->SetSortingOrder(order);
        m_Root = object->handle();
    }
    ~HousePanel() {
        if (GameObject* root = m_Root.get(); root && Engine::Exists()) Engine::Get().Destroy(root);
    }
    HousePanel(const HousePanel&) = delete;
    HousePanel& operator=(const HousePanel&) = delete;
    GameObject* root() const { return m_Root.get(); }

private:
    Handle<GameObject> m_Root;
};

// A load completes on the main thread after the network's delay, unless the ad is gone by then.
void PostLoad(StandInAds& ads, const std::shared_ptr<bool>& alive, bool& loaded, AdEvents& events,
              std::function<void()> onFilled = {}) {
    ads.mainThread().Post(
        [&ads, alive, &loaded, &events, onFilled = std::move(onFilled)] {
            if (!*alive) return;
            const std::string error = ads.LoadError();
            loaded = error.empty();
            if (loaded && onFilled) onFilled();
            if (loaded)
                Raise(events.onLoaded);
            else
                RaiseFailed(events.onFailedToLoad, error);
        },
        ads.fillFrames());
}

// A strip across the top or the bottom of the screen; tapping it opens the advertiser.
class StandInBanner final : public BannerView {
public:
    StandInBanner(StandInAds& ads, BannerSize size, AdPosition position)
        : m_Ads(ads), m_Size(size), m_Position(position) {}
    ~StandInBanner() override { *m_Alive = false; }

    void LoadAd(const AdRequest&) override {
        m_Panel.reset();
        PostLoad(m_Ads, m_Alive, m_Loaded, events, [this] { Draw(); });
    }
    void SetPosition(AdPosition position) override {
        m_Position = position;
        if (m_Panel) Draw();
    }
    // A loaded stand-in banner is always on screen.
    void Show() override {}

private:
    void Draw() {
        if (!Engine::Exists()) return;
        m_Panel = std::make_unique<HousePanel>("HouseBannerAd", HOUSE_BANNER_ORDER);
        const bool top = m_Position == AdPosition::Top;
        const Vector2 anchor{0.5f, top ? 1.0f : 0.0f};
        const float width = m_Size == BannerSize::Standard ? STANDARD_BANNER_WIDTH : 0;
        const Vector2 anchorMin = width > 0 ? anchor : Vector2{0, anchor.y};
        const Vector2 anchorMax = width > 0 ? anchor : Vector2{1, anchor.y};
        Button* strip = AddButton(m_Panel->root(), "HouseBanner", anchorMin, anchorMax, anchor, {0, 0},
                                  {width, BANNER_HEIGHT}, HOUSE_BACKGROUND, [this, alive = m_Alive] {
                                      if (!*alive) return;
                                      Logger::Log("House ads: the banner was tapped");
                                      Raise(events.onOpening);
                                  });
        AddLabel(&strip->gameObject(), "HouseBannerText", "TOLM  -  play more puzzles", {0, 0}, {600, 60}, 34,
                 HOUSE_ACCENT);
    }

    StandInAds& m_Ads;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
    BannerSize m_Size;
    AdPosition m_Position;
    bool m_Loaded = false;
    std::unique_ptr<HousePanel> m_Panel;
};

class StandInInterstitial final : public InterstitialAd {
public:
    explicit StandInInterstitial(StandInAds& ads) : m_Ads(ads) {}
    ~StandInInterstitial() override { *m_Alive = false; }

    void LoadAd(const AdRequest&) override { PostLoad(m_Ads, m_Alive, m_Loaded, events); }
    bool IsLoaded() const override { return m_Loaded; }
    // A full-screen panel that stays until its close control is tapped.
    void Show() override {
        if (!m_Loaded || m_Panel) return;
        if (!Engine::Exists()) {
            // Nothing to draw on: the ad opens and closes by itself.
            Raise(events.onOpening);
            m_Ads.mainThread().Post([this, alive = m_Alive] {
                if (*alive) Close();
            });
            return;
        }
        m_Panel = std::make_unique<HousePanel>("HouseInterstitialAd", HOUSE_INTERSTITIAL_ORDER);
        GameObject* root = m_Panel->root();
        // The cover takes every touch, so nothing of the game underneath can be played.
        AddButton(root, "HouseInterstitial", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, HOUSE_BACKGROUND,
                  [] { Logger::Log("House ads: the interstitial was tapped"); });
        AddLabel(root, "HouseInterstitialTitle", "TOLM", {0, 160}, {600, 160}, 140, HOUSE_ACCENT);
        AddLabel(root, "HouseInterstitialText", "A house ad: tap the cross to go back", {0, -20}, {660, 60},
                 34, HOUSE_TEXT);
        Button* close = AddButton(root, "HouseInterstitialClose", {1, 1}, {1, 1}, {1, 1}, {-30, -30},
                                  {96, 96}, HOUSE_ACCENT, [this, alive = m_Alive] {
                                      if (*alive) Close();
                                  });
        AddLabel(&close->gameObject(), "HouseInterstitialCloseText", "X", {0, 0}, {96, 96}, 56,
                 HOUSE_BACKGROUND);
        Raise(events.onOpening);
    }

private:
    void Close() {
        // The panel goes at the end of the frame; the ad is used up.
        m_Panel.reset();
        m_Loaded = false;
        Raise(events.onClosed);
    }

    StandInAds& m_Ads;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
    bool m_Loaded = false;
    std::unique_ptr<HousePanel> m_Panel;
};

}  // namespace

StandInAds::StandInAds(AdsMode mode, MainThreadQueue& mainThread, int completionFrames, int fillFrames)
    : m_Mode(mode),
      m_MainThread(mainThread),
      m_CompletionFrames(completionFrames),
      m_FillFrames(fillFrames > 0 ? fillFrames : completionFrames) {}

void StandInAds::Initialize(std::function<void(const AdapterStatusMap&)> onComplete) {
    m_MainThread.Post(
        [onComplete = std::move(onComplete)] {
            if (onComplete) onComplete(AdapterStatusMap{{"house", AdapterState::Ready}});
        },
        m_CompletionFrames);
}

std::unique_ptr<BannerView> StandInAds::CreateBanner(const std::string&, BannerSize size,
                                                     AdPosition position) {
    return std::make_unique<StandInBanner>(*this, size, position);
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
