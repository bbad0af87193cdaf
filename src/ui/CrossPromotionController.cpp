/*
 * Offers a swipeable panel of advertised apps whose pictures are kept on disk. LoadConfigs parses
 * the stored or bundled configuration, checks each picture's file and starts a download for the
 * missing ones; it needs the folder path that Start sets. Show then fills one page and one dot per
 * entry and fades the panel in, and YieldHide undoes this. With a screen manager, opening and
 * closing go through the screen's callbacks installed in Start; without one, the controller fades
 * by itself.
 */
#include "ui/CrossPromotionController.h"

#include "engine/Digest.h"
#include "engine/Engine.h"
#include "engine/EventSystem.h"
#include "engine/Files.h"
#include "engine/FrameCode.h"
#include "engine/Http.h"
#include "engine/Images.h"
#include "engine/Json.h"
#include "engine/Logger.h"
#include "engine/Object.h"
#include "engine/PageScroll.h"
#include "engine/Platform.h"
#include "engine/Resources.h"
#include "engine/Services.h"
#include "engine/TextureStore.h"
#include "engine/Tween.h"
#include "engine/Ui.h"
#include "pieces/PlayerInput.h"
#include "services/Consts.h"
#include "services/PrefsUtils.h"
#include "ui/CrossPromotion_AdPage.h"
#include "ui/PanelScreen.h"
#include "ui/ScreenManager.h"

