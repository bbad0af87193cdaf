/*
 * Lays out UI rectangles, fits canvases to the screen, turns graphics into draw items and keeps
 * the state of the controls. Sizes are computed on demand from anchors and parents, while
 * positions live in the scene objects' local transforms, so layout setters go through ChangeLayout
 * to keep the two consistent. For drawing, Canvas::Refresh first matches a root canvas to the
 * screen, PlaceCanvasGraphics then walks its tree and records each graphic with its resolved
 * rectangle, transform and alpha, and BuildItem turns such a record into a DrawItem. Setters
 * report visible changes to the engine through Mark or MarkOrder.
 */
#include "engine/Ui.h"

#include <cassert>
#include <cmath>

#include "engine/Engine.h"
#include "engine/Logger.h"
#include "engine/TextureStore.h"

namespace Tolm {

namespace {

// As GetComponent<Canvas>, without a dynamic_cast per component: the layout and the draw list ask often.
Canvas* CanvasOn(const GameObject& object) {
    // Returns a disabled canvas too, so callers test its enabled or active state themselves.
    for (const auto& c : object.components())
        if (!c->destroyed())
            if (Canvas* canvas = c->AsCanvas()) return canvas;
    return nullptr;
}

void Mark(const Component& c) {
    if (!c.destroyed()) c.engine().MarkVisualChange(c.gameObject());
}

// A change of what is drawn at all, or in which order: the draw list is sorted again.
void MarkOrder(const Component& c) {
    if (!c.destroyed()) c.engine().MarkVisualChange();
}

RectTransform* RectOf(const GameObject& object) {
    return object.GetComponent<RectTransform>();
}

// A value that is not a number is refused with a log line; the setting keeps its value.
bool Finite(Vector2 v, const char* what) {
    // Infinities are refused as well as NaN: either would spread through the layout arithmetic
    // into every rectangle computed from it.
    if (std::isfinite(v.x) && std::isfinite(v.y)) return true;
    Logger::LogError(std::string(what) + ": ignored a value that is not a number");
    return false;
}

// The padding 0 is finite, so v alone decides the result.
bool Finite(float v, const char* what) {
    return Finite(Vector2{v, 0}, what);
}

}  // namespace

// Zero when there is no parent or it has no rectangle; anchors then contribute nothing and the
// size is sizeDelta alone. Otherwise p->rect() asks its own parent in turn, so the call climbs
// until an object without a rectangle. The drawing walk avoids that climb by passing sizes down to
// RectForParentSize.
Vector2 RectTransform::ParentSize() const {
    const GameObject* parent = gameObject().parent();
    const RectTransform* p = parent ? RectOf(*parent) : nullptr;
    if (!p) return {};
    const Rect r = p->rect();
    return {r.width, r.height};
}

// With a parent 200 wide, anchors 0.25 to 0.75 and a sizeDelta of 10, the width is 200 * 0.5 + 10
// = 110; a pivot of 0.5 puts the left edge at -55. Nothing clamps the result, so a sizeDelta below
// minus the anchored span gives a negative size.
Rect RectTransform::RectForParentSize(Vector2 parentSize) const {
    const float w = parentSize.x * (m_AnchorMax.x - m_AnchorMin.x) + m_SizeDelta.x;
    const float h = parentSize.y * (m_AnchorMax.y - m_AnchorMin.y) + m_SizeDelta.y;
    return {-m_Pivot.x * w, -m_Pivot.y * h, w, h};
}

Rect RectTransform::rect() const {
    return RectForParentSize(ParentSize());
}

// The point, in the parent's local units, from which the anchored position is measured. For a
// parent 200 wide with pivot 0.5 the left edge is -100; anchors 0.25 to 0.75 and an own pivot of 0
// pick the fraction 0.25, so the reference is -100 + 50 = -50.
Vector2 RectTransform::AnchorReference(Vector2 parentSize) const {
    const GameObject* parent = gameObject().parent();
    const RectTransform* p = parent ? RectOf(*parent) : nullptr;
    // The parent's rectangle starts at minus its pivot: local units are measured from the pivot.
    const Vector2 parentMin =
        p ? Vector2{-p->m_Pivot.x * parentSize.x, -p->m_Pivot.y * parentSize.y} : Vector2{};
    const Vector2 anchor{Mathf::Lerp(m_AnchorMin.x, m_AnchorMax.x, m_Pivot.x),
                         Mathf::Lerp(m_AnchorMin.y, m_AnchorMax.y, m_Pivot.y)};
    return {parentMin.x + parentSize.x * anchor.x, parentMin.y + parentSize.y * anchor.y};
}

// Derived from the local position rather than stored, so the same object position reads
// differently once anchors, pivot or the parent's size change. ChangeLayout exists to compensate
// for that.
Vector2 RectTransform::anchoredPosition() const {
    const Vector3 local = gameObject().localPosition();
    return Vector2{local.x, local.y} - AnchorReference(ParentSize());
}

// Only x and y belong to the layout; z is carried over.
void RectTransform::PlaceAt(Vector2 anchoredPosition, Vector2 parentSize) {
    const Vector2 p = AnchorReference(parentSize) + anchoredPosition;
    gameObject().SetLocalPosition({p.x, p.y, gameObject().localPosition().z});
}

// Works in three steps: note the anchored positions, apply the change, then write local positions
// that give the same anchored positions again. The change may only touch this rectangle's layout
// fields.
template <class Change>
void RectTransform::ChangeLayout(Change&& change) {
    struct Kept {
        RectTransform* rect;
        Vector2 anchored;
    };
    // The whole subtree is noted, not just the direct children, because a stretched child passes
    // its new size on to its own children.
    std::vector<Kept> kept;
    if (!gameObject().children().empty()) {
        std::vector<const GameObject*> stack{&gameObject()};
        while (!stack.empty()) {
            const GameObject* o = stack.back();
            stack.pop_back();
            for (GameObject* child : o->children()) {
                if (child->destroyed()) continue;
                // Below an object without a rectangle nothing depends on this one's size.
                if (RectTransform* r = RectOf(*child)) {
                    kept.push_back({r, r->anchoredPosition()});
                    stack.push_back(child);
                }
            }
        }
    }
    // Must be read before change(), since it is computed from the very anchors and pivot that the
    // change overwrites.
    const Vector2 own = anchoredPosition();
    change();
    // With a parent 200 wide, both pivots 0.5 and an anchored x of 0, moving both anchors from 0.5
    // to 1 moves the local x from 0 to 100.
    PlaceAt(own, ParentSize());
    // ParentSize is asked again here because it now reflects the change. It depends on anchors and
    // sizes, not on positions, so the order of this loop does not matter.
    for (const Kept& k : kept) k.rect->PlaceAt(k.anchored, k.rect->ParentSize());
    Mark(*this);
}

void RectTransform::SetAnchorMin(Vector2 anchor) {
    if (!Finite(anchor, "RectTransform.SetAnchorMin") || anchor == m_AnchorMin) return;
    ChangeLayout([&] { m_AnchorMin = anchor; });
}

void RectTransform::SetAnchorMax(Vector2 anchor) {
    if (!Finite(anchor, "RectTransform.SetAnchorMax") || anchor == m_AnchorMax) return;
    ChangeLayout([&] { m_AnchorMax = anchor; });
}

void RectTransform::SetAnchors(Vector2 anchorMin, Vector2 anchorMax) {
    if (!Finite(anchorMin, "RectTransform.SetAnchors") || !Finite(anchorMax, "RectTransform.SetAnchors"))
        return;
    // Both anchors go through one ChangeLayout, so the subtree is walked once and no layout with
    // only one new anchor is ever applied.
    if (anchorMin == m_AnchorMin && anchorMax == m_AnchorMax) return;
    ChangeLayout([&] {
        m_AnchorMin = anchorMin;
        m_AnchorMax = anchorMax;
    });
}

void RectTransform::SetPivot(Vector2 pivot) {
    if (!Finite(pivot, "RectTransform.SetPivot") || pivot == m_Pivot) return;
    ChangeLayout([&] { m_Pivot = pivot; });
}

// No size changes, so nothing below has to be placed again and ChangeLayout is not needed.
void RectTransform::SetAnchoredPosition(Vector2 position) {
    if (!Finite(position, "RectTransform.SetAnchoredPosition")) return;
    PlaceAt(position, ParentSize());
}

void RectTransform::SetSizeDelta(Vector2 sizeDelta) {
    if (!Finite(sizeDelta, "RectTransform.SetSizeDelta") || sizeDelta == m_SizeDelta) return;
    ChangeLayout([&] { m_SizeDelta = sizeDelta; });
}

// Solves the size formula of RectForParentSize for sizeDelta: a size of 300 under a parent 200
// wide with anchors 0 to 1 needs a delta of 100. A size that is not finite gives a delta that
// SetSizeDelta refuses.
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    const Vector2 parent = ParentSize();
    Vector2 delta = m_SizeDelta;
    if (axis == Axis::Horizontal)
        delta.x = size - parent.x * (m_AnchorMax.x - m_AnchorMin.x);
    else
        delta.y = size - parent.y * (m_AnchorMax.y - m_AnchorMin.y);
    SetSizeDelta(delta);
}

