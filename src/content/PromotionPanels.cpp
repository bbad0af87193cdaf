/*
 * Assembles two overlay panels in code, the rating prompt and the cross-promotion pager, and
 * paints the star and cup textures that the prompt shows. Each builder makes a canvas with its
 * controller on the root object, then a stretched child that holds what is seen, and collects
 * pointers to the parts in a References struct. That struct is handed to the controller once it is
 * filled. Both panels are built in a hidden state, and showing them is left to their controllers.
 * When a screen manager is given, the stretched child is also registered with it as a screen,
 * together with the button that cancels it.
 */
#include "content/PromotionPanels.h"

#include <cmath>
#include <vector>

#include "content/Art.h"
#include "content/HudWidgets.h"
#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/PageScroll.h"
#include "engine/ScreenSize.h"
#include "engine/Ui.h"
#include "ui/CanvasResize.h"
#include "ui/CrossPromotionController.h"
#include "ui/CrossPromotion_AdPage.h"
#include "ui/GUIRating.h"
#include "ui/PanelScreen.h"
#include "ui/ScreenManager.h"

namespace Tolm {

namespace {

// Above the game's panels and the waiting indicator, below the menu, the loading screen and the
// transition cover.
constexpr int CROSS_PROMOTION_ORDER = 240;
// Shared by both canvases, so the positions and sizes below are all in the same units.
constexpr Vector2 REFERENCE_RESOLUTION{SCREEN_WIDTH, REFERENCE_SCREEN_HEIGHT};
// One page per screen width, so the neighbours wait off screen until a swipe brings them in.
constexpr float PAGE_SPACING = SCREEN_WIDTH;
// Not PAGE_SIZE: musl, the web build's C library, defines that as a macro.
constexpr Vector2 PROMOTION_PAGE_SIZE{600, 600};
constexpr float DOT_SIZE = 18;
// Over the game-over screen and the cross promotion, below the menu and the covers.
constexpr int RATING_ORDER = 245;
constexpr int STAR_COUNT = 5;

// Paints a shape given by `inside` (texture pixels from the top left) with 4 × 4 samples a pixel
// where the shape's edge may cross it. A pixel whose centre and the centres of its eight
// neighbours agree is wholly in or out: an edge through it would have a neighbour's centre on
// its other side, and these shapes have no detail thinner than a pixel.
template <class Inside>
void FillShape(PixelCanvas& canvas, Color color, Inside inside) {
    const int w = canvas.width(), h = canvas.height();
    // One byte per pixel centre with a border of one pixel all round, so the neighbour test needs
    // no bounds checks: a 240 by 240 canvas takes 242 by 242 entries. `inside` is therefore also
    // asked about points just off the canvas, such as -0.5, and must cope with them.
    std::vector<unsigned char> centre(size_t(w + 2) * size_t(h + 2));
    for (int y = -1; y <= h; ++y)
        for (int x = -1; x <= w; ++x)
            centre[size_t(y + 1) * size_t(w + 2) + size_t(x + 1)] = inside(x + 0.5f, y + 0.5f);
    // Shifts by one for the border, so x and y may run from -1 to the width and height.
    const auto at = [&](int x, int y) { return centre[size_t(y + 1) * size_t(w + 2) + size_t(x + 1)]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char here = at(x, y);
            bool edge = false;
            for (int dy = -1; dy <= 1 && !edge; ++dy)
                for (int dx = -1; dx <= 1; ++dx) edge |= at(x + dx, y + dy) != here;
            // A pixel away from the edge is settled by its centre alone, as all 16 samples or
            // none; the sampling below runs just along the outline.
            int hits = here ? 16 : 0;
            if (edge) {
                hits = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx) hits += inside(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4);
            }
            if (hits == 0) continue;
            // Coverage scales the colour's own alpha: 8 hits of 16 halve it. The result is blended
            // over what the canvas holds, so shapes painted later lie on top.
            Color c = color;
            c.a *= float(hits) / 16;
            canvas.Over(x, y, c);
        }
}

// A five-pointed star, point up, white for tinting.
int StarTexture(TextureStore& textures, int size) {
    // The size is part of the name, so textures of different sizes do not share an entry.
    return FindOrCreateTexture(
        textures, "rating_star_" + std::to_string(size), size, size, [size](PixelCanvas& c) {
            Vector2 corners[10];
            // Outer and inner corners alternate every 36 degrees, starting at the top. The star's
            // lower tips reach less far from its centre than the top one, so the centre is moved
            // down by 4 % of the size: at 84 pixels the margins become about 5 above and 6 below,
            // where they would be 1.7 and 9.4.
            const float centre = size / 2.0f, outer = size * 0.48f, inner = outer * 0.42f;
            for (int k = 0; k < 10; ++k) {
                const float angle = float(M_PI) / 2 + float(k) * float(M_PI) / 5;
                const float r = k % 2 == 0 ? outer : inner;
                corners[k] = {centre + r * std::cos(angle), centre + 0.04f * size - r * std::sin(angle)};
            }
            FillShape(c, Color::White(), [&corners](float x, float y) {
                // Even-odd test: counts the outline's edges that lie to the right of the point,
                // and an odd count means inside. Starting j at 9 closes the outline from the last
                // corner to the first. The comparison of the two heights comes first and rules out
                // level edges, which would divide by zero.
                bool in = false;
                for (int i = 0, j = 9; i < 10; j = i++)
                    if ((corners[i].y > y) != (corners[j].y > y) &&
                        x < (corners[j].x - corners[i].x) * (y - corners[i].y) /
                                    (corners[j].y - corners[i].y) +
                                corners[i].x)
                        in = !in;
                return in;
            });
        });
}

// A trophy cup: the bowl with its two handles, a stem and a base, in gold with a lighter rim.
int CupTexture(TextureStore& textures, int size) {
    return FindOrCreateTexture(
        textures, "rating_cup_" + std::to_string(size), size, size, [size](PixelCanvas& c) {
            const float s = float(size);
            const float cx = s / 2, top = s * 0.12f, bowlHalf = s * 0.27f, bowlBottom = s * 0.56f;
            // The fourth power keeps the sides steep before they round off: halfway down, the bowl
            // still has 97 % of its half width. Even powers would mirror the shape upwards, hence
            // the test against `top`.
            auto bowl = [=](float x, float y) {
                const float dx = (x - cx) / bowlHalf, dy = (y - top) / (bowlBottom - top);
                return y >= top && dy <= 1 && dx * dx + dy * dy * dy * dy <= 1;
            };
            // Each handle is the outer half of a ring centred on the bowl's side. At 240 pixels
            // the ring runs from radius 22.8 to 39.6, so it ends at 224.4 on the right, within the
            // texture.
            auto handles = [=](float x, float y) {
                const float hy = top + s * 0.14f, r = s * 0.13f, w = s * 0.035f;
                for (float side : {-1.0f, 1.0f}) {
                    const float hx = cx + side * bowlHalf;
                    const float d = std::hypot(x - hx, y - hy);
                    if ((x - hx) * side > 0 && std::fabs(d - r) <= w) return true;
                }
                return false;
            };
            // The stem starts 2 pixels above the bowl's lowest point, where the bowl is still
            // wider than the stem at 240 pixels, and ends below the top of the upper base plate,
            // so no gap shows at either joint.
            auto stem = [=](float x, float y) {
                return std::fabs(x - cx) <= s * 0.05f && y >= bowlBottom - 2 && y <= s * 0.76f;
            };
            const Color gold = Color::Rgb(251, 188, 5), light = Color::Rgb(255, 224, 120);
            // Painted as one union: separate fills would each soften their own edges and leave
            // faint seams where the parts meet.
            FillShape(c, gold, [=](float x, float y) { return bowl(x, y) || handles(x, y) || stem(x, y); });
            c.FillRoundedRect({s * 0.3f, s * 0.74f, s * 0.4f, s * 0.07f}, s * 0.02f, gold);
            c.FillRoundedRect({s * 0.24f, s * 0.8f, s * 0.52f, s * 0.1f}, s * 0.03f, gold);
            // Follows the gold so that it covers the bowl's flat top edge.
            c.FillRoundedRect({cx - bowlHalf, top - s * 0.02f, 2 * bowlHalf, s * 0.05f}, s * 0.025f, light);
            // A translucent ellipse on the left of the bowl, as a gleam; it comes last because it
            // blends with the gold beneath.
            FillShape(c, Color{1, 1, 1, 0.35f}, [=](float x, float y) {
                const float dx = (x - (cx - bowlHalf * 0.45f)) / (s * 0.05f),
                            dy = (y - (top + s * 0.17f)) / (s * 0.12f);
                return dx * dx + dy * dy <= 1;
            });
        });
}

Canvas* AddPanelCanvas(Engine& engine, const std::string& name, int order) {
    auto* canvas = engine.CreateObject(name)->AddComponent<Canvas>();
    canvas->SetReferenceResolution(REFERENCE_RESOLUTION);
    canvas->SetMatchWidthOrHeight(0);
    canvas->SetSortingOrder(order);
    return canvas;
}

// Used here for the first page and passed to the controller as its way to make further ones. The
// number in the name is the child count plus one, so an empty container gives
// "CrossPromotionPage1". Pages start at the container's centre; they are not spaced out here.
CrossPromotion_AdPage* AddPage(GameObject* container) {
    const std::string name = "CrossPromotionPage" + std::to_string(container->children().size() + 1);
    RectTransform* rect = AddRect(container, name, {0, 0}, PROMOTION_PAGE_SIZE);
    GameObject* object = &rect->gameObject();
    auto* image = object->AddComponent<Image>();
    auto* page = object->AddComponent<CrossPromotion_AdPage>();
    page->SetReferences(rect, image);
    // The button comes after the page component because its handler is bound to it; a press after
    // the page is gone does nothing.
    object->AddComponent<Button>()->onClick = Bind(page, &CrossPromotion_AdPage::OnAdPressed);
    return page;
}

Image* AddDot(GameObject* container) {
    const std::string name = "CrossPromotionDot" + std::to_string(container->children().size() + 1);
    // A radius of half the size turns the square panel into a disc.
    Image* dot = AddPanel(container, name, {0, 0}, {DOT_SIZE, DOT_SIZE}, DOT_SIZE / 2, HudStyle::TEXT);
    dot->SetRaycastTarget(false);
    return dot;
}

}  // namespace