namespace Tolm {

// The class and Consts each spell this preference key; the build stops if the two drift apart.
static_assert(std::string_view(CrossPromotionController::PREFS_CROSS_PROMOTION_CONFIGS) ==
              Consts::PREFS_CROSS_PROMOTION_CONFIGS.key);

namespace {

// Distance between the centres of neighbouring dots.
constexpr float DOT_SPACING = 34;
// Distance from the lower edge of the pictures to the row of dots.
constexpr float DOT_GAP = 56;

}  // namespace

// Bad input never fails the caller: it gets a configuration without ads. Empty text is passed over
// without an error, since it just means nothing is configured.
CrossPromotionConfigs CrossPromotionConfigs::Parse(std::string_view json) {
    CrossPromotionConfigs configs;
    std::string error;
    const std::optional<nlohmann::ordered_json> document = ParseJson(json, {}, &error);
    if (!document || !document->is_object()) {
        if (!json.empty())
            Logger::LogError("Cross Promotion: the configuration is not a JSON object (" + error +
                             "); nothing is offered");
        return configs;
    }
    // Compared with exactly 1 wherever it is used, so another non-zero number does not switch the
    // panel on.
    configs.enable = GetInt(*document, "enable", 0);
    for (const nlohmann::ordered_json& entry : GetArray(*document, "ads")) {
        if (!entry.is_object()) continue;
        configs.ads.push_back({GetString(entry, "name", ""), GetString(entry, "store_url", ""),
                               GetString(entry, "image_url", "")});
    }
    return configs;
}

// The decoder and the file read share the download's byte limit, so a picture accepted from the
// network is not too large to load later.
ImageLimits CrossPromotionController::Limits() {
    ImageLimits limits;
    limits.maxBytes = HttpLimits::Image().maxBytes;
    return limits;
}

void CrossPromotionController::Start() {
    // The trailing slash matters: file names are appended to this path directly.
    FILE_PATH = engine().settings().dataDir + "/crossPromotion/";
    std::string error;
    if (!engine().platform().files().CreateFolders(FILE_PATH, error))
        Logger::LogError("Cross Promotion: " + error);
    if (PageScrollController* pager = m_References.pageScrollController) pager->SetEnabled(false);
    if (Canvas* canvas = m_References.canvas) canvas->SetEnabled(false);
    _isAdCompletelyDownloaded = false;
    _isOpeningStore = false;
    isShowing = false;
    InitDots();
    if (PanelScreen* screen = m_References.screen) {
        // The screen keeps both callbacks and may call them after this controller is gone; the
        // handle then tests false and the call does nothing.
        const Handle<CrossPromotionController> self = HandleAs<CrossPromotionController>();
        screen->show = [self] {
            if (self) self->FadeIn();
        };
        screen->hide = [self](std::function<void()> hidden) {
            if (self) self->StartTask(self->YieldHide(std::move(hidden)));
        };
    }
}

// Null means the panel stands alone: Update then listens for the back key, and Show and Hide run
// the fades directly.
ScreenMgr::ScreenManager* CrossPromotionController::Screens() const {
    return m_References.screen ? m_References.screen->screenManager : nullptr;
}

TOLM_FRAME_CODE void CrossPromotionController::Update() {
    // On the screen manager the back key presses the close button. Either way only an open panel
    // takes it: touches let through from a hidden one would free the board under the pause
    // popup or the game-over screen.
    if (!Screens() && isShowing && engine().eventSystem().cancelPressed()) Hide();
}

void CrossPromotionController::OnApplicationFocus(bool hasFocus) {
    if (hasFocus && _isOpeningStore && isShowing) Hide();
}

void CrossPromotionController::LoadConfigs() {
    std::string json = PrefsUtils::GetString(Consts::PREFS_CROSS_PROMOTION_CONFIGS);
    if (json.empty()) {
        // The bundled text is copied into the preferences, so later loads read the stored copy
        // until something replaces it.
        json = engine().resources().LoadText(CONFIGS_RESOURCE).value_or("");
        PrefsUtils::SetString(Consts::PREFS_CROSS_PROMOTION_CONFIGS, json);
    }
    _configs = CrossPromotionConfigs::Parse(json);
    ValidateAndDownloadImages();
}

std::string CrossPromotionController::Md5Sum(std::string_view text) const {
    static constexpr char HEX[] = "0123456789abcdef";
    const Digest* digest = engine().services().digest;
    if (!digest) return std::string(32, '0');
    std::string out;
    // Two digits per byte, high half first: 0xAF gives "af". A 16-byte digest thus becomes a
    // 32-character file name, whatever characters the URL holds.
    for (uint8_t byte : digest->Md5(text)) {
        out += HEX[byte >> 4];
        out += HEX[byte & 15];
    }
    return out;
}

std::string CrossPromotionController::FileFor(const std::string& url) const {
    return FILE_PATH + Md5Sum(url);
}

void CrossPromotionController::ValidateAndDownloadImages() {
    if (_configs.ads.empty()) return;
    // Assumed true until an entry proves otherwise. A download that ends does not raise the flag
    // itself; that takes another pass which finds every picture in place.
    _isAdCompletelyDownloaded = true;
    Files& files = engine().platform().files();
    for (const CrossPromotionConfigs_SingleAd& ad : _configs.ads) {
        const std::string fileName = Md5Sum(ad.image_url);
        bool present = files.Exists(FILE_PATH + fileName);
        // Only a panel that may show needs its pictures decoded now; a stored file that no longer
        // decodes is deleted there and fetched again.
        if (present && _configs.enable == 1) present = LoadSprite(fileName) != nullptr;
        if (present) continue;
        // insert reports false for a name already in the set, which also keeps a repeated pass
        // from starting a second download while the first still runs.
        _isAdCompletelyDownloaded = false;
        // Two entries with one picture share its file and its download.
        if (m_Downloading.insert(fileName).second) StartTask(DownloadImage(ad.image_url, fileName));
    }
}

// The strings are taken by value because the task outlives the call: references to the caller's
// locals would dangle after the first co_await.
Task CrossPromotionController::DownloadImage(std::string url, std::string fileName) {
    HttpClient* http = engine().services().http;
    std::unique_ptr<HttpDownload> download =
        http ? http->Get(url, HttpLimits::Image()) : std::unique_ptr<HttpDownload>();
    if (!download) {
        Logger::LogError("Error while downloading the image " + url + " | no HTTP client");
        m_Downloading.erase(fileName);
        co_return;
    }
    HttpDownload* transfer = download.get();
    while (!transfer->isDone()) co_await NextFrame();
    const std::string error = transfer->error();
    if (!error.empty()) {
        Logger::LogError("Error while downloading the image " + url + " | " + error);
    } else {
        const std::vector<uint8_t> bytes = transfer->bytes();
        const std::string_view body(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        // Only a whole picture becomes a file: what does not decode is never stored.
        std::string reason;
        // The decoded pixels are thrown away here, as decoding serves only as a test; LoadSprite
        // decodes the file again when a sprite is needed. The first step that fails logs its
        // reason and skips the rest.
        const ImageDecoder* decoder = engine().services().images;
        if (!decoder) {
            Logger::LogError("Error while downloading the image " + url + " | no image decoder");
        } else if (!decoder->Decode(body, Limits(), reason)) {
            Logger::LogError("Error while downloading the image " + url + " | " + reason);
        } else if (!engine().platform().files().WriteAtomically(FILE_PATH + fileName, body, reason)) {
            Logger::LogError("Error while downloading the image " + url + " | " + reason);
        }
    }
    download.reset();
    // Cleared after success and failure alike, so a later pass may try a failed picture again.
    // There is no retry within this task.
    m_Downloading.erase(fileName);
}

// Sprites are cached by file name, so a picture is decoded once however often the panel opens.
// Failures are not cached, and the next call reads the file again.
SpritePtr CrossPromotionController::LoadSprite(const std::string& fileName) {
    if (auto found = m_Sprites.find(fileName); found != m_Sprites.end()) return found->second;
    const std::string path = FILE_PATH + fileName;
    Files& files = engine().platform().files();
    std::string bytes, error;
    const ImageLimits limits = Limits();
    if (files.Read(path, limits.maxBytes, bytes, error) != Files::ReadStatus::Ok) {
        // A failed read that carries no error text is passed over in silence.
        if (!error.empty()) Logger::LogError("Cross Promotion: " + error);
        return nullptr;
    }
    const ImageDecoder* decoder = engine().services().images;
    std::optional<DecodedImage> image = decoder ? decoder->Decode(bytes, limits, error) : std::nullopt;
    // Null tells the validation pass to download the picture at once; in Show the page merely gets
    // no sprite.
    if (!image) {
        Logger::LogError("Cross Promotion: " + path + " no longer decodes (" + error +
                         "); it is fetched again");
        std::string removeError;
        if (!files.Remove(path, removeError)) Logger::LogError("Cross Promotion: " + removeError);
        return nullptr;
    }
    TextureStore& textures = engine().textures();
    auto sprite = std::make_shared<Sprite>();
    sprite->texture =
        textures.Create("crossPromotion/" + fileName, image->width, image->height, std::move(image->rgba));
    // Only the pixel buffer was moved into the texture, so width and height are still valid here.
    sprite->pixelRect = {0, 0, float(image->width), float(image->height)};
    sprite->pivot = {0.5f, 0.5f};
    m_Sprites[fileName] = sprite;
    return sprite;
}

bool CrossPromotionController::CanShowCrossPromotion() const {
    return _configs.enable == 1 && !_configs.ads.empty() && _isAdCompletelyDownloaded;
}

// Collects the dots already placed in the container; GetDot appends to this list when there are
// more ads than dots.
void CrossPromotionController::InitDots() {
    _dots.clear();
    if (GameObject* container = m_References.dotContainer)
        for (GameObject* child : container->children())
            if (Image* dot = child->GetComponent<Image>()) _dots.push_back(dot);
}

void CrossPromotionController::InitPages() {
    _adsPages.clear();
    if (GameObject* container = m_References.pageContainer)
        for (GameObject* child : container->children())
            if (auto* page = child->GetComponent<CrossPromotion_AdPage>()) _adsPages.push_back(page);
}

Image* CrossPromotionController::GetDot(int index) {
    if (index < 0) return nullptr;
    // Grows the row up to the index: with two dots, asking for index 4 makes three more. If the
    // factory is absent or returns null, the result is null, which callers have to check.
    while (int(_dots.size()) <= index && m_References.makeDot && m_References.dotContainer) {
        Image* dot = m_References.makeDot(m_References.dotContainer);
        if (!dot) break;
        dot->gameObject().SetLocalScale({1, 1, 1});
        _dots.push_back(dot);
    }
    return index < int(_dots.size()) ? _dots[size_t(index)] : nullptr;
}

void CrossPromotionController::LayOutDots() {
    // The row of dots sits under the pictures, whose height follows the first one.
    const RectTransform* viewport = m_References.pageScrollRectTransform;
    // Show sets the viewport's height before this runs. A viewport at y 0 and 600 high puts the
    // row at -300 - 56 = -356.
    if (auto* row =
            m_References.dotContainer ? m_References.dotContainer->GetComponent<RectTransform>() : nullptr;
        row && viewport)
        row->SetAnchoredPosition({row->anchoredPosition().x,
                                  viewport->anchoredPosition().y - viewport->sizeDelta().y / 2 - DOT_GAP});
    const int count = int(_configs.ads.size());
    for (int i = 0; i < count; ++i)
        if (Image* dot = GetDot(i))
            if (auto* rect = dot->gameObject().GetComponent<RectTransform>())
                rect->SetAnchoredPosition({(float(i) - float(count - 1) / 2) * DOT_SPACING, 0});
}

void CrossPromotionController::Show() {
    isShowing = true;
    InitPages();
    // Pages are reused between openings, so all are switched off first; those beyond the current
    // number of ads then stay hidden.
    for (CrossPromotion_AdPage* page : _adsPages) page->gameObject().SetActive(false);
    for (size_t i = 0; i < _configs.ads.size(); ++i) {
        if (_adsPages.size() <= i) {
            CrossPromotion_AdPage* page = m_References.makePage && m_References.pageContainer
                                              ? m_References.makePage(m_References.pageContainer)
                                              : nullptr;
            if (!page) break;
            page->gameObject().SetLocalScale({1, 1, 1});
            // Kept inactive until it has its position, as the activation below serves new and
            // reused pages alike.
            page->gameObject().SetActive(false);
            _adsPages.push_back(page);
        }
        const CrossPromotionConfigs_SingleAd& ad = _configs.ads[i];
        const SpritePtr sprite = LoadSprite(Md5Sum(ad.image_url));
        CrossPromotion_AdPage* page = _adsPages[i];
        const PageScrollController* pager = m_References.pageScrollController;
        // Pages lie side by side, one page width apart, in the order of the configuration.
        if (auto* rect = page->gameObject().GetComponent<RectTransform>(); rect && pager)
            rect->SetAnchoredPosition({float(i) * pager->pageWidth(), 0});
        page->gameObject().SetActive(true);
        page->Init(this, sprite, ad.store_url);
        if (i == 0 && sprite && sprite->pixelRect.width > 0)
            if (RectTransform* viewport = m_References.pageScrollRectTransform) {
                const float width = viewport->sizeDelta().x;
                // Keeps the width and takes the first picture's proportions: a 600 wide viewport
                // with a 1200 x 900 picture becomes 450 high. The other pages share that height.
                viewport->SetSizeDelta({width, width / sprite->pixelRect.width * sprite->pixelRect.height});
            }
    }
    LayOutDots();
    if (PageScrollController* pager = m_References.pageScrollController) {
        pager->SetEnabled(true);
        pager->SetPageCount(int(_configs.ads.size()));
        // Added before GoToPage so that a page change it reports already reaches the dots. The
        // handle guards against a controller destroyed while the pager lives on.
        pager->AddPageChangedListener([self = HandleAs<CrossPromotionController>()](int page) {
            if (CrossPromotionController* live = self.get()) live->HandlePageChanged(page);
        });
        pager->GoToPage(0);
    }
    if (ScreenMgr::ScreenManager* screens = Screens())
        screens->ShowScreen(m_References.screen, true);
    else
        FadeIn();
}

void CrossPromotionController::FadeIn() {
    // The canvas is enabled first, or the fade would run unseen. The fade starts from the current
    // alpha, which YieldHide leaves at 0.
    if (Canvas* canvas = m_References.canvas) canvas->SetEnabled(true);
    if (CanvasGroup* group = m_References.containerCanvasGroup)
        Tweens::ToFloat(
            &group->gameObject(), [group] { return group->alpha(); },
            [group](float a) { group->SetAlpha(a); }, 1, FADE_SECONDS);
}

void CrossPromotionController::HandlePageChanged(int currentPage) {
    for (int i = 0; i < int(_configs.ads.size()); ++i)
        if (Image* dot = GetDot(i))
            dot->SetColor(Color{1, 1, 1, i == currentPage ? 1.0f : INACTIVE_DOT_ALPHA});
}

bool CrossPromotionController::isSwipingPages() const {
    const PageScrollController* pager = m_References.pageScrollController;
    return pager && pager->isSwiping();
}

void CrossPromotionController::Hide() {
    // A screen on the stack is closed by its manager, whose hide callback leads to the same
    // YieldHide with a continuation to call at the end.
    if (ScreenMgr::ScreenManager* screens = Screens(); screens && screens->IsOnStack(m_References.screen))
        screens->Hide(m_References.screen);
    else
        StartTask(YieldHide());
}

Task CrossPromotionController::YieldHide(std::function<void()> hidden) {
    if (PageScrollController* pager = m_References.pageScrollController)
        pager->RemoveAllPageChangedListeners();
    if (CanvasGroup* group = m_References.containerCanvasGroup) {
        Completion faded;
        Tweens::ToFloat(
            &group->gameObject(), [group] { return group->alpha(); },
            [group](float a) { group->SetAlpha(a); }, 0, FADE_SECONDS)
            .OnComplete(faded.Callback());
        co_await faded;
        // Sets the exact end value rather than relying on the tween's last step.
        group->SetAlpha(0);
    }
    if (Canvas* canvas = m_References.canvas) canvas->SetEnabled(false);
    if (PageScrollController* pager = m_References.pageScrollController) pager->SetEnabled(false);
    isShowing = false;
    // Touches come back only after the fade and with isShowing already false, so the tap that
    // closes the panel does not reach the board.
    if (PlayerInput* input = m_References.input) input->EnableTouch(true);
    // Called last, when the panel is fully put away, so whoever waits for it finds the canvas off
    // and touch restored.
    if (hidden) hidden();
}

void CrossPromotionController::ReleaseReferences() {
    BaseBehaviour::ReleaseReferences();
    // Clearing the sprite cache gives up this controller's share of each picture; a sprite lives
    // on only while another owner holds it.
    ReleaseFields(m_References, _dots, _adsPages, _configs, m_Downloading, m_Sprites);
}

}  // namespace Tolm
