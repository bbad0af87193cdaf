// Fits the UI canvas to the screen shape: tall screens scale the canvas by width, squat ones by
// height, and the "SafeArea" child is stretched over the device's safe area. Acts once, at creation.
#pragma once
#include "engine/Component.h"
#include "engine/Math.h"

namespace Tolm {
class Canvas;
class GameObject;
class RectTransform;
}  // namespace Tolm

class CanvasResize final : public Tolm::Component {
public:
    static constexpr const char* SAFE_AREA_NAME = "SafeArea";
    // A child of "SafeArea" one canvas tall hanging from its top edge: content placed in it as on
    // the whole canvas follows the safe area's top edge, so a header stays below a notch and on
    // screen whatever the bottom inset.
    static constexpr const char* SAFE_TOP_NAME = "SafeTop";
    // Height / width above which the canvas matches the width (taller than 2:3).
    static constexpr float MATCH_WIDTH_ABOVE = 1.5f;
    // A bottom inset (a gesture bar) gets this much extra room; the safe rectangle moves up whole.
    static constexpr float BOTTOM_INSET_EXTRA = 25.0f;

    struct Anchors {
        Tolm::Vector2 min;
        Tolm::Vector2 max;
    };
    // 0 (match the width) or 1 (match the height) for a screen of these pixels.
    static float MatchForScreen(float widthPixels, float heightPixels);
    // The safe rectangle's anchors for a safe area (pixels, origin bottom left) on a canvas of
    // these pixels; false when the canvas has no size.
    static bool SafeAreaAnchors(Tolm::Rect safeArea, Tolm::Vector2 canvasPixels, Anchors& out);

    // Authoring: the full-canvas "SafeArea" child that safe-area content is placed under.
    static Tolm::RectTransform* AddSafeArea(Tolm::GameObject& canvasObject);
    // Authoring: the "SafeTop" child of a safe area (see SAFE_TOP_NAME).
    static Tolm::RectTransform* AddSafeTop(Tolm::GameObject& safeAreaObject);
    // The "SafeTop" rectangle's anchors inside a safe rectangle with these anchors.
    static Anchors SafeTopAnchors(const Anchors& safeArea);

    float aspectRatio() const { return m_aspectRatio; }
    float orthographicSize() const { return m_orthographicSize; }

protected:
    void Awake() override;

private:
    // The engine's canvas is its own scaler, so one reference serves for both.
    Tolm::Canvas* m_canvas = nullptr;
    Tolm::RectTransform* m_canvasRect = nullptr;
    Tolm::RectTransform* m_safeAreaRect = nullptr;
    float m_aspectRatio = 0;
    float m_orthographicSize = 0;
};
