/*
 * Checks how UI rectangles are laid out and what reaches the draw list. Tests build a tree of
 * RectTransforms under a canvas with MakeRect or MakeImage, change something, then compare either
 * world corners or the quads that Build collects. The two use different axes: world rectangles
 * measure y upwards from the bottom, drawn quads downwards from the top. Expected values are
 * worked out by hand from the anchors, the pivot and the screen size.
 */
#include "engine/Ui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/DrawList.h"
#include "engine/Engine.h"
#include "engine/Logger.h"
#include "engine/TextureStore.h"
#include "support/EngineFixture.h"

namespace Tolm {
namespace {

using Testing::EngineTest;

// Anchors are fractions of the parent's rectangle and the pivot a fraction of the own one, with 0
// at the left and bottom. The position is the pivot's offset from the anchors, and sizeDelta is
// added to the span between them. The tables fill this by position, so the field order matters.
struct Layout {
    Vector2 anchorMin, anchorMax, pivot, position, sizeDelta;
};

RectTransform* MakeRect(Engine& engine, GameObject* parent, const std::string& name, const Layout& l) {
    auto* r = engine.CreateObject(name, parent)->AddComponent<RectTransform>();
    r->SetAnchors(l.anchorMin, l.anchorMax);
    r->SetPivot(l.pivot);
    r->SetSizeDelta(l.sizeDelta);
    r->SetAnchoredPosition(l.position);
    return r;
}

// Bottom-left corner and size, in screen pixels for a screen-space canvas.
Rect WorldRect(const RectTransform& r) {
    Vector3 c[4];
    r.GetWorldCorners(c);
    return {c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y};
}

// Left, top, width, height of a drawn quad in DrawList pixels.
Rect PixelRect(const DrawItem& item) {
    return {item.corners[0].x, item.corners[0].y, item.corners[2].x - item.corners[0].x,
            item.corners[2].y - item.corners[0].y};
}

void ExpectRect(const Rect& actual, const Rect& expected, const std::string& what, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what << " x";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what << " y";
    EXPECT_NEAR(actual.width, expected.width, tolerance) << what << " width";
    EXPECT_NEAR(actual.height, expected.height, tolerance) << what << " height";
}

// A screen-space canvas on the 720 × 1280 screen; with a 720 × 1280 reference one unit is one pixel.
class UiTest : public EngineTest {
protected:
    // The settings go straight to the base so that a derived fixture can choose another screen
    // before the engine exists.
    explicit UiTest(EngineSettings settings = {}) : EngineTest(settings) {
        GameObject* o = E().CreateObject("Canvas");
        canvas = o->AddComponent<Canvas>();
        canvas->SetReferenceResolution({720, 1280});
    }

    // Each call collects a fresh list, so a test can change something and build again without
    // seeing old items.
    DrawList Build() {
        DrawList list;
        E().BuildDrawList(list);
        return list;
    }

    Image* MakeImage(GameObject* parent, const std::string& name, const Layout& l) {
        return MakeRect(E(), parent, name, l)->gameObject().AddComponent<Image>();
    }

    GameObject* root() { return &canvas->gameObject(); }

