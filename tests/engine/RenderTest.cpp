/*
 * Checks how a scene of cameras, sprites, texts and canvases turns into a flat list of draw items
 * in screen pixels. The fixture supplies a main camera and a one-unit sprite; a test arranges
 * objects, builds a list and compares corners, colours and order with values worked out by hand.
 * The last test instead keeps one list through a long series of scene changes and compares it with
 * a list built from scratch after each one. World y grows upwards while the corners of draw items
 * count y from the top of the screen, so the expected y values subtract from 640.
 */
#include "engine/Render.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/DrawList.h"
#include "engine/Engine.h"
#include "engine/TextureStore.h"
#include "engine/Ui.h"
#include "support/EngineFixture.h"
#include "support/FreshDrawList.h"

namespace Tolm {
namespace {

using Testing::EngineTest;

// Compares both axes separately so that a failure names the one that is off. The default tolerance
// of a thousandth suits pixels as well as world units, since positions go through several float
// multiplications.
void ExpectNear(Vector2 actual, Vector2 expected, const std::string& what, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}

// A 720 × 1280 screen and a main camera showing 10 world units from top to bottom: 128 px per unit.
class RenderTest : public EngineTest {
protected:
    // An orthographic size of 5 is half the visible height, so 1280 pixels cover 10 units. The
    // pixel figures in the tests below rest on this, on the camera standing at x = 0, y = 0, and
    // on that point falling at pixel (360, 640).
    RenderTest() {
        GameObject* o = E().CreateObject("Main Camera");
        o->SetTag("MainCamera");
        camera = o->AddComponent<Camera>();
        camera->SetOrthographicSize(5);
    }

    // Creates an object carrying the shared one-unit square. Creation order matters to callers,
    // because renderers with equal sorting orders are drawn in the order in which they were made.
    // The position is local, so with a parent it is relative to that parent.
    SpriteRenderer* MakeSprite(const std::string& name, int order, Color color, Vector3 at = {},
                               GameObject* parent = nullptr) {
        GameObject* o = E().CreateObject(name, parent);
        o->SetLocalPosition(at);
        auto* r = o->AddComponent<SpriteRenderer>();
        r->SetSprite(square);
        r->SetSortingOrder(order);
        r->SetColor(color);
        return r;
    }

    // Starts from an empty list on each call, so no items from an earlier build can be carried
    // over in it. The test of the kept list calls BuildDrawList directly for that reason.
    DrawList Build() {
        DrawList list;
        E().BuildDrawList(list);
        return list;
    }

    Camera* camera = nullptr;
    // One world unit, plain colour.
    SpritePtr square = std::make_shared<Sprite>(Sprite{-1, {0, 0, 100, 100}, 100, {0.5f, 0.5f}});
};

TEST_F(RenderTest, ScreenAndWorldPointsRoundTrip) {
    // An off-centre camera with an uneven size makes the conversion depend on both the offset and
    // the scale. The last screen point lies outside the 720 × 1280 area, so the conversion must
    // not clamp.
    camera->gameObject().SetLocalPosition({1.5f, -2, -10});
    camera->SetOrthographicSize(10.498f);
    const Vector2 screens[] = {{0, 0}, {360, 640}, {720, 1280}, {13.25f, 1100.5f}, {-40, 1500}};
    for (Vector2 s : screens) {
        const Vector3 world = camera->ScreenToWorldPoint(s);
        ExpectNear(camera->WorldToScreenPoint(world), s, "round trip");
    }
    // The screen's centre is the camera's position; its bottom-left corner is half a view away.
    ExpectNear(camera->ScreenToWorldPoint({360, 640}).xy(), {1.5f, -2}, "centre");
    // Half the view is 10.498 units high; the width follows from the aspect ratio of 720 / 1280 =
    // 0.5625, giving about 5.905 units.
    const float halfWidth = 10.498f * 720.0f / 1280.0f;
    ExpectNear(camera->ScreenToWorldPoint({0, 0}).xy(), {1.5f - halfWidth, -2 - 10.498f}, "corner");
    EXPECT_FLOAT_EQ(camera->aspect(), 0.5625f);
}

TEST_F(RenderTest, MainCameraIsTheFirstActiveTaggedOne) {
    GameObject* other = E().CreateObject("Other Camera");
    other->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), camera);
    // With the tagged camera inactive, the two lookups part ways: main() insists on the tag and
    // finds nothing, while Current() falls back to the untagged camera that is still active.
    camera->gameObject().SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr) << "an untagged camera is not the main one";
    EXPECT_EQ(Camera::Current(), other->GetComponent<Camera>()) << "but it still draws the frame";
}

