// The UI model: rectangles laid out against their parents, canvases, and the graphics and
// controls drawn on them. A UI object is a scene object with a RectTransform under a Canvas.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/DrawList.h"
#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/Render.h"

namespace Tolm {

class Canvas;
class Graphic;
class TextureStore;

// A rectangle placed against its parent's: anchors are fractions of the parent rectangle, the
// size is the anchored span plus sizeDelta, and the pivot sits at anchoredPosition from the
// anchors' reference point. The object's local position is that pivot point in the parent's
// local units, so moving the object and moving the anchored position are the same thing; the
// anchored position is kept when the parent's size changes. The object's scale and z rotation
// apply about the pivot.
class RectTransform final : public Component {
public:
    enum class Axis { Horizontal, Vertical };

    Vector2 anchorMin() const { return m_AnchorMin; }
    void SetAnchorMin(Vector2 anchor);
    Vector2 anchorMax() const { return m_AnchorMax; }
    void SetAnchorMax(Vector2 anchor);
    void SetAnchors(Vector2 anchorMin, Vector2 anchorMax);
    Vector2 pivot() const { return m_Pivot; }
    void SetPivot(Vector2 pivot);
    Vector2 anchoredPosition() const;
    void SetAnchoredPosition(Vector2 position);
    Vector2 sizeDelta() const { return m_SizeDelta; }
    void SetSizeDelta(Vector2 sizeDelta);
    // Sets the size along one axis by changing sizeDelta, keeping the anchors.
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    // The rectangle in its own local units, relative to the pivot.
    Rect rect() const;
    // The same rectangle for a parent of the given size (the layout pass walks top-down with it).
    Rect RectForParentSize(Vector2 parentSize) const;
    // Bottom-left, top-left, top-right, bottom-right in world units (for a screen-space canvas,
    // world units are screen pixels with the origin at the bottom left).
    void GetWorldCorners(Vector3 corners[4]) const;

    // The canvas this rectangle is drawn on, or null.
    Canvas* canvas() const;

private:
    friend class Canvas;
    Vector2 ParentSize() const;
    Vector2 AnchorReference(Vector2 parentSize) const;
    void PlaceAt(Vector2 anchoredPosition, Vector2 parentSize);
    // Applies a change of this rectangle while every rectangle below keeps its anchored position.
    template <class Change>
    void ChangeLayout(Change&& change);

    Vector2 m_AnchorMin{0.5f, 0.5f};
    Vector2 m_AnchorMax{0.5f, 0.5f};
    Vector2 m_Pivot{0.5f, 0.5f};
    Vector2 m_SizeDelta{100, 100};
};

// The root of a UI tree. A screen-space canvas covers the screen and scales its units to pixels
// as a canvas scaler would; a world-space canvas is a rectangle in its object's local units.
// Its contents draw at its sortingOrder among the sprites, in hierarchy order. A canvas under
// another canvas is drawn as part of that one.
class Canvas final : public Component {
public:
    Canvas* AsCanvas() override { return this; }
    enum class RenderMode { ScreenSpaceOverlay, WorldSpace };

    RenderMode renderMode() const { return m_RenderMode; }
    void SetRenderMode(RenderMode mode);
    int sortingOrder() const { return m_SortingOrder; }
    void SetSortingOrder(int order);

    Vector2 referenceResolution() const { return m_ReferenceResolution; }
    void SetReferenceResolution(Vector2 resolution);
    // 0 matches the width, 1 the height, in between a logarithmic blend.
    float matchWidthOrHeight() const { return m_MatchWidthOrHeight; }
    void SetMatchWidthOrHeight(float match);
    // Screen pixels per canvas unit; 1 for a world-space canvas.
    float scaleFactor() const;
    static float ScaleFactorFor(Vector2 screen, Vector2 reference, float match);

    // The canvas's own rectangle, added if the object has none yet.
    RectTransform* rectTransform();
    // Not under another active canvas.
    bool isRootCanvas() const;
    // Brings a screen-space canvas's rectangle and transform in line with the screen and scaler;
    // the renderer calls it every frame, so a changed screen size is picked up.
    void Refresh();
    // The canvas's local units to DrawList pixels.
    Affine2 CanvasToPixels(const Affine2& worldToPixels) const;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class RenderList;
    RectTransform* EnsureRectTransform();

    RenderMode m_RenderMode = RenderMode::ScreenSpaceOverlay;
    // A screen-space canvas owns its object's transform; this is what it was before, given back
    // when the canvas moves to world space.
    bool m_OwnsTransform = false;
    Vector3 m_AuthoredPosition;
    Vector3 m_AuthoredScale = Vector3::one();
    float m_AuthoredRotation = 0;
    int m_SortingOrder = 0;
    Vector2 m_ReferenceResolution{1080, 1920};
    float m_MatchWidthOrHeight = 0;
    uint32_t m_DrawUnit = 0;  // its place in the kept draw list's order
};

// Multiplies the alpha of everything below it and gates the controls and touches there.
class CanvasGroup final : public Component {
public:
    CanvasGroup* AsCanvasGroup() override { return this; }
    float alpha() const { return m_Alpha; }
    void SetAlpha(float alpha);
    bool interactable() const { return m_Interactable; }
    void SetInteractable(bool interactable) { m_Interactable = interactable; }
    bool blocksRaycasts() const { return m_BlocksRaycasts; }
    void SetBlocksRaycasts(bool blocks) { m_BlocksRaycasts = blocks; }

private:
    float m_Alpha = 1;
    bool m_Interactable = true;
    bool m_BlocksRaycasts = true;
};

// A graphic placed for this frame: shared by the draw list and the event system's ray cast.
struct PlacedGraphic {
    Graphic* graphic = nullptr;
    Affine2 toPixels;  // the graphic's local units to DrawList pixels
    Rect rect;         // its rectangle in local units
    float alpha = 1;   // product of the canvas groups above it
    bool blocksRaycasts = true;
};

// Something drawn on a canvas, with a tint and whether it takes touches.
class Graphic : public Component {
public:
    Graphic* AsGraphic() final { return this; }
    Color color() const { return m_Color; }
    void SetColor(Color color);
    float alpha() const { return m_Color.a; }
    void SetAlpha(float alpha);
    bool raycastTarget() const { return m_RaycastTarget; }
    void SetRaycastTarget(bool target) { m_RaycastTarget = target; }
    // A multiplier a control applies while pressed.
    Color stateTint() const { return m_StateTint; }
    void SetStateTint(Color tint);