    Canvas* canvas = nullptr;
};

TEST_F(UiTest, AnchorsSizeDeltaAndPivotPlaceTheRectangle) {
    // The parent spans x 260..660 and y 490..790 on screen (pivot a quarter from its left edge).
    RectTransform* parent =
        MakeRect(E(), root(), "panel", {{.5f, .5f}, {.5f, .5f}, {.25f, .5f}, {}, {400, 300}});
    struct Case {
        const char* name;
        Layout layout;
        Rect screen;
    };
    // For the top right inset, the parent's corner (660, 790) plus (-10, -20) puts the pivot at
    // (650, 770); taking off the size 50 x 40 gives (600, 730). In the top strip the anchors span
    // 400 and the delta -20 leaves a width of 380.
    const Case cases[] = {
        {"centred", {{.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 50}}, {410, 615, 100, 50}},
        {"stretched", {{0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0}}, {260, 490, 400, 300}},
        {"top right inset", {{1, 1}, {1, 1}, {1, 1}, {-10, -20}, {50, 40}}, {600, 730, 50, 40}},
        {"top strip", {{0, 1}, {1, 1}, {.5f, 1}, {0, 0}, {-20, 60}}, {270, 730, 380, 60}},
        {"bottom left", {{0, 0}, {0, 0}, {0, 0}, {5, 5}, {10, 10}}, {265, 495, 10, 10}},
    };
    for (const Case& c : cases) {
        RectTransform* r = MakeRect(E(), &parent->gameObject(), c.name, c.layout);
        ExpectRect(WorldRect(*r), c.screen, c.name);
        EXPECT_EQ(r->anchoredPosition(), c.layout.position) << c.name;
        const Rect local = r->rect();
        // With the pivot on the right edge and a width of 50, the local rectangle starts at x =
        // -50.
        EXPECT_NEAR(local.x, -c.layout.pivot.x * c.screen.width, 1e-3f)
            << c.name << ": rect is pivot-relative";
    }
    // What is drawn is the same rectangle, in pixels from the top.
    MakeRect(E(), &parent->gameObject(), "drawn", cases[2].layout)->gameObject().AddComponent<Image>();
    const DrawList list = Build();
    // Only the last rectangle has an Image; a bare RectTransform draws nothing. Its top edge is at
    // 770 from the bottom, hence 1280 - 770 = 510 from the top.
    ASSERT_EQ(list.items.size(), 1u);
    ExpectRect(PixelRect(list.items[0]), {600, 1280 - 770, 50, 40}, "drawn quad");
}

TEST_F(UiTest, ChildrenKeepTheirAnchoredPositionsWhenTheParentResizes) {
    RectTransform* parent =
        MakeRect(E(), root(), "panel", {{.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {}, {400, 300}});
    RectTransform* corner =
        MakeRect(E(), &parent->gameObject(), "corner", {{1, 1}, {1, 1}, {1, 1}, {-10, -20}, {50, 40}});
    RectTransform* fill =
        MakeRect(E(), &parent->gameObject(), "fill", {{0, 0}, {1, 1}, {.5f, .5f}, {}, {-20, -20}});
    RectTransform* inner =
        MakeRect(E(), &fill->gameObject(), "inner", {{0, 0}, {0, 0}, {0, 0}, {3, 4}, {10, 10}});

    // Only the parent is changed. The new top right corner (660, 690) moves the inset child to
    // (600, 630), and the stretched one becomes 600 - 20 by 100 - 20. The grandchild shows that
    // the change passes down more than one level.
    parent->SetSizeDelta({600, 100});
    // Parent now spans x 60..660, y 590..690.
    ExpectRect(WorldRect(*corner), {600, 630, 50, 40}, "corner follows the corner");
    ExpectRect(WorldRect(*fill), {70, 600, 580, 80}, "stretched child resizes");
    ExpectRect(WorldRect(*inner), {73, 604, 10, 10}, "grandchild follows its resized parent");
    EXPECT_EQ(corner->anchoredPosition(), (Vector2{-10, -20}));

    // Moving the object directly is moving its anchored position.
    corner->gameObject().SetLocalPosition(corner->gameObject().localPosition() + Vector3{5, 0, 0});
    EXPECT_EQ(corner->anchoredPosition(), (Vector2{-5, -20}));
}

TEST_F(UiTest, ValuesThatAreNotNumbersAreRefusedAndLogged) {
    RectTransform* r =
        MakeRect(E(), root(), "bar", {{.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {10, 20}, {200, 100}});
    auto* image = r->gameObject().AddComponent<Image>();
    image->SetFillAmount(0.5f);
    auto* group = r->gameObject().AddComponent<CanvasGroup>();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Starts after the setup, so the count of four below covers just the four refused calls.
    Logger::ScopedCapture log;
    // One bad component refuses the whole vector: the valid 0 is not taken either, and y stays 20.
    // Infinity is treated the same way as NaN.
    r->SetAnchoredPosition({nan, 0});
    r->SetSizeDelta({std::numeric_limits<float>::infinity(), 1});
    image->SetFillAmount(nan);
    group->SetAlpha(nan);
    EXPECT_EQ(r->anchoredPosition(), (Vector2{10, 20}));
    EXPECT_EQ(r->sizeDelta(), (Vector2{200, 100}));
    EXPECT_EQ(image->fillAmount(), 0.5f);
    EXPECT_EQ(group->alpha(), 1);
    EXPECT_EQ(log.errors().size(), 4u);
    EXPECT_TRUE(log.Contains("RectTransform.SetAnchoredPosition: ignored a value that is not a number"));
}

TEST(CanvasScaler, ScaleFactorBlendsWidthAndHeightLogarithmically) {
    struct Case {
        Vector2 screen, reference;
        float match, expected;
    };
    // A match of 0 uses the width ratio alone, so 720 / 1080 holds for both 1280 and 1600 high
    // screens; a match of 1 uses the height ratio, 1280 / 2048 = 0.625. In between, the blend is
    // geometric: half and half gives 0.54127, where a plain average would give 0.546875.
    const Case cases[] = {
        {{720, 1280}, {1080, 1920}, 0, 2.0f / 3},
        {{720, 1600}, {1080, 1920}, 0, 2.0f / 3},
        {{1080, 1920}, {1080, 1920}, 0, 1},
        {{1536, 2048}, {1536, 2048}, 1, 1},
        {{720, 1280}, {1536, 2048}, 1, 0.625f},
        {{720, 960}, {1536, 2048}, 1, 0.46875f},
        {{720, 1280}, {1536, 2048}, 0.5f, 0.54127f},  // sqrt(720/1536 × 1280/2048)
        {{720, 1280}, {0, 2048}, 1, 1},               // a broken reference falls back to 1
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Canvas::ScaleFactorFor(c.screen, c.reference, c.match), c.expected, 1e-4f)
            << c.screen.x << "x" << c.screen.y << " ref " << c.reference.x << "x" << c.reference.y
            << " match " << c.match;
}

class TallUiTest : public UiTest {
protected:
    TallUiTest() : UiTest(Tall()) {}
    // Static because it supplies the argument for the base constructor, which runs before this
    // object's own part exists.
    static EngineSettings Tall() {
        EngineSettings s;
        s.screenHeight = 1600;
        return s;
    }
};

TEST_F(TallUiTest, CanvasUnitsFollowTheScalerAndTheScreen) {
    canvas->SetReferenceResolution({1080, 1920});
    canvas->SetMatchWidthOrHeight(0);  // width: 720 / 1080
    MakeImage(root(), "full", {{0, 0}, {1, 1}, {.5f, .5f}, {}, {}});
    // At 2/3 pixel per unit, 150 units make 100 pixels and the offset of 30 makes 20. The font
    // size goes through the same factor: 60 becomes 40.
    MakeImage(root(), "top bar", {{0, 1}, {1, 1}, {.5f, 1}, {0, -30}, {0, 150}});
    auto* label = MakeRect(E(), root(), "label", {{.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {}, {300, 60}})
                      ->gameObject()
                      .AddComponent<Text>();
    label->SetText("Best");
    label->SetFontSize(60);

    DrawList list = Build();
    ASSERT_EQ(list.items.size(), 3u);
    ExpectRect(PixelRect(list.items[0]), {0, 0, 720, 1600}, "a stretched image covers the screen");
    ExpectRect(PixelRect(list.items[1]), {0, 20, 720, 100}, "150 units tall, 30 below the top");
    EXPECT_NEAR(list.items[2].fontSize, 40, 1e-3f);
    EXPECT_NEAR(canvas->scaleFactor(), 2.0f / 3, 1e-5f);

    // Matching the height and a new screen size are both picked up on the next frame.
    canvas->SetMatchWidthOrHeight(1);
    // Nothing tells the canvas about the new size; the next Build has to read it. With the height
    // matched, 1920 / 1920 gives a factor of 1.
    E().screen().height = 1920;
    E().screen().width = 1080;
    list = Build();
    ExpectRect(PixelRect(list.items[0]), {0, 0, 1080, 1920}, "full screen after the change");
    EXPECT_NEAR(canvas->scaleFactor(), 1, 1e-5f);
}

TEST_F(UiTest, CanvasGroupAlphaMultipliesThroughItsSubtree) {
    GameObject* outer = &MakeRect(E(), root(), "popup", {{0, 0}, {1, 1}, {.5f, .5f}, {}, {}})->gameObject();
    auto* outerGroup = outer->AddComponent<CanvasGroup>();
    outerGroup->SetAlpha(0.5f);
    GameObject* body = &MakeRect(E(), outer, "body", {{0, 0}, {1, 1}, {.5f, .5f}, {}, {}})->gameObject();
    body->AddComponent<CanvasGroup>()->SetAlpha(0.4f);
    Image* image = MakeImage(body, "icon", {{.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {}, {10, 10}});
    // Three factors meet on this image: 0.5 from the outer group, 0.4 from the inner one and its
    // own 0.5, which make 0.1.
    image->SetAlpha(0.5f);
    MakeImage(root(), "outside", {{.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {}, {10, 10}});

    DrawList list = Build();
    ASSERT_EQ(list.items.size(), 2u);
    EXPECT_NEAR(list.items[0].color.a, 0.1f, 1e-6f);
    EXPECT_EQ(list.items[1].color.a, 1) << "a sibling outside the group is untouched";

    outerGroup->SetAlpha(0);
    list = Build();
    // The item left is the sibling outside the group; the icon is dropped from the list, not drawn
    // with alpha 0.
    ASSERT_EQ(list.items.size(), 1u) << "a fully transparent group draws nothing";
}

TEST_F(UiTest, FillAmountAndPreserveAspectShrinkQuadAndUv) {
    const int texture = E().textures().Create("bar", 4, 2, std::vector<uint32_t>(8, 0xffffffffu));
    // The sprite covers the whole 4 x 2 texture, so its full uv is 0..1 and a partial uv equals
    // the filled fraction.
    auto whole = std::make_shared<Sprite>(Sprite{texture, {0, 0, 4, 2}, 100, {.5f, .5f}});
    // 200 × 100 at the screen's centre: pixels x 260..460, y 590..690 from the top.
    Image* image = MakeImage(root(), "bar", {{.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {}, {200, 100}});
    image->SetSprite(whole);
    using M = Image::FillMethod;
    using O = Image::FillOrigin;
    struct Case {
        const char* name;
        Image::Type type;
        M method;
        O origin;
        float amount;
        Rect pixels, uv;
    };
    // The quad and the uv are cut together, so the texture is cropped and not squeezed. Filling
    // 0.4 from the bottom leaves 40 of 100 pixels, starting at 590 + 60 = 650, and v starts at 0.6
    // because v runs downwards too.
    const Case cases[] = {
        {"from left",
         Image::Type::Filled,
         M::Horizontal,
         O::Left,
         0.25f,
         {260, 590, 50, 100},
         {0, 0, 0.25f, 1}},
        {"from right",
         Image::Type::Filled,
         M::Horizontal,
         O::Right,
         0.25f,
         {410, 590, 50, 100},
         {0.75f, 0, 0.25f, 1}},
        {"from bottom",
         Image::Type::Filled,
         M::Vertical,
         O::Bottom,
         0.4f,
         {260, 650, 200, 40},
         {0, 0.6f, 1, 0.4f}},
        {"from top", Image::Type::Filled, M::Vertical, O::Top, 0.4f, {260, 590, 200, 40}, {0, 0, 1, 0.4f}},
        {"full", Image::Type::Filled, M::Horizontal, O::Left, 1, {260, 590, 200, 100}, {0, 0, 1, 1}},
        {"simple ignores fill",
         Image::Type::Simple,
         M::Horizontal,
         O::Left,
         0.1f,
         {260, 590, 200, 100},
         {0, 0, 1, 1}},
    };
    // One image serves all the cases, so each sets all four properties; one left out would carry
    // over from the case before.
    for (const Case& c : cases) {
        image->SetType(c.type);
        image->SetFillMethod(c.method);
        image->SetFillOrigin(c.origin);
        image->SetFillAmount(c.amount);
        const DrawList list = Build();
        ASSERT_EQ(list.items.size(), 1u) << c.name;
        ExpectRect(PixelRect(list.items[0]), c.pixels, c.name);
        ExpectRect(list.items[0].uv, c.uv, std::string(c.name) + " uv", 1e-6f);
    }

    image->SetType(Image::Type::Filled);
    image->SetFillAmount(0);
    EXPECT_TRUE(Build().items.empty()) << "an empty fill draws nothing";
    image->SetFillAmount(1.7f);
    EXPECT_EQ(image->fillAmount(), 1) << "fill is clamped";

    // A 2:1 sprite in a square keeps its shape, centred on the pivot.
    image->SetType(Image::Type::Simple);
    image->gameObject().GetComponent<RectTransform>()->SetSizeDelta({100, 100});
    image->SetPreserveAspect(true);
    // The square spans y 590..690. A 2:1 sprite fits its full width of 100 at a height of 50,
    // which leaves 25 above and below: 590 + 25 = 615.
    ExpectRect(PixelRect(Build().items[0]), {310, 615, 100, 50}, "preserve aspect");
}

TEST_F(UiTest, WorldSpaceCanvasIsLaidOutInItsObjectsUnits) {
    GameObject* camObject = E().CreateObject("Main Camera");
    camObject->SetTag("MainCamera");
    // Half the view is 5 units, so 10 units fill the 1280 pixels of height.
    camObject->AddComponent<Camera>()->SetOrthographicSize(5);  // 128 px per unit
    GameObject* o = E().CreateObject("board canvas");
    o->SetLocalPosition({1, 0, 0});
    o->SetLocalScale({0.01f, 0.01f, 1});
    auto* worldCanvas = o->AddComponent<Canvas>();
    worldCanvas->SetRenderMode(Canvas::RenderMode::WorldSpace);
    // The canvas centre at x = 1 lands on pixel 360 + 128 = 488. Its 2 units of width make 256
    // pixels, so the frame starts at 488 - 128 = 360.
    worldCanvas->rectTransform()->SetSizeDelta({200, 100});  // 2 × 1 world units
    MakeImage(o, "frame", {{0, 0}, {1, 1}, {.5f, .5f}, {}, {}});
    auto* label =
        MakeRect(E(), o, "label", {{0, 0}, {1, 1}, {.5f, .5f}, {}, {}})->gameObject().AddComponent<Text>();
    label->SetText("7");
    label->SetFontSize(50);
    // With the fixture's own canvas disabled, only the world canvas can add items.
    canvas->SetEnabled(false);

    const DrawList list = Build();
    ASSERT_EQ(list.items.size(), 2u);
    ExpectRect(PixelRect(list.items[0]), {360, 576, 256, 128}, "frame through the camera");
    // The font size passes through the object's scale and the camera: 50 x 0.01 x 128 = 64.
    EXPECT_NEAR(list.items[1].fontSize, 64, 1e-3f);
    // The reference resolution plays no part in world space, so the factor is exactly 1.
    EXPECT_NEAR(worldCanvas->scaleFactor(), 1, 0);
}

}  // namespace
}  // namespace Tolm
