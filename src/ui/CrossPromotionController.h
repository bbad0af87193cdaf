// The cross-promotion panel: a pager of other apps' pictures, each opening a store link, with a
// dot per page. The pictures are downloaded once into the data folder and the panel is offered
// only on a start at which every one of them is already there.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/BaseBehaviour.h"
#include "engine/Handle.h"
#include "engine/Render.h"
#include "engine/Task.h"

namespace Tolm::ScreenMgr {
class ScreenManager;
}

namespace Tolm {

class Canvas;
class CanvasGroup;
class CrossPromotion_AdPage;
class GameObject;
class Image;
class PageScrollController;
class PanelScreen;
class PlayerInput;
class RectTransform;
struct ImageLimits;

struct CrossPromotionConfigs_SingleAd {
    std::string name;
    std::string store_url;
    std::string image_url;
};

struct CrossPromotionConfigs {
    int32_t enable = 0;
    std::vector<CrossPromotionConfigs_SingleAd> ads;

    // The tolerant reading of the stored text: anything that is not such a document is disabled.
    static CrossPromotionConfigs Parse(std::string_view json);
};

class CrossPromotionController final : public BaseBehaviour {
public:
    static constexpr const char* PREFS_CROSS_PROMOTION_CONFIGS = "prefs_cross_promotion_configs";
    static constexpr const char* CONFIGS_RESOURCE = "cross_promotion_configs";
    static constexpr float FADE_SECONDS = 0.2f;
    static constexpr float INACTIVE_DOT_ALPHA = 0.4f;
    // The app data folder followed by "/crossPromotion/", set when the component starts.
    static inline std::string FILE_PATH;

    struct References {
        Canvas* canvas = nullptr;
        CanvasGroup* containerCanvasGroup = nullptr;
        PageScrollController* pageScrollController = nullptr;
        RectTransform* pageScrollRectTransform = nullptr;
        GameObject* pageContainer = nullptr;
        GameObject* dotContainer = nullptr;
        // Builds one more page or dot like the authored first one.
        std::function<CrossPromotion_AdPage*(GameObject* parent)> makePage;
        std::function<Image*(GameObject* parent)> makeDot;
        PlayerInput* input = nullptr;
        // The panel's screen on the manager, on the panel's container (the manager hides that
        // object while the screen is off; the controller keeps running). Null: shown on its own.
        PanelScreen* screen = nullptr;
    };
    void SetReferences(References references) { m_References = std::move(references); }

    void LoadConfigs();
    void ValidateAndDownloadImages();
    Task DownloadImage(std::string url, std::string fileName);
    std::string Md5Sum(std::string_view text) const;
    bool CanShowCrossPromotion() const;
    void Show();
    void Hide();
    // `hidden` runs once the panel is gone, for the screen manager.
    Task YieldHide(std::function<void()> hidden = {});
    void HandlePageChanged(int currentPage);
    void InitDots();
    Image* GetDot(int index);
    void InitPages();
    void HandleOpeningStore() { _isOpeningStore = true; }
    // A page's press: whether the finger is swiping the pager rather than tapping the page.
    bool isSwipingPages() const;

    const CrossPromotionConfigs& configs() const { return _configs; }
    bool isShowing = false;
    bool _isOpeningStore = false;
    // Downloads started this run and not finished.
    int downloadsInFlight() const { return int(m_Downloading.size()); }
    const std::vector<CrossPromotion_AdPage*>& pages() const { return _adsPages; }
    const std::vector<Image*>& dots() const { return _dots; }

    // Decoded pictures are held to these: a download or a file beyond them is not a picture.
    static ImageLimits Limits();

protected:
    void Start() override;
    void Update() override;
    void OnApplicationFocus(bool hasFocus) override;
    void ReleaseReferences() override;

private:
    std::string FileFor(const std::string& url) const;
    // The picture of a stored file, decoded once per run; null when the file is gone or no
    // longer decodes (it is then deleted, so the next validation downloads it again).
    SpritePtr LoadSprite(const std::string& fileName);
    void LayOutDots();
    void FadeIn();
    ScreenMgr::ScreenManager* Screens() const;

    References m_References;
    std::vector<Image*> _dots;
    std::vector<CrossPromotion_AdPage*> _adsPages;
    CrossPromotionConfigs _configs;
    bool _isAdCompletelyDownloaded = false;
    std::set<std::string> m_Downloading;
    std::map<std::string, SpritePtr> m_Sprites;
};

}  // namespace Tolm