GUIRating* BuildRating(Engine& engine, PlayerInput* input, ScreenMgr::ScreenManager* screens,
                       std::function<void()> onOpeningStore) {
    Canvas* canvas = AddPanelCanvas(engine, "Rating", RATING_ORDER);
    GameObject* root = &canvas->gameObject();
    auto* rating = root->AddComponent<GUIRating>();
    // The controller sits on the root and the visible parts under this child, so the child can be
    // switched off without the controller.
    GameObject* popup = &AddStretch(root, "RatingPopup")->gameObject();
    GUIRating::References refs;
    refs.container = popup;
    // Starts fully clear, and the container below starts at its hidden height, so the prompt is
    // out of view until the controller brings it in.
    refs.shadowImage = AddCover(popup, "RatingShadow", Color{0, 0, 0, 0});

    // The rows are measured from the panel's centre with y upwards, and the panel spans -400 to
    // 400. From the top: cup 334 to 94, title 83 to 13, message 12 to -28, stars -55 to -145, like
    // button -184 to -296, later button -314 to -378. Making one taller means moving its
    // neighbours.
    const Vector2 size{600, 800};
    refs.containerRectTrans = AddRect(popup, "RatingContainer", {0, GUIRating::HIDDEN_Y}, size);
    GameObject* panel = &refs.containerRectTrans->gameObject();
    AddFramedPanel(panel, "RatingPanel", {0, 0}, size, 44);
    TextureStore& textures = engine.textures();
    Image* cup = AddRect(panel, "RatingCup", {0, 214}, {240, 240})->gameObject().AddComponent<Image>();
    cup->SetSprite(HudSprite(textures, CupTexture(textures, 240)));
    cup->SetRaycastTarget(false);
    refs.cupRectTrans = cup->gameObject().GetComponent<RectTransform>();
    AddLabel(panel, "RatingTitle", "ENJOYING TOLM?", {0, 48}, {560, 70}, 48, HudStyle::TEXT);
    AddLabel(panel, "RatingMessage", "A few stars help other players find it", {0, -8}, {560, 40}, 28,
             HudStyle::SUBTLE, false);
    refs.starContainerRectTrans = AddRect(panel, "RatingStars", {0, -100}, {500, 90});
    // Index 2 is the middle star, so the row is centred for a count of five: the centres are -192,
    // -96, 0, 96 and 192, with gaps of 12 between stars 84 wide. Another STAR_COUNT needs another
    // offset.
    for (int k = 0; k < STAR_COUNT; ++k) {
        Image* star = AddRect(&refs.starContainerRectTrans->gameObject(),
                              "RatingStar" + std::to_string(k + 1), {(float(k) - 2) * 96, 0}, {84, 84})
                          ->gameObject()
                          .AddComponent<Image>();
        star->SetSprite(HudSprite(textures, StarTexture(textures, 84)));
        star->SetColor(HudStyle::GOLD);
        star->SetRaycastTarget(false);
    }
    Button* like = AddButton(panel, "RatingLikeButton", {0, -240}, {400, 112}, 34, HudStyle::ACCENT,
                             Bind(rating, &GUIRating::OpenRate));
    AddLabel(&like->gameObject(), "RatingLikeLabel", "RATE 5 STARS", {0, 0}, {400, 112}, 40, HudStyle::TEXT);
    refs.likeButtonRectTrans = like->gameObject().GetComponent<RectTransform>();
    Button* later = AddButton(panel, "RatingLaterButton", {0, -346}, {240, 64}, 24, HudStyle::CONTROL,
                              Bind(rating, &GUIRating::Hide));
    AddLabel(&later->gameObject(), "RatingLaterLabel", "Later", {0, 0}, {240, 64}, 30, HudStyle::SUBTLE);
    refs.input = input;
    refs.onOpeningStore = std::move(onOpeningStore);
    if (screens) {
        auto* screen = popup->AddComponent<PanelScreen>();
        // Over the game-over screen, which stays in view beneath the shadow.
        screen->layerPriority = ScreenMgr::LayerPriority::Alert;
        screen->hideCurrent = false;
        // Priority and hideCurrent are set before this call, so the manager is given a finished
        // screen.
        ScreenMgr::RegisterScreen(*screens, *screen, later);
        refs.screen = screen;
    }
    // Moves the struct away, so every reference has to be filled in before this point.
    rating->SetReferences(std::move(refs));
    root->AddComponent<CanvasResize>();
    return rating;
}