void RectTransform::GetWorldCorners(Vector3 corners[4]) const {
    const Rect r = rect();
    const Affine2 m = WorldAffine(gameObject());
    // The affine transform covers x and y only, so all four corners take the object's own z.
    const float z = gameObject().position().z;
    const Vector2 local[4] = {{r.x, r.y}, {r.x, r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.y}};
    for (int i = 0; i < 4; ++i) {
        const Vector2 w = m.Apply(local[i]);
        corners[i] = {w.x, w.y, z};
    }
}

// The loop does not stop at the first hit: each enabled canvas further up replaces the last, so
// the outermost one wins, in line with nested canvases being drawn as part of it.
Canvas* RectTransform::canvas() const {
    Canvas* found = nullptr;
    for (const GameObject* o = &gameObject(); o; o = o->parent())
        if (Canvas* c = CanvasOn(*o); c && c->enabled()) found = c;
    return found;
}

// Blends the two ratios in log space, so doubling one side and halving the other cancel out at a
// match of 0.5. A 2160x1920 screen against 1080x1920 has logs 1 and 0: match 0 gives 2, match 1
// gives 1, and 0.5 gives about 1.41.
float Canvas::ScaleFactorFor(Vector2 screen, Vector2 reference, float match) {
    // Written as a negated test so that NaN also ends up here; the fallback of 1 keeps the
    // logarithms defined and lets Refresh divide by the result.
    if (!(screen.x > 0 && screen.y > 0 && reference.x > 0 && reference.y > 0)) return 1;
    const float logWidth = std::log2(screen.x / reference.x);
    const float logHeight = std::log2(screen.y / reference.y);
    return std::exp2(Mathf::Lerp(logWidth, logHeight, Mathf::Clamp01(match)));
}