TEST_F(RenderTest, FlattenedTransformMatchesTheObjectTree) {
    // Uneven scales under rotated parents produce shear, and the negative x scale on the leaf
    // mirrors it. A shortcut that merely added angles and multiplied scales would pass for simpler
    // trees but fail here.
    GameObject* root = E().CreateObject("root");
    root->SetLocalPosition({1, 2, 0});
    root->SetLocalRotationZ(30);
    root->SetLocalScale({2, 0.5f, 1});
    GameObject* mid = E().CreateObject("mid", root);
    mid->SetLocalPosition({-3, 1, 0});
    mid->SetLocalRotationZ(-75);
    mid->SetLocalScale({1.5f, 1.5f, 1});
    GameObject* leaf = E().CreateObject("leaf", mid);
    leaf->SetLocalPosition({0.25f, 4, 0});
    leaf->SetLocalScale({-1, 3, 1});
    // WorldAffine folds the whole parent chain into one matrix, whereas TransformPoint is asked of
    // the object itself. The two must agree, or items would be drawn away from where game code
    // believes they are.
    const Affine2 m = WorldAffine(*leaf);
    const Vector2 points[] = {{0, 0}, {1, 0}, {0, 1}, {-2.5f, 7}};
    for (Vector2 p : points) ExpectNear(m.Apply(p), leaf->TransformPoint(p).xy(), "point");
    // Inverse reports through its return value whether the matrix could be inverted, hence the
    // assertion before the result is used. No scale in this chain is zero, so an inverse exists.
    Affine2 inverse;
    ASSERT_TRUE(m.Inverse(inverse));
    ExpectNear(inverse.Apply(m.Apply({3, -4})), {3, -4}, "inverse");
}

TEST_F(RenderTest, SpriteQuadFollowsPositionScalePivotAndFlip) {
    // The texture is twice as wide as it is high, so mixing up its width and height would change
    // the texture coordinates. The sprite's rectangle at (64, 32), sized 128 × 64, becomes 64/256,
    // 32/128, 128/256 and 64/128.
    const int texture =
        E().textures().Create("atlas", 256, 128, std::vector<uint32_t>(256 * 128, 0xffffffffu));
    auto sprite = std::make_shared<Sprite>(Sprite{texture, {64, 32, 128, 64}, 64, {0, 0}});  // 2 × 1 units
    SpriteRenderer* r = MakeSprite("s", 0, Color::White(), {1, 1, 0});
    r->SetSprite(sprite);
    // Doubling only the height turns the 2 × 1 sprite into a 2 × 2 square in the world, which
    // shows that the object's scale is applied on top of the size from pixels per unit.
    r->gameObject().SetLocalScale({1, 2, 1});

    DrawList list = Build();
    ASSERT_EQ(list.items.size(), 1u);
    const DrawItem& item = list.items[0];
    // Pivot at the bottom left: the quad spans world x 1..3, y 1..3, i.e. 128 px per unit from the centre.
    ExpectNear(item.corners[0], {360 + 128, 640 - 3 * 128}, "top left");
    // The right edge lands at pixel 744, beyond the 720-pixel screen. The quad is kept whole: its
    // corners are not cut at the screen's edge.
    ExpectNear(item.corners[2], {360 + 3 * 128, 640 - 128}, "bottom right");
    EXPECT_EQ(item.texture, texture);
    EXPECT_EQ(item.uv, (Rect{0.25f, 0.25f, 0.5f, 0.5f}));

    r->SetFlip(true, false);
    list = Build();
    // Mirrored about the pivot: the sprite now extends to the left of it, its left edge at the pivot.
    ExpectNear(list.items[0].corners[0], {360 + 128, 640 - 3 * 128}, "flipped top left");
    // Corners keep their place in the sprite, not on the screen: after the flip, corner 1 lies at
    // x = 232, left of corner 0 at x = 488. The texture coordinates can stay as they are because
    // the corners themselves are swapped over.
    ExpectNear(list.items[0].corners[1], {360 - 128, 640 - 3 * 128}, "flipped top right");
}