    Color DrawColor(float groupAlpha) const;
    // Appends what the graphic draws; returns whether it appended something.
    virtual bool BuildItem(const PlacedGraphic& placed, const TextureStore& textures,
                           DrawItem& out) const = 0;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    Color m_Color = Color::White();
    Color m_StateTint = Color::White();
    bool m_RaycastTarget = true;
};

class Image final : public Graphic {
public:
    enum class Type { Simple, Filled };
    enum class FillMethod { Horizontal, Vertical };
    enum class FillOrigin { Left = 0, Bottom = 0, Right = 1, Top = 1 };

    const SpritePtr& sprite() const { return m_Sprite; }
    void SetSprite(SpritePtr sprite);
    Type type() const { return m_Type; }
    void SetType(Type type);
    FillMethod fillMethod() const { return m_FillMethod; }
    void SetFillMethod(FillMethod method);
    FillOrigin fillOrigin() const { return m_FillOrigin; }
    void SetFillOrigin(FillOrigin origin);
    float fillAmount() const { return m_FillAmount; }
    void SetFillAmount(float amount);
    bool preserveAspect() const { return m_PreserveAspect; }
    void SetPreserveAspect(bool preserve);

    bool BuildItem(const PlacedGraphic& placed, const TextureStore& textures, DrawItem& out) const override;

private:
    SpritePtr m_Sprite;
    Type m_Type = Type::Simple;
    FillMethod m_FillMethod = FillMethod::Horizontal;
    FillOrigin m_FillOrigin = FillOrigin::Left;
    float m_FillAmount = 1;
    bool m_PreserveAspect = false;
};

class Text final : public Graphic {
public:
    const std::string& text() const { return m_Text; }
    void SetText(std::string text);
    float fontSize() const { return m_FontSize; }  // canvas units per line
    void SetFontSize(float size);
    TextAlign alignment() const { return m_Alignment; }
    void SetAlignment(TextAlign alignment);
    bool bold() const { return m_Bold; }
    void SetBold(bool bold);

    bool BuildItem(const PlacedGraphic& placed, const TextureStore& textures, DrawItem& out) const override;

private:
    std::string m_Text;
    float m_FontSize = 14;
    TextAlign m_Alignment = TextAlign::UpperLeft;
    bool m_Bold = false;
};

// A control that takes presses: the event system finds the first one on or above the graphic
// under the finger.
class Selectable : public Component {
public:
    bool interactable() const { return m_Interactable; }
    void SetInteractable(bool interactable) { m_Interactable = interactable; }
    // Interactable, active and enabled, and no canvas group above it turns controls off.
    bool IsInteractable() const;

    // The graphic tinted while pressed; by default the one on the control's own object.
    Graphic* targetGraphic() const;
    void SetTargetGraphic(Graphic* graphic);
    Color pressedColor() const { return m_PressedColor; }
    void SetPressedColor(Color color) { m_PressedColor = color; }
    bool isPressed() const { return m_Pressed; }
    void SetPressed(bool pressed);

    // What a completed tap does.
    virtual void Click() = 0;

protected:
    void OnDisable() override;

private:
    Handle<Graphic> m_TargetGraphic;
    Color m_PressedColor{0.78f, 0.78f, 0.78f, 1};
    bool m_Interactable = true;
    bool m_Pressed = false;
};

class Button final : public Selectable {
public:
    std::function<void()> onClick;
    void Click() override;
};

class Toggle final : public Selectable {
public:
    std::function<void(bool)> onValueChanged;

    bool isOn() const { return m_IsOn; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    // Shown while on (the check mark), if set.
    void SetGraphic(Graphic* graphic);
    void Click() override { SetIsOn(!m_IsOn); }

private:
    void ShowState();

    Handle<Graphic> m_Graphic;
    bool m_IsOn = true;
};

// The model of a text field: its text, mirrored into a Text if one is set. Keyboard entry is
// not modelled; a tap focuses the field and EndEdit reports the text.
class InputField final : public Selectable {
public:
    std::function<void(const std::string&)> onEndEdit;
    // Called with the new text whenever it changes (typed or set), so a reader of the field need
    // not compare it every frame.
    std::function<void(const std::string&)> onValueChanged;

    const std::string& text() const { return m_Text; }
    void SetText(std::string text);
    void SetTextComponent(Text* text);
    bool isFocused() const { return m_Focused; }
    void EndEdit();
    void Click() override { m_Focused = true; }

private:
    Handle<Text> m_TextComponent;
    std::string m_Text;
    bool m_Focused = false;
};

// Appends the drawable graphics of a root canvas in hierarchy order, with their layout resolved.
void PlaceCanvasGraphics(Canvas& canvas, const Affine2& worldToPixels, std::vector<PlacedGraphic>& out);

}  // namespace Tolm
