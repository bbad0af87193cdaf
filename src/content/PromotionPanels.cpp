#include "content/PromotionPanels.h"

#include "content/HudWidgets.h"
#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/PageScroll.h"
#include "engine/ScreenSize.h"
#include "engine/Ui.h"
#include "ui/CanvasResize.h"
#include "ui/CrossPromotionController.h"
#include "ui/CrossPromotion_AdPage.h"
#include "ui/PanelScreen.h"
#include "ui/ScreenManager.h"

namespace Tolm {

namespace {

// Above the game's panels and the waiting indicator, below the menu, the loading screen and the
// transition cover.
constexpr int CROSS_PROMOTION_ORDER = 240;
constexpr Vector2 REFERENCE_RESOLUTION{SCREEN_WIDTH, REFERENCE_SCREEN_HEIGHT};
// One page per screen width, so the neighbours wait off screen until a swipe brings them in.
constexpr float PAGE_SPACING = SCREEN_WIDTH;
constexpr Vector2 PAGE_SIZE{600, 600};
constexpr float DOT_SIZE = 18;

Canvas* AddPanelCanvas(Engine& engine, const std::string& name, int order) {
    auto* canvas = engine.CreateObject(name)->AddComponent<Canvas>();
    canvas->SetReferenceResolution(REFERENCE_RESOLUTION);
    canvas->SetMatchWidthOrHeight(0);
    canvas->SetSortingOrder(order);
    return canvas;
}

CrossPromotion_AdPage* AddPage(GameObject* container) {
    const std::string name = "CrossPromotionPage" + std::to_string(container->children().size() + 1);
    RectTransform* rect = AddRect(container, name, {0, 0}, PAGE_SIZE);
    GameObject* object = &rect->gameObject();
    auto* image = object->AddComponent<Image>();
    auto* page = object->AddComponent<CrossPromotion_AdPage>();
    page->SetReferences(rect, image);
    object->AddComponent<Button>()->onClick = Bind(page, &CrossPromotion_AdPage::OnAdPressed);
    return page;
}

Image* AddDot(GameObject* container) {
    const std::string name = "CrossPromotionDot" + std::to_string(container->children().size() + 1);
    Image* dot = AddPanel(container, name, {0, 0}, {DOT_SIZE, DOT_SIZE}, DOT_SIZE / 2, HudStyle::TEXT);
    dot->SetRaycastTarget(false);
    return dot;
}

}  // namespace

CrossPromotionController* BuildCrossPromotion(Engine& engine, PlayerInput* input,
                                              ScreenMgr::ScreenManager* screens) {
    Canvas* canvas = AddPanelCanvas(engine, "CrossPromotion", CROSS_PROMOTION_ORDER);
    GameObject* root = &canvas->gameObject();
    auto* controller = root->AddComponent<CrossPromotionController>();
    GameObject* container = &AddStretch(root, "CrossPromotionContainer")->gameObject();
    auto* group = container->AddComponent<CanvasGroup>();
    group->SetAlpha(0);
    AddCover(container, "CrossPromotionShadow", Color{0.05f, 0.06f, 0.11f, 0.94f});
    AddLabel(container, "CrossPromotionTitle", "MORE GAMES", {0, 470}, {600, 80}, 54, HudStyle::TEXT);

    RectTransform* viewport = AddRect(container, "CrossPromotionPager", {0, 40}, {PAGE_SPACING, PAGE_SIZE.y});
    // Transparent, yet it takes the finger between and beside the pages.
    viewport->gameObject().AddComponent<Image>()->SetColor(Color{0, 0, 0, 0});
    auto* pager = viewport->gameObject().AddComponent<PageScrollController>();
    RectTransform* pages = AddRect(&viewport->gameObject(), "CrossPromotionPages", {0, 0}, {PAGE_SPACING, 0});
    pager->Configure(viewport, pages, PAGE_SPACING);
    GameObject* pageContainer = &pages->gameObject();
    AddPage(pageContainer)->gameObject().SetActive(false);

    GameObject* dots = &AddRect(container, "CrossPromotionDots", {0, -330}, {600, DOT_SIZE})->gameObject();
    AddDot(dots);
    Button* close =
        AddIconButton(container, "CrossPromotionCloseButton", HudIcon::Close, "", {280, 560}, {84, 84},
                      HudStyle::CONTROL, Bind(controller, &CrossPromotionController::Hide));

    CrossPromotionController::References refs;
    refs.canvas = canvas;
    refs.containerCanvasGroup = group;
    refs.pageScrollController = pager;
    refs.pageScrollRectTransform = viewport;
    refs.pageContainer = pageContainer;
    refs.dotContainer = dots;
    refs.makePage = AddPage;
    refs.makeDot = AddDot;
    refs.input = input;
    if (screens) {
        // On the container: the manager hides the screen's object, and the controller, which
        // keeps downloading, must not go with it.
        auto* screen = container->AddComponent<PanelScreen>();
        screen->layerPriority = ScreenMgr::LayerPriority::Popup;
        ScreenMgr::RegisterScreen(*screens, *screen, close);
        refs.screen = screen;
    }
    controller->SetReferences(std::move(refs));
    root->AddComponent<CanvasResize>();
    return controller;
}

}  // namespace Tolm