float Canvas::scaleFactor() const {
    if (m_RenderMode == RenderMode::WorldSpace) return 1;
    const Screen& s = engine().screen();
    return ScaleFactorFor({float(s.width), float(s.height)}, m_ReferenceResolution, m_MatchWidthOrHeight);
}

void Canvas::SetRenderMode(RenderMode mode) {
    if (mode == m_RenderMode) return;
    m_RenderMode = mode;
    // Only a canvas that Refresh had taken over has a transform to give back. Clearing the flag
    // makes a later return to screen space save the transform afresh.
    if (mode == RenderMode::WorldSpace && m_OwnsTransform) {
        m_OwnsTransform = false;
        gameObject().SetLocalPosition(m_AuthoredPosition);
        gameObject().SetLocalScale(m_AuthoredScale);
        gameObject().SetLocalRotationZ(m_AuthoredRotation);
    }
    Refresh();
    MarkOrder(*this);
}

void Canvas::SetSortingOrder(int order) {
    if (order == m_SortingOrder) return;
    m_SortingOrder = order;
    MarkOrder(*this);
}

void Canvas::SetReferenceResolution(Vector2 resolution) {
    // Stops a debug build on a bad value; where asserts are compiled out, the test below refuses
    // it and the old resolution stays.
    assert(resolution.x > 0 && resolution.y > 0 && "reference resolution must be positive");
    if (!Finite(resolution, "Canvas.SetReferenceResolution") || !(resolution.x > 0 && resolution.y > 0))
        return;
    m_ReferenceResolution = resolution;
    Refresh();
}