CrossPromotionController* BuildCrossPromotion(Engine& engine, PlayerInput* input,
                                              ScreenMgr::ScreenManager* screens) {
    Canvas* canvas = AddPanelCanvas(engine, "CrossPromotion", CROSS_PROMOTION_ORDER);
    GameObject* root = &canvas->gameObject();
    auto* controller = root->AddComponent<CrossPromotionController>();
    GameObject* container = &AddStretch(root, "CrossPromotionContainer")->gameObject();
    auto* group = container->AddComponent<CanvasGroup>();
    // Hides the shadow, title, pager, dots and close button together through the group, without
    // touching their own colours.
    group->SetAlpha(0);
    // Added before its siblings so that they are drawn over it.
    AddCover(container, "CrossPromotionShadow", Color{0.05f, 0.06f, 0.11f, 0.94f});
    AddLabel(container, "CrossPromotionTitle", "MORE GAMES", {0, 470}, {600, 80}, 54, HudStyle::TEXT);

    RectTransform* viewport =
        AddRect(container, "CrossPromotionPager", {0, 40}, {PAGE_SPACING, PROMOTION_PAGE_SIZE.y});
    // Transparent, yet it takes the finger between and beside the pages.
    viewport->gameObject().AddComponent<Image>()->SetColor(Color{0, 0, 0, 0});
    auto* pager = viewport->gameObject().AddComponent<PageScrollController>();
    // Height zero is enough, as pages are placed from this rectangle's centre and bring their own
    // size.
    RectTransform* pages = AddRect(&viewport->gameObject(), "CrossPromotionPages", {0, 0}, {PAGE_SPACING, 0});
    pager->Configure(viewport, pages, PAGE_SPACING);
    GameObject* pageContainer = &pages->gameObject();
    // The first page exists from the start but stays inactive, so an empty image is not shown.
    AddPage(pageContainer)->gameObject().SetActive(false);

    GameObject* dots = &AddRect(container, "CrossPromotionDots", {0, -330}, {600, DOT_SIZE})->gameObject();
    AddDot(dots);
    // The empty label gives the icon alone, 47 units in a button of 84. The button's lower edge is
    // at 518, just above the title's box, which ends at 510.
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
    // The controller gets the same functions that made the first page and dot, so later ones have
    // the same size, components and naming.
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