TEST_F(RenderTest, CanvasDrawsBetweenSpriteLayersAndEqualOrdersKeepCreationOrder) {
    // Pieces created before the cells, a dimming canvas created in between: only the orders decide.
    MakeSprite("piece 65", 65, Color::Rgb(65, 0, 0));
    // Each renderer carries its own number in the red channel, which later identifies its item in
    // the list. The number mostly equals the sorting order; "second 10" has red 12 so that it can
    // be told from the other sprite with order 10.
    MakeSprite("piece 60", 60, Color::Rgb(60, 0, 0));
    MakeSprite("cell bg", 10, Color::Rgb(10, 0, 0));
    GameObject* canvasObject = E().CreateObject("overlay");
    auto* canvas = canvasObject->AddComponent<Canvas>();
    canvas->SetSortingOrder(50);
    GameObject* dim = E().CreateObject("dim", canvasObject);
    // Anchors at opposite corners stretch the image over its parent canvas. Both images belong to
    // the canvas with order 50, so they are drawn together, parent order aside, in the order of
    // their creation as siblings.
    dim->AddComponent<RectTransform>()->SetAnchors({0, 0}, {1, 1});
    dim->AddComponent<Image>()->SetColor(Color::Rgb(50, 0, 0));
    GameObject* frame = E().CreateObject("frame", canvasObject);
    frame->AddComponent<RectTransform>();
    frame->AddComponent<Image>()->SetColor(Color::Rgb(51, 0, 0));
    MakeSprite("cell fg", 11, Color::Rgb(11, 0, 0));
    MakeSprite("piece 61", 61, Color::Rgb(61, 0, 0));
    MakeSprite("second 10", 10, Color::Rgb(12, 0, 0));
    // Three ways of not being drawn: fully transparent, on an inactive object, and a disabled
    // renderer. Their order of 70 would put them at the end of the list, where a stray item is
    // easy to spot.
    MakeSprite("hidden", 70, Color::Rgb(70, 0, 0))->SetAlpha(0);
    MakeSprite("inactive", 70, Color::Rgb(71, 0, 0))->gameObject().SetActive(false);
    MakeSprite("disabled", 70, Color::Rgb(72, 0, 0))->SetEnabled(false);

    const DrawList list = Build();
    std::vector<int> tags;
    // Colours are stored as fractions, so a channel such as 65 / 255 may come back slightly low.
    // Adding 0.5 before the cut to int rounds to the nearest number.
    for (const DrawItem& item : list.items) tags.push_back(int(item.color.r * 255 + 0.5f));
    EXPECT_EQ(tags, (std::vector<int>{10, 12, 11, 50, 51, 60, 61, 65}));
    EXPECT_EQ(list.width, 720);
    EXPECT_EQ(list.height, 1280);
    EXPECT_EQ(list.clearColor, camera->backgroundColor());

    // Raising a cell above the dimming layer moves only that cell.
    E().FindObject("cell fg")->GetComponent<SpriteRenderer>()->SetSortingOrder(61);
    tags.clear();
    for (const DrawItem& item : Build().items) tags.push_back(int(item.color.r * 255 + 0.5f));
    // The raised cell now shares order 61 with "piece 61". It was created earlier, so its tag 11
    // comes just before 61.
    EXPECT_EQ(tags, (std::vector<int>{10, 12, 50, 51, 60, 11, 61, 65}));
}

TEST_F(RenderTest, WorldTextScalesWithTheCameraAndItsObject) {
    GameObject* o = E().CreateObject("score");
    // One unit above the centre is 128 pixels up, so the anchor is expected at (360, 512). The
    // object's scale of 2 enlarges the font but must not move the anchor.
    o->SetLocalPosition({0, 1, 0});
    o->SetLocalScale({2, 2, 1});
    auto* text = o->AddComponent<TextMesh>();
    text->SetText("120");
    text->SetFontSize(0.5f);
    text->SetBold(true);
    const DrawList list = Build();
    ASSERT_EQ(list.items.size(), 1u);
    const DrawItem& item = list.items[0];
    EXPECT_EQ(item.kind, DrawItem::Kind::Text);
    EXPECT_EQ(item.text, "120");
    // A font half a unit high, doubled by the object's scale, is one unit, which is 128 pixels at
    // this zoom.
    EXPECT_NEAR(item.fontSize, 0.5f * 2 * 128, 1e-3f);
    ExpectNear(item.corners[0], {360, 640 - 128}, "anchor");
    EXPECT_TRUE(item.bold);

    text->SetAlpha(0);
    EXPECT_TRUE(Build().items.empty()) << "an invisible text is not drawn";
}