void Canvas::SetMatchWidthOrHeight(float match) {
    if (!Finite(match, "Canvas.SetMatchWidthOrHeight")) return;
    m_MatchWidthOrHeight = Mathf::Clamp01(match);
    Refresh();
}

RectTransform* Canvas::rectTransform() {
    return EnsureRectTransform();
}

RectTransform* Canvas::EnsureRectTransform() {
    if (RectTransform* r = RectOf(gameObject())) return r;
    return gameObject().AddComponent<RectTransform>();
}

// Starts at the parent, so the canvas never counts itself. An ancestor canvas that is disabled or
// inactive is passed over, which makes this one a root for as long as that lasts.
bool Canvas::isRootCanvas() const {
    for (const GameObject* o = gameObject().parent(); o; o = o->parent())
        if (Canvas* c = CanvasOn(*o); c && c->isActiveAndEnabled()) return false;
    return true;
}

void Canvas::Refresh() {
    if (destroyed()) return;
    RectTransform* rect = EnsureRectTransform();
    // World-space and nested canvases keep the rectangle and transform they were given; for them
    // the call only makes sure a RectTransform exists.
    if (m_RenderMode != RenderMode::ScreenSpaceOverlay || !isRootCanvas()) return;
    const Screen& screen = engine().screen();
    const float s = scaleFactor();
    // Screen size in canvas units. A 2160x4800 screen against 1080x1920 with match 0 has a scale
    // of 2 and gives 1080x2400: the width equals the reference and the height follows the screen.
    const Vector2 size{float(screen.width) / s, float(screen.height) / s};
    const Vector2 zero{0, 0}, half{0.5f, 0.5f};
    // Refresh runs every frame, so the subtree walk and the change mark in ChangeLayout are spent
    // only when something really differs.
    if (rect->m_AnchorMin != zero || rect->m_AnchorMax != zero || rect->m_Pivot != half ||
        rect->m_SizeDelta != size)
        rect->ChangeLayout([&] {
            rect->m_AnchorMin = zero;
            rect->m_AnchorMax = zero;
            rect->m_Pivot = half;
            rect->m_SizeDelta = size;
        });
    // World units of a screen-space canvas are screen pixels (origin bottom left), so positions
    // read from its objects can be compared with touches.
    GameObject& o = gameObject();
    // Saved once, on takeover. Without the flag the next call would save the values written below,
    // and SetRenderMode would give those back instead of the authored ones.
    if (!m_OwnsTransform) {
        m_OwnsTransform = true;
        m_AuthoredPosition = o.localPosition();
        m_AuthoredScale = o.localScale();
        m_AuthoredRotation = o.localRotationZ();
    }
    // The pivot is the middle, so the centre of the screen puts the bottom left corner at the
    // origin: for a 2160 wide screen at scale 2 the left edge is 1080 - 540 * 2 = 0.
    o.SetLocalPosition({screen.width * 0.5f, screen.height * 0.5f, 0});
    o.SetLocalScale({s, s, 1});
    o.SetLocalRotationZ(0);
}

// For a screen-space canvas worldToPixels is not used. The y scale is negative because canvas
// units run up and pixels run down: on a screen 1920 high at scale 1, local y 960 lands on pixel
// row 0.
Affine2 Canvas::CanvasToPixels(const Affine2& worldToPixels) const {
    if (m_RenderMode == RenderMode::WorldSpace) return worldToPixels * WorldAffine(gameObject());
    const Screen& screen = engine().screen();
    const float s = scaleFactor();
    return {s, 0, 0, -s, screen.width * 0.5f, screen.height * 0.5f};
}

void Canvas::Awake() {
    Refresh();
}
void Canvas::OnEnable() {
    Mark(*this);
}
void Canvas::OnDisable() {
    Mark(*this);
}

void CanvasGroup::SetAlpha(float alpha) {
    if (!Finite(alpha, "CanvasGroup.SetAlpha")) return;
    // Clamped before the comparison, so setting 2 on a group already at 1 counts as no change.
    alpha = Mathf::Clamp01(alpha);
    if (alpha == m_Alpha) return;
    m_Alpha = alpha;
    Mark(*this);
}

void Graphic::SetColor(Color color) {
    if (color == m_Color) return;
    m_Color = color;
    Mark(*this);
}

