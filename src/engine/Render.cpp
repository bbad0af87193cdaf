/*
 * Turns sprites and world texts into draw items in pixels and gives the camera its conversions
 * between world and screen. Setters store a value and mark the change with the engine, several of
 * them returning early when nothing differs. When an item is built, the object's transform chain
 * is flattened into one affine map, the camera's world-to-pixel map is put in front of it, and the
 * local rectangle or anchor goes through the result. BuildItem returns false for content with
 * nothing to show, and the item is then left untouched.
 */
#include "engine/Render.h"

#include <cassert>
#include <cmath>

#include "engine/Engine.h"
#include "engine/FrameCode.h"
#include "engine/Logger.h"
#include "engine/TextureStore.h"

namespace Tolm {

// Inverts the 2x2 part by its determinant, then sends the translation back through it: scale 2
// with translation (3, 4) gives scale 0.5 with translation (-1.5, -2). The out argument must be
// another object, because its fields are written while this map's are still being read.
bool Affine2::Inverse(Affine2& out) const {
    const float det = a * d - b * c;
    if (!std::isfinite(det) || std::fabs(det) < 1e-12f) {
        out = {};
        return false;
    }
    const float inv = 1.0f / det;
    out.a = d * inv;
    out.b = -b * inv;
    out.c = -c * inv;
    out.d = a * inv;
    out.tx = -(out.a * tx + out.c * ty);
    out.ty = -(out.b * tx + out.d * ty);
    return true;
}

Affine2 Affine2::Trs(Vector2 position, float degrees, Vector2 scale) {
    float cs = 1, sn = 0;
    // Matches GameObject::TransformPoint exactly for unrotated objects (no sin/cos rounding).
    if (degrees != 0.0f) {
        const float r = degrees * Mathf::PI / 180.0f;
        cs = std::cos(r);
        sn = std::sin(r);
    }
    // The first pair is the image of the local x axis, the second that of y. At 90 degrees with
    // scale (2, 1), the point (1, 0) lands on (0, 2).
    return {cs * scale.x, sn * scale.x, -sn * scale.y, cs * scale.y, position.x, position.y};
}

Affine2 LocalAffine(const GameObject& object) {
    const Vector3 p = object.localPosition();
    const Vector3 s = object.localScale();
    return Affine2::Trs({p.x, p.y}, object.localRotationZ(), {s.x, s.y});
}

TOLM_FRAME_CODE Affine2 WorldAffine(const GameObject& object) {
    Affine2 m = LocalAffine(object);
    // Each parent multiplies from the left, so the child's own transform is applied to a point
    // first and the root's last.
    for (const GameObject* p = object.parent(); p; p = p->parent()) m = LocalAffine(*p) * m;
    return m;
}

TOLM_FRAME_CODE Rect SpriteUv(const Sprite& sprite, const TextureStore& textures) {
    if (sprite.texture < 0 || sprite.texture >= textures.count()) return {0, 0, 1, 1};
    const TextureData& t = textures.Get(sprite.texture);
    const float w = float(t.width), h = float(t.height);
    return {sprite.pixelRect.x / w, sprite.pixelRect.y / h, sprite.pixelRect.width / w,
            sprite.pixelRect.height / h};
}

// The corners keep their old values, so a caller has to write all four, as both BuildItem methods
// do.
void ResetDrawItem(DrawItem& item, DrawItem::Kind kind) {
    item.kind = kind;
    item.texture = -1;
    item.uv = {0, 0, 1, 1};
    item.color = Color::White();
    item.text.clear();
    item.fontSize = 0;
    item.align = TextAlign::MiddleCenter;
    item.bold = false;
}

namespace {

// Reports a change of one object's look, while MarkOrder calls the overload without an object.
void Mark(const Component& c) {
    if (c.destroyed()) return;
    // Straight through the object: a drag's preview re-colours several cells on each movement.
    GameObject& object = c.gameObject();
    object.engine().MarkVisualChange(object);
}

// A change of what is drawn at all, or in which order: the draw list is sorted again.
void MarkOrder(const Component& c) {
    if (!c.destroyed()) c.engine().MarkVisualChange();
}

// Corners TL, TR, BR, BL of a local rectangle, mirrored about the local origin when flipped.
void MapQuad(const Affine2& m, float left, float bottom, float right, float top, bool flipX, bool flipY,
             Vector2 out[4]) {
    // The corners keep their slots while their coordinates swap sides, so the unchanged UVs come
    // out mirrored. The mirror line is the pivot, not the middle: edges -0.25 and 0.75 become 0.25
    // and -0.75.
    if (flipX) {
        left = -left;
        right = -right;
    }
    if (flipY) {
        top = -top;
        bottom = -bottom;
    }
    out[0] = m.Apply({left, top});
    out[1] = m.Apply({right, top});
    out[2] = m.Apply({right, bottom});
    out[3] = m.Apply({left, bottom});
}

}  // namespace

void Renderer::SetSortingOrder(int order) {
    if (order == m_SortingOrder) return;
    m_SortingOrder = order;
    MarkOrder(*this);
}

void Renderer::OnEnable() {
    Mark(*this);
}
void Renderer::OnDisable() {
    Mark(*this);
}

void SpriteRenderer::SetSprite(SpritePtr sprite) {
    // Compares pointers, so an equal sprite held in another object still counts as a change.
    if (sprite == m_Sprite) return;
    m_Sprite = std::move(sprite);
    Mark(*this);
}

void SpriteRenderer::SetColor(Color color) {
    if (color == m_Color) return;
    m_Color = color;
    Mark(*this);
}

// Lets the inline setters in the header reach Mark, which is local to this source file.
void SpriteRenderer::NoteChange() const {
    Mark(*this);
}

void SpriteRenderer::SetAlpha(float alpha) {
    SetColor(m_Color.WithAlpha(alpha));
}

void SpriteRenderer::SetFlip(bool flipX, bool flipY) {
    if (flipX == m_FlipX && flipY == m_FlipY) return;
    m_FlipX = flipX;
    m_FlipY = flipY;
    Mark(*this);
}

// A size that was set wins even without a sprite; otherwise a missing sprite measures zero.
Vector2 SpriteRenderer::size() const {
    if (m_HasSize) return m_Size;
    return m_Sprite ? m_Sprite->worldSize() : Vector2{};
}

void SpriteRenderer::SetSize(Vector2 size) {
    m_HasSize = true;
    m_Size = size;
    Mark(*this);
}

void SpriteRenderer::ClearSize() {
    m_HasSize = false;
    Mark(*this);
}

TOLM_FRAME_CODE bool SpriteRenderer::BuildItem(const Affine2& worldToPixels, const TextureStore& textures,
                                               DrawItem& out) const {
    if (!m_Sprite || m_Color.a <= 0) return false;
    const Vector2 s = size();
    if (!std::isfinite(s.x) || !std::isfinite(s.y) || s.x == 0 || s.y == 0) return false;
    // With asserts compiled out, an index past the end falls through to the check below and is
    // drawn as a plain colour quad. Index -1 passes here on purpose.
    assert(m_Sprite->texture < textures.count() && "sprite refers to a texture that does not exist");
    const Affine2 m = worldToPixels * WorldAffine(gameObject());
    // The pivot is a fraction of the size and sits on the local origin: size (2, 1) with pivot
    // (0.5, 0.5) spans -1 to 1 across and -0.5 to 0.5 up.
    const float left = -m_Sprite->pivot.x * s.x, bottom = -m_Sprite->pivot.y * s.y;
    ResetDrawItem(out, DrawItem::Kind::Quad);
    MapQuad(m, left, bottom, left + s.x, bottom + s.y, m_FlipX, m_FlipY, out.corners);
    if (m_Sprite->texture >= 0 && m_Sprite->texture < textures.count()) {
        out.texture = m_Sprite->texture;
        out.uv = SpriteUv(*m_Sprite, textures);
    }
    out.color = m_Color;
    return true;
}

void TextMesh::SetText(std::string text) {
    if (text == m_Text) return;
    m_Text = std::move(text);
    Mark(*this);
}

void TextMesh::SetFontSize(float size) {
    m_FontSize = size;
    Mark(*this);
}

void TextMesh::SetColor(Color color) {
    if (color == m_Color) return;
    m_Color = color;
    Mark(*this);
}

void TextMesh::SetAlpha(float alpha) {
    SetColor(m_Color.WithAlpha(alpha));
}

void TextMesh::SetAlignment(TextAlign alignment) {
    m_Alignment = alignment;
    Mark(*this);
}

void TextMesh::SetBold(bool bold) {
    m_Bold = bold;
    Mark(*this);
}

bool TextMesh::BuildItem(const Affine2& worldToPixels, const TextureStore&, DrawItem& out) const {
    if (m_Text.empty() || m_Color.a <= 0) return false;
    const Affine2 m = worldToPixels * WorldAffine(gameObject());
    // Font size follows the vertical scale alone: 0.5 units at 100 pixels per unit gives 50
    // pixels. The object's rotation does not reach the item.
    const float pixels = m_FontSize * m.ScaleY();
    // Written as a negation so that NaN is refused along with zero and negative sizes.
    if (!(pixels > 0)) return false;
    // An empty box at the anchor point: the alignment puts the text beside, above or around it.
    const Vector2 at = m.Apply({0, 0});
    ResetDrawItem(out, DrawItem::Kind::Text);
    for (Vector2& c : out.corners) c = at;
    out.color = m_Color;
    out.text.assign(m_Text);
    out.fontSize = pixels;
    out.align = m_Alignment;
    out.bold = m_Bold;
    return true;
}

void Camera::SetOrthographicSize(float halfHeight) {
    // Zero must never get in, since pixelsPerUnit divides by this value. The negated test also
    // catches NaN.
    if (!(halfHeight > 0) || !std::isfinite(halfHeight)) {
        Logger::LogError("Camera.SetOrthographicSize: ignored a size that is not a positive number");
        return;
    }
    if (halfHeight == m_OrthographicSize) return;
    m_OrthographicSize = halfHeight;
    Mark(*this);
}

float Camera::aspect() const {
    const Screen& s = engine().screen();
    return s.height > 0 ? float(s.width) / float(s.height) : 1.0f;
}

void Camera::SetBackgroundColor(Color color) {
    if (color == m_BackgroundColor) return;
    m_BackgroundColor = color;
    Mark(*this);
}

float Camera::pixelsPerUnit() const {
    // The full view height is twice the stored half: 1000 pixels at size 5 gives 100 pixels per
    // unit.
    return float(engine().screen().height) / (2 * m_OrthographicSize);
}

TOLM_FRAME_CODE Vector3 Camera::ScreenToWorldPoint(Vector2 screen) const {
    const Screen& s = engine().screen();
    const float k = pixelsPerUnit();
    // Only the camera's world position is taken, parents included; its scale and rotation have no
    // effect on the view.
    const Vector2 c = WorldAffine(gameObject()).Apply({0, 0});
    // The screen centre maps to the camera's position. On an 800 by 1000 screen at 100 pixels per
    // unit, with the camera at the origin, (500, 700) becomes (1, 2).
    return {c.x + (screen.x - s.width * 0.5f) / k, c.y + (screen.y - s.height * 0.5f) / k, 0};
}

Vector2 Camera::WorldToScreenPoint(Vector3 world) const {
    const Screen& s = engine().screen();
    const float k = pixelsPerUnit();
    const Vector2 c = WorldAffine(gameObject()).Apply({0, 0});
    return {(world.x - c.x) * k + s.width * 0.5f, (world.y - c.y) * k + s.height * 0.5f};
}

TOLM_FRAME_CODE Affine2 Camera::WorldToPixels() const {
    const Screen& s = engine().screen();
    const float k = pixelsPerUnit();
    const Vector2 c = WorldAffine(gameObject()).Apply({0, 0});
    // The negative k turns y downwards: in that same setup the world point (1, 2) lands on pixel
    // (500, 300), counted from the top.
    return {k, 0, 0, -k, s.width * 0.5f - c.x * k, s.height * 0.5f + c.y * k};
}

Camera* Camera::main() {
    if (!Engine::Exists()) return nullptr;
    for (Component* c : Engine::Get().components()) {
        if (c->destroyed() || !c->isActiveAndEnabled()) continue;
        auto* camera = c->AsCamera();
        if (camera && camera->gameObject().CompareTag("MainCamera")) return camera;
    }
    return nullptr;
}

Camera* Camera::Current() {
    if (Camera* m = main()) return m;
    // main() also returns null when no engine exists, so this has to be checked again before
    // Engine::Get().
    if (!Engine::Exists()) return nullptr;
    for (Component* c : Engine::Get().components())
        if (!c->destroyed() && c->isActiveAndEnabled())
            if (auto* camera = c->AsCamera()) return camera;
    return nullptr;
}

}  // namespace Tolm
