/*
 * Assembles the tutorial's overlay under one layout object and gives TutorialController the
 * rectangles to work with. Each layer is a huge world-space canvas whose sorting order decides
 * what it covers: dimming and frame lowest, then the hand, the header's cover and, on top, a layer
 * for text over the header. The images made here ignore touches. The layout is switched off once
 * the references are set, so nothing shows until it is activated.
 */
#include "content/TutorialOverlay.h"

#include "content/HudArt.h"
#include "content/HudWidgets.h"
#include "core/Board.h"
#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/Ui.h"
#include "flow/TutorialController.h"

namespace Tolm {

namespace {

// The dimming sits above the cells (10, 11) and below the raised targets (60, 61) and the
// tutorial's pieces (65); the hand above the pieces; the header's cover above the header (100).
constexpr int DIMMING_ORDER = 50;
constexpr int HAND_ORDER = 70;
constexpr int HEADER_COVER_ORDER = 110;
constexpr int LINE_OVER_HEADER_ORDER = 120;
const Color DIMMING = Color{0.02f, 0.03f, 0.07f, 0.78f};
const Color FRAME = Color::Rgb(255, 214, 92);
// Far larger than any screen, in pixels: the layers dim the whole view.
constexpr Vector2 EVERYWHERE{8000, 8000};
constexpr float FRAME_GAP = 3;
constexpr float FRAME_WIDTH = 6;
constexpr float HAND_SIZE = 120;
constexpr float RING_SIZE = 84;

// The canvas object is a child of the layout, so switching the layout off hides the layer with it.
Canvas* AddLayer(Engine& engine, GameObject* parent, const char* name, int order) {
    GameObject* object = engine.CreateObject(name, parent);
    auto* canvas = object->AddComponent<Canvas>();
    canvas->SetRenderMode(Canvas::RenderMode::WorldSpace);
    canvas->SetSortingOrder(order);
    canvas->rectTransform()->SetSizeDelta(EVERYWHERE);
    return canvas;
}

// A plain colour on a rectangle; touches go on to the pieces and the pause button below.
Image* AddPlain(RectTransform* rect, Color color) {
    auto* image = rect->gameObject().AddComponent<Image>();
    image->SetColor(color);
    image->SetRaycastTarget(false);
    return image;
}

// One side of the frame, just outside the target cells: anchored to an edge of the frame's
// rectangle, so it follows whatever size a step gives the frame.
void AddFrameEdge(GameObject* frame, const char* name, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                  Vector2 position, Vector2 size) {
    RectTransform* rect = AddRect(frame, name, {0, 0}, size);
    rect->SetAnchors(anchorMin, anchorMax);
    rect->SetPivot(pivot);
    // With stretched anchors the size delta is added to the frame's own length, so it is set again
    // once the anchors are in place. The position comes after the pivot it is measured from.
    rect->SetSizeDelta(size);
    rect->SetAnchoredPosition(position);
    AddPlain(rect, FRAME);
}

}  // namespace

TutorialController* BuildTutorial(Engine& engine, Board* board) {
    TutorialController::References refs;
    GameObject* layout = refs.tutorialLayout = engine.CreateObject("TutorialLayout");
    refs.board = board ? &board->gameObject() : nullptr;

    GameObject* dimming = &AddLayer(engine, layout, "TutorialDimming", DIMMING_ORDER)->gameObject();
    refs.maskRectTrans = AddRect(dimming, "TutorialMask", {0, 0}, EVERYWHERE);
    // Pivot at the middle of the top edge: the layer hangs down from the point it is placed at.
    // The header's cover has its pivot at the bottom and rises from its point.
    refs.maskRectTrans->SetPivot({0.5f, 1});
    AddPlain(refs.maskRectTrans, DIMMING);

    refs.highlightRectTrans = AddRect(dimming, "TutorialHighlight", {0, 0}, {100, 100});
    GameObject* frame = &refs.highlightRectTrans->gameObject();
    // 9 units: the gap of 3 plus the edge of 6. On a 100 by 100 frame the top and bottom are 118
    // long and fill the corners, while the sides are 106 high and end exactly where those two
    // begin.
    const float out = refs.frameOutset = FRAME_GAP + FRAME_WIDTH;
    AddFrameEdge(frame, "Top", {0, 1}, {1, 1}, {0.5f, 0}, {0, FRAME_GAP}, {2 * out, FRAME_WIDTH});
    AddFrameEdge(frame, "Bottom", {0, 0}, {1, 0}, {0.5f, 1}, {0, -FRAME_GAP}, {2 * out, FRAME_WIDTH});
    AddFrameEdge(frame, "Left", {0, 0}, {0, 1}, {1, 0.5f}, {-FRAME_GAP, 0}, {FRAME_WIDTH, 2 * FRAME_GAP});
    AddFrameEdge(frame, "Right", {1, 0}, {1, 1}, {0, 0.5f}, {FRAME_GAP, 0}, {FRAME_WIDTH, 2 * FRAME_GAP});

    refs.messageText = AddLabel(dimming, "TutorialText", "", {0, 0}, {700, 60}, 34, HudStyle::TEXT);
    refs.messageText->SetRaycastTarget(false);
    refs.messageLayer = dimming;

    GameObject* cover = &AddLayer(engine, layout, "TutorialHeaderCover", HEADER_COVER_ORDER)->gameObject();
    refs.coverRectTrans = AddRect(cover, "TutorialCover", {0, 0}, EVERYWHERE);
    refs.coverRectTrans->SetPivot({0.5f, 0});
    AddPlain(refs.coverRectTrans, DIMMING);

    // Starts without children; the step's text is first made in the dimming layer, and both layers
    // are handed to the controller.
    refs.messageOverHeader =
        &AddLayer(engine, layout, "TutorialTextOverHeader", LINE_OVER_HEADER_ORDER)->gameObject();

    GameObject* hands = &AddLayer(engine, layout, "TutorialHandLayer", HAND_ORDER)->gameObject();
    // A point without size: the ring and the hand hang on it, so moving this one rectangle moves
    // both.
    refs.handRectTrans = AddRect(hands, "TutorialHand", {0, 0}, {0, 0});
    GameObject* hand = &refs.handRectTrans->gameObject();
    TextureStore& textures = engine.textures();
    refs.circleRectTrans = AddRect(hand, "TutorialRing", {0, 0}, {RING_SIZE, RING_SIZE});
    auto* ring = refs.circleRectTrans->gameObject().AddComponent<Image>();
    ring->SetSprite(HudSprite(textures, TutorialRingTexture(textures, int(RING_SIZE))));
    ring->SetRaycastTarget(false);
    auto* handRect = AddRect(hand, "TutorialHandImage", {0, 0}, {HAND_SIZE, HAND_SIZE});
    // The pivot is the tip within the image, so the tip, not the middle of the picture, lies on
    // the point.
    handRect->SetPivot(TUTORIAL_HAND_TIP);
    handRect->SetAnchoredPosition({0, 0});
    auto* handImage = handRect->gameObject().AddComponent<Image>();
    handImage->SetSprite(HudSprite(textures, TutorialHandTexture(textures, int(HAND_SIZE))));
    handImage->SetRaycastTarget(false);

    auto* tutorial = layout->AddComponent<TutorialController>();
    tutorial->SetReferences(refs);
    layout->SetActive(false);
    return tutorial;
}

}  // namespace Tolm