void Graphic::SetAlpha(float alpha) {
    SetColor(m_Color.WithAlpha(alpha));
}

// Kept apart from the colour, so a control can tint and release without having to remember what
// the colour was.
void Graphic::SetStateTint(Color tint) {
    if (tint == m_StateTint) return;
    m_StateTint = tint;
    Mark(*this);
}

// The group alpha scales only the alpha channel: a colour alpha of 0.5 under a group at 0.5 draws
// at 0.25.
Color Graphic::DrawColor(float groupAlpha) const {
    return {m_Color.r * m_StateTint.r, m_Color.g * m_StateTint.g, m_Color.b * m_StateTint.b,
            m_Color.a * m_StateTint.a * groupAlpha};
}

void Graphic::OnEnable() {
    Mark(*this);
}
void Graphic::OnDisable() {
    Mark(*this);
}

void Image::SetSprite(SpritePtr sprite) {
    m_Sprite = std::move(sprite);
    Mark(*this);
}

void Image::SetType(Type type) {
    m_Type = type;
    Mark(*this);
}

void Image::SetFillMethod(FillMethod method) {
    m_FillMethod = method;
    Mark(*this);
}

void Image::SetFillOrigin(FillOrigin origin) {
    m_FillOrigin = origin;
    Mark(*this);
}

void Image::SetFillAmount(float amount) {
    if (!Finite(amount, "Image.SetFillAmount")) return;
    amount = Mathf::Clamp01(amount);
    if (amount == m_FillAmount) return;
    m_FillAmount = amount;
    Mark(*this);
}

void Image::SetPreserveAspect(bool preserve) {
    m_PreserveAspect = preserve;
    Mark(*this);
}

bool Image::BuildItem(const PlacedGraphic& placed, const TextureStore& textures, DrawItem& out) const {
    const Color color = DrawColor(placed.alpha);
    Rect r = placed.rect;
    // The negated tests also turn away NaN sizes, and they guard the divisions by width and height
    // below.
    if (color.a <= 0 || !(r.width > 0) || !(r.height > 0)) return false;
    const bool textured = m_Sprite && m_Sprite->texture >= 0;
    assert((!textured || m_Sprite->texture < textures.count()) && "image sprite refers to a missing texture");
    Rect uv = textured ? SpriteUv(*m_Sprite, textures) : Rect{0, 0, 1, 1};

    if (m_PreserveAspect && m_Sprite && m_Sprite->pixelRect.width > 0 && m_Sprite->pixelRect.height > 0) {
        // Shrinks one side to the sprite's aspect, keeping the pivot point where it was.
        const float spriteAspect = m_Sprite->pixelRect.width / m_Sprite->pixelRect.height;
        // Recovers the pivot from the rectangle, whose origin is minus the pivot times the size.
        const Vector2 pivot{-r.x / r.width, -r.y / r.height};
        // A square sprite in a 200x100 rectangle gets a width of 100; with pivot 0.5, x moves from
        // -100 to -50, so the image stays centred on the pivot.
        if (r.width / r.height > spriteAspect) {
            const float w = r.height * spriteAspect;
            r.x += (r.width - w) * pivot.x;
            r.width = w;
        } else {
            const float h = r.width / spriteAspect;
            r.y += (r.height - h) * pivot.y;
            r.height = h;
        }
    }

    // Cuts the quad and its uv by the same fraction, so the sprite is uncovered rather than
    // squashed. It follows the aspect step, so the fraction applies to the fitted image.
    if (m_Type == Type::Filled) {
        const float f = m_FillAmount;
        if (f <= 0) return false;
        // Left and Bottom share one enum value, as do Right and Top, so this test serves both fill
        // methods.
        const bool fromStart = m_FillOrigin == FillOrigin::Left;
        if (m_FillMethod == FillMethod::Horizontal) {
            // Filling a quarter from the right of a quad 100 wide at x -50 gives x 25 and width
            // 25, with the uv starting three quarters of the way across.
            if (!fromStart) {
                r.x += r.width * (1 - f);
                uv.x += uv.width * (1 - f);
            }
            r.width *= f;
            uv.width *= f;
        } else {
            // Texture rows run from the top, so a fill from the bottom keeps the lower part of the uv.
            if (fromStart)
                uv.y += uv.height * (1 - f);
            else
                r.y += r.height * (1 - f);
            r.height *= f;
            uv.height *= f;
        }
    }

    // Comes after the last early return, so out is untouched whenever the result is false.
    ResetDrawItem(out, DrawItem::Kind::Quad);
    const Affine2& m = placed.toPixels;
    // Corners run top left, top right, bottom right, bottom left, unlike GetWorldCorners, which
    // starts at the bottom left.
    out.corners[0] = m.Apply({r.x, r.yMax()});
    out.corners[1] = m.Apply({r.xMax(), r.yMax()});
    out.corners[2] = m.Apply({r.xMax(), r.y});
    out.corners[3] = m.Apply({r.x, r.y});
    if (textured && m_Sprite->texture < textures.count()) {
        out.texture = m_Sprite->texture;
        out.uv = uv;
    }
    out.color = color;
    return true;
}