TEST_F(RenderTest, WithoutACameraOnlyScreenCanvasesDraw) {
    MakeSprite("cell", 10, Color::White());
    GameObject* canvasObject = E().CreateObject("hud");
    canvasObject->AddComponent<Canvas>();
    GameObject* bar = E().CreateObject("bar", canvasObject);
    bar->AddComponent<RectTransform>();
    bar->AddComponent<Image>();
    // The fixture's camera is the only one in this scene. Without it there is no way to place the
    // sprite on the screen, but an overlay canvas needs no camera, so its one image remains and
    // the background falls back to black.
    camera->gameObject().SetActive(false);
    const DrawList list = Build();
    ASSERT_EQ(list.items.size(), 1u);
    EXPECT_EQ(list.clearColor, Color::Black());
}

// The kept list is built again only where something changed: after each change of this sequence,
// on one scene, it must equal a list built from nothing.
TEST_F(RenderTest, KeptDrawListEqualsAFreshOneAfterEveryKindOfChange) {
    // The board gives the sprites and the score a common parent, so moving or hiding it must reach
    // items whose own components were not touched.
    GameObject* board = E().CreateObject("board");
    std::vector<SpriteRenderer*> cells;
    for (int k = 0; k < 4; ++k)
        cells.push_back(MakeSprite("cell", 10 + k % 2, Color::Rgb(10 + k, 0, 0), {float(k), 0, 0}, board));
    auto* score = E().CreateObject("score", board)->AddComponent<TextMesh>();
    score->SetText("40");
    // This renderer is off twice, by its inactive object and by its own switch. The steps below
    // lift the two one at a time, and the sprite may appear only after the second.
    GameObject* sleeping = E().CreateObject("sleeping");
    sleeping->SetActive(false);
    SpriteRenderer* late = MakeSprite("late", 12, Color::White(), {}, sleeping);
    late->SetEnabled(false);

    GameObject* hud = E().CreateObject("hud");
    hud->AddComponent<Canvas>()->SetSortingOrder(20);
    // Adds the RectTransform before anything else, and returns the object so that callers can hang
    // an image, text or canvas on it.
    auto rect = [&](const std::string& name, GameObject* parent, Vector2 size) {
        GameObject* o = E().CreateObject(name, parent);
        o->AddComponent<RectTransform>()->SetSizeDelta(size);
        return o;
    };
    GameObject* panel = rect("panel", hud, {400, 300});
    auto* group = panel->AddComponent<CanvasGroup>();
    Image* back = panel->AddComponent<Image>();
    GameObject* label = rect("label", panel, {200, 50});
    // Stretched anchors make the label's size follow the panel's. A later step resizes the panel
    // alone, and the label's item has to be rebuilt although nothing was set on the label.
    label->GetComponent<RectTransform>()->SetAnchors({0, 0}, {1, 1});
    Text* text = label->AddComponent<Text>();
    text->SetText("PAUSED");
    GameObject* inner = rect("inner", hud, {100, 100});
    // A canvas inside another canvas. Later steps switch off each in turn, so the content of the
    // inner one must find its way into the list whether or not the outer one is drawing.
    auto* nested = inner->AddComponent<Canvas>();
    inner->AddComponent<Image>()->SetColor(Color::Rgb(0, 200, 0));
    GameObject* sign = E().CreateObject("sign");
    sign->SetLocalPosition({0, -2, 0});
    // A world-space canvas is placed by its object and its parents, so it depends on the sign's
    // position and on the camera. A later step moves it to the screen, where neither counts.
    auto* world = E().CreateObject("world canvas", sign)->AddComponent<Canvas>();
    world->SetRenderMode(Canvas::RenderMode::WorldSpace);
    world->rectTransform()->SetSizeDelta({2, 1});
    rect("tag", &world->gameObject(), {1, 1})->AddComponent<Image>();

    // Disabled at first so that the fixture's camera draws the frame. It stands at a different x,
    // so a change of camera shifts the world items.
    GameObject* secondCamera = E().CreateObject("second camera");
    secondCamera->SetLocalPosition({1, 0, 0});
    secondCamera->AddComponent<Camera>()->SetEnabled(false);

    // The steps build on one another, so their order matters: some undo an earlier one, and
    // cells[1] and cells[2] must not be used after the steps that destroy them. A new step needs a
    // name, since that is what a failure prints.
    const std::vector<std::pair<std::string, std::function<void()>>> changes = {
        {"nothing", [] {}},
        {"parent moved",
         [&] {
             board->SetLocalPosition({0, 1, 0});
         }},
        {"parent turned and scaled",
         [&] {
             board->SetLocalRotationZ(30), board->SetLocalScale({2, 1, 1});
         }},
        {"sprite recoloured", [&] { cells[1]->SetColor(Color::Rgb(0, 0, 255)); }},
        {"sprite faded out", [&] { cells[2]->SetAlpha(0); }},
        {"sprite faded in", [&] { cells[2]->SetAlpha(1); }},
        {"sprite flipped and sized",
         [&] {
             cells[0]->SetFlip(true, false), cells[0]->SetSize({2, 3});
         }},
        {"object switched off", [&] { cells[3]->gameObject().SetActive(false); }},
        {"parent switched off", [&] { board->SetActive(false); }},
        {"parent switched on", [&] { board->SetActive(true); }},
        {"renderer disabled", [&] { cells[0]->SetEnabled(false); }},
        {"asleep object woken, its renderer still off", [&] { sleeping->SetActive(true); }},
        {"renderer enabled", [&] { late->SetEnabled(true), cells[0]->SetEnabled(true); }},
        {"sorting order raised above the canvas", [&] { cells[1]->SetSortingOrder(30); }},
        {"world text changed", [&] { score->SetText("120"), score->SetFontSize(2); }},
        {"image recoloured", [&] { back->SetColor(Color::Rgb(9, 9, 9)); }},
        {"canvas group faded", [&] { group->SetAlpha(0.5f); }},
        {"canvas group switched off", [&] { group->SetEnabled(false); }},
        {"panel resized, its stretched label follows",
         [&] {
             panel->GetComponent<RectTransform>()->SetSizeDelta({500, 100});
         }},
        {"text changed", [&] { text->SetText("RESUME"); }},
        {"nested canvas switched off", [&] { nested->SetEnabled(false); }},
        {"outer canvas switched off: the nested one draws alone",
         [&] { nested->SetEnabled(true), hud->GetComponent<Canvas>()->SetEnabled(false); }},
        {"outer canvas switched on", [&] { hud->GetComponent<Canvas>()->SetEnabled(true); }},
        {"label moved to the other canvas", [&] { label->SetParent(inner); }},
        {"panel drawn last", [&] { panel->SetAsLastSibling(); }},
        {"world canvas's parent moved",
         [&] {
             sign->SetLocalPosition({1, -3, 0});
         }},
        {"world canvas on the screen", [&] { world->SetRenderMode(Canvas::RenderMode::ScreenSpaceOverlay); }},
        {"sprite added",
         [&] {
             MakeSprite("new", 11, Color::Rgb(1, 2, 3), {2, 2, 0}, board);
         }},
        {"sprite destroyed", [&] { E().Destroy(cells[1]); }},
        {"object destroyed", [&] { E().Destroy(&cells[2]->gameObject()); }},
        {"camera moved",
         [&] {
             camera->gameObject().SetLocalPosition({0.5f, 0, -10});
         }},
        {"camera zoomed and recoloured",
         [&] { camera->SetOrthographicSize(4), camera->SetBackgroundColor(Color::Rgb(1, 1, 1)); }},
        {"other camera enabled, main camera switched off",
         [&] {
             secondCamera->GetComponent<Camera>()->SetEnabled(true), camera->gameObject().SetActive(false);
         }},
        {"no camera", [&] { secondCamera->SetActive(false); }},
        {"main camera back", [&] { camera->gameObject().SetActive(true); }},
        {"other camera tagged main",
         [&] { secondCamera->SetActive(true), secondCamera->SetTag("MainCamera"); }},
        {"screen resized", [&] { E().screen().width = 640, E().screen().height = 1200; }},
        {"texture added", [&] { E().textures().Create("t", 2, 2, std::vector<uint32_t>(4, 0xffffffffu)); }},
    };
    // Lives outside the loop on purpose: each build receives the list left by the one before,
    // which is what allows unchanged parts to be reused. A list created inside the loop would no
    // longer test that.
    DrawList kept;
    for (const auto& [name, change] : changes) {
        change();
        E().BuildDrawList(kept);
        // An empty string means that the two lists are equal; otherwise the text describes where
        // they part. The fresh list is made after the kept one, from the same state of the scene.
        EXPECT_EQ(Testing::FirstDifference(kept, Testing::FreshDrawList(E())), "") << name;
        // The second comparison runs with no new change, after a whole frame has passed. It
        // catches an update that is lost or applied twice once the frame has moved on.
        Step();
        E().BuildDrawList(kept);
        EXPECT_EQ(Testing::FirstDifference(kept, Testing::FreshDrawList(E())), "")
            << name << ", a frame later";
    }
}

}  // namespace
}  // namespace Tolm
