/*
 * Awake does the whole fit in one pass: it reads the screen, picks the canvas match, then turns
 * the safe area from pixels into anchors between 0 and 1. The static functions hold the arithmetic
 * and touch no scene object, while the Add functions create the children that Awake later looks up
 * by name.
 */
#include "ui/CanvasResize.h"

#include <string>

#include "engine/Engine.h"
#include "engine/Logger.h"
#include "engine/Object.h"
#include "engine/Render.h"
#include "engine/Ui.h"

using namespace Tolm;

namespace {

// std::to_string writes six decimals, so 0.0625 arrives as "0.062500" and is cut to "0.0625". The
// search stops at the point, which keeps the zeros of whole numbers: "100.000000" becomes "100."
// and then "100".
std::string Number(float value) {
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

}  // namespace

// 1080 x 1920 gives 1.78 and matches the width (0); 1536 x 2048 gives 1.33 and matches the height
// (1). A width of zero also yields 1, without dividing.
float CanvasResize::MatchForScreen(float widthPixels, float heightPixels) {
    return widthPixels > 0 && heightPixels / widthPixels > MATCH_WIDTH_ABOVE ? 0.0f : 1.0f;
}

bool CanvasResize::SafeAreaAnchors(Rect safeArea, Vector2 canvasPixels, Anchors& out) {
    if (!(canvasPixels.x > 0 && canvasPixels.y > 0)) return false;
    // On a 1000 x 2000 canvas, a safe area with y 100 and height 1800 starts at 125, so its
    // vertical anchors are 0.0625 and 0.9625.
    if (safeArea.y > 0) safeArea.y += BOTTOM_INSET_EXTRA;
    out.min = {safeArea.x / canvasPixels.x, safeArea.y / canvasPixels.y};
    out.max = {(safeArea.x + safeArea.width) / canvasPixels.x,
               (safeArea.y + safeArea.height) / canvasPixels.y};
    return true;
}

namespace {

RectTransform* AddStretchedChild(GameObject& parent, const char* name) {
    GameObject* object = parent.engine().CreateObject(name, &parent);
    auto* rect = object->AddComponent<RectTransform>();
    // With no size delta and no offset the rectangle lies exactly on its anchors, so Awake only
    // has to change those.
    rect->SetAnchors({0, 0}, {1, 1});
    rect->SetSizeDelta({0, 0});
    rect->SetAnchoredPosition({0, 0});
    return rect;
}

}  // namespace

RectTransform* CanvasResize::AddSafeArea(GameObject& canvasObject) {
    return AddStretchedChild(canvasObject, SAFE_AREA_NAME);
}

RectTransform* CanvasResize::AddSafeTop(GameObject& safeAreaObject) {
    return AddStretchedChild(safeAreaObject, SAFE_TOP_NAME);
}

CanvasResize::Anchors CanvasResize::SafeTopAnchors(const Anchors& safeArea) {
    // One canvas height (1 / the safe height, in the safe rectangle's units) down from its top.
    const float height = safeArea.max.y - safeArea.min.y;
    // A safe height of 0.9 puts the lower anchor at 1 - 1 / 0.9 = -0.11; the span of 1.11 times
    // 0.9 is one canvas height again.
    if (!(height > 0)) return {{0, 0}, {1, 1}};
    return {{0, 1 - 1 / height}, {1, 1}};
}

void CanvasResize::Awake() {
    const Screen& screen = engine().screen();
    const Vector2 pixels{float(screen.width), float(screen.height)};
    // Both getters' values are stored before the canvas check, so they are filled even when
    // nothing is resized.
    m_aspectRatio = pixels.x > 0 ? pixels.y / pixels.x : 0.0f;
    if (const Camera* camera = Camera::main()) m_orthographicSize = camera->orthographicSize();
    m_canvas = gameObject().GetComponent<Canvas>();
    if (!m_canvas) {
        Logger::LogError("CanvasResize: " + gameObject().name() + " has no canvas; nothing resized");
        return;
    }
    m_canvasRect = m_canvas->rectTransform();
    GameObject* safeArea = gameObject().Find(SAFE_AREA_NAME);
    m_safeAreaRect = safeArea ? safeArea->GetComponent<RectTransform>() : nullptr;

    m_canvas->SetMatchWidthOrHeight(MatchForScreen(pixels.x, pixels.y));

    if (!m_safeAreaRect) return;
    Anchors anchors;
    if (!SafeAreaAnchors(screen.safeArea, pixels, anchors)) {
        Logger::LogError("CanvasResize: the screen has no size; safe area left as authored");
        return;
    }
    m_safeAreaRect->SetAnchors(anchors.min, anchors.max);
    if (GameObject* top = m_safeAreaRect->gameObject().Find(SAFE_TOP_NAME)) {
        if (auto* topRect = top->GetComponent<RectTransform>()) {
            // These anchors are relative to the safe rectangle, so they are derived from the ones
            // just applied to it.
            const Anchors topAnchors = SafeTopAnchors(anchors);
            topRect->SetAnchors(topAnchors.min, topAnchors.max);
        }
    }
    const Rect& s = screen.safeArea;
    Logger::Log("CanvasResize: safe area " + Number(s.x) + "," + Number(s.y) + "," + Number(s.width) + "," +
                Number(s.height) + " on " + std::to_string(screen.width) + "x" +
                std::to_string(screen.height) + " -> anchors (" + Number(anchors.min.x) + ", " +
                Number(anchors.min.y) + ") - (" + Number(anchors.max.x) + ", " + Number(anchors.max.y) + ")");
}