void Text::SetText(std::string text) {
    if (text == m_Text) return;
    m_Text = std::move(text);
    Mark(*this);
}

void Text::SetFontSize(float size) {
    m_FontSize = size;
    Mark(*this);
}

void Text::SetAlignment(TextAlign alignment) {
    m_Alignment = alignment;
    Mark(*this);
}

void Text::SetBold(bool bold) {
    m_Bold = bold;
    Mark(*this);
}

bool Text::BuildItem(const PlacedGraphic& placed, const TextureStore&, DrawItem& out) const {
    const Color color = DrawColor(placed.alpha);
    if (m_Text.empty() || color.a <= 0) return false;
    // toPixels already holds the canvas scale and the scales of the objects on the way down: size
    // 14 at a total scale of 2 is drawn at 28 pixels.
    const float pixels = m_FontSize * placed.toPixels.ScaleY();
    if (!(pixels > 0)) return false;
    const Rect& r = placed.rect;
    const Affine2& m = placed.toPixels;
    ResetDrawItem(out, DrawItem::Kind::Text);
    out.corners[0] = m.Apply({r.x, r.yMax()});
    out.corners[1] = m.Apply({r.xMax(), r.yMax()});
    out.corners[2] = m.Apply({r.xMax(), r.y});
    out.corners[3] = m.Apply({r.x, r.y});
    out.color = color;
    out.text.assign(m_Text);
    out.fontSize = pixels;
    out.align = m_Alignment;
    out.bold = m_Bold;
    return true;
}

// Groups on the control's own object count as well as those above. One group that is not
// interactable is enough, and a group further down cannot switch controls back on.
bool Selectable::IsInteractable() const {
    if (!m_Interactable || !isActiveAndEnabled()) return false;
    for (const GameObject* o = &gameObject(); o; o = o->parent())
        for (const auto& c : o->components())
            if (auto* group = dynamic_cast<const CanvasGroup*>(c.get()))
                if (!group->destroyed() && group->enabled() && !group->interactable()) return false;
    return true;
}

Graphic* Selectable::targetGraphic() const {
    if (Graphic* g = m_TargetGraphic.get()) return g;
    return gameObject().GetComponent<Graphic>();
}

void Selectable::SetTargetGraphic(Graphic* graphic) {
    const bool wasPressed = m_Pressed;
    // Releases the old graphic first so that it loses the pressed tint; the new one is then tinted
    // in its place.
    if (wasPressed) SetPressed(false);
    m_TargetGraphic = graphic ? graphic->HandleAs<Graphic>() : Handle<Graphic>();
    if (wasPressed) SetPressed(true);
}

// White is the neutral multiplier, so releasing shows the graphic's own colour again.
void Selectable::SetPressed(bool pressed) {
    m_Pressed = pressed;
    if (Graphic* g = targetGraphic()) g->SetStateTint(pressed ? m_PressedColor : Color::White());
}

// Without this, a control switched off in mid-press would keep its pressed state and tint.
void Selectable::OnDisable() {
    if (m_Pressed) SetPressed(false);
}

void Button::Click() {
    // A copy: the handler may replace onClick or destroy this button.
    if (auto handler = onClick) handler();
}

// The new state is stored and shown before the handler runs, so the handler reads the new value,
// and calling SetIsOn with that value again ends at the first line.
void Toggle::SetIsOn(bool on) {
    if (on == m_IsOn) return;
    SetIsOnWithoutNotify(on);
    if (auto handler = onValueChanged) handler(on);
}

// Shows the state even when the value is unchanged.
void Toggle::SetIsOnWithoutNotify(bool on) {
    m_IsOn = on;
    ShowState();
}

void Toggle::SetGraphic(Graphic* graphic) {
    m_Graphic = graphic ? graphic->HandleAs<Graphic>() : Handle<Graphic>();
    ShowState();
}

void Toggle::ShowState() {
    if (Graphic* g = m_Graphic.get()) g->SetEnabled(m_IsOn);
    Mark(*this);
}

void InputField::SetText(std::string text) {
    // Compared before the move below empties the argument.
    const bool changed = text != m_Text;
    m_Text = std::move(text);
    // Written even when the text is the same, which brings a Text that was altered elsewhere back
    // in line.
    if (Text* shown = m_TextComponent.get()) shown->SetText(m_Text);
    if (changed && onValueChanged) onValueChanged(m_Text);
}

void InputField::SetTextComponent(Text* text) {
    m_TextComponent = text ? text->HandleAs<Text>() : Handle<Text>();
    if (text) text->SetText(m_Text);
}

// Focus is dropped first, so a handler may focus the field again. It receives a copy of the text,
// so calling SetText from within it does not alter the string it is reading.
void InputField::EndEdit() {
    m_Focused = false;
    if (auto handler = onEndEdit) handler(std::string(m_Text));
}

namespace {

// Walks the tree depth first, so an object's graphics come before its children's. Alpha and blocks
// are passed by value, so a group affects its own subtree and not its siblings.
struct Placer {
    std::vector<PlacedGraphic>& out;

    void Visit(const GameObject& object, const Affine2& toPixels, const Rect& rect, float alpha, bool blocks,
               bool isRoot) {
        Canvas* nested = nullptr;
        // Groups are gathered in a pass of their own because a group may come after a graphic in
        // the component list and still applies to it.
        for (const auto& owned : object.components()) {
            Component* c = owned.get();
            if (c->destroyed()) continue;
            // Noted before the enabled test, since the check after the loop needs to see a
            // disabled canvas.
            if (!nested) nested = c->AsCanvas();
            if (!c->enabled()) continue;
            if (auto* group = c->AsCanvasGroup()) {
                alpha *= group->alpha();
                blocks = blocks && group->blocksRaycasts();
            }
        }
        // A switched-off canvas below the root hides its part of the tree.
        if (!isRoot && nested && !nested->enabled()) return;
        // Nothing below is drawn or touched.
        if (alpha <= 0 && !blocks) return;
        // A graphic with zero alpha is still listed while blocks holds, so it can take touches;
        // BuildItem then drops it from the drawing.
        for (const auto& owned : object.components()) {
            Component* c = owned.get();
            if (c->destroyed() || !c->enabled()) continue;
            if (auto* graphic = c->AsGraphic()) out.push_back({graphic, toPixels, rect, alpha, blocks});
        }
        const Vector2 size{rect.width, rect.height};
        for (const GameObject* child : object.children()) {
            if (child->destroyed() || !child->activeInHierarchy()) continue;
            const RectTransform* r = RectOf(*child);
            // A child without a rectangle gets an empty one, so rectangles under it are laid out
            // against zero size, as ParentSize would have it.
            const Rect childRect = r ? r->RectForParentSize(size) : Rect{};
            Visit(*child, toPixels * LocalAffine(*child), childRect, alpha, blocks, false);
        }
    }
};

}  // namespace

// Does not call Refresh itself: that has to come first, so that the rectangle read here fits the
// screen size CanvasToPixels uses. The canvas's own enabled state is not tested, which leaves that
// choice to the caller.
void PlaceCanvasGraphics(Canvas& canvas, const Affine2& worldToPixels, std::vector<PlacedGraphic>& out) {
    const RectTransform* r = RectOf(canvas.gameObject());
    const Rect rect = r ? r->rect() : Rect{};
    Placer{out}.Visit(canvas.gameObject(), canvas.CanvasToPixels(worldToPixels), rect, 1, true, true);
}

}  // namespace Tolm
