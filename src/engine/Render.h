// World-space drawing: sprites, world texts and the orthographic camera that frames them.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/DrawList.h"
#include "engine/Math.h"

namespace Tolm {

class GameObject;
class TextureStore;

// A 2D affine map p' = (a·x + c·y + tx, b·x + d·y + ty): the transform chain flattened once.
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    Vector2 Apply(Vector2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vector2 ApplyVector(Vector2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    Affine2 operator*(const Affine2& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    // False (and identity) when the map collapses an axis, e.g. under a zero scale.
    bool Inverse(Affine2& out) const;
    // Length of the image of the local unit y axis: how tall one local unit is after the map.
    float ScaleY() const { return std::sqrt(c * c + d * d); }

    static Affine2 Translation(Vector2 t) { return {1, 0, 0, 1, t.x, t.y}; }
    static Affine2 Scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Position, z rotation in degrees (counter-clockwise), then per-axis scale: one local transform.
    static Affine2 Trs(Vector2 position, float degrees, Vector2 scale);
};

// The object's local-to-world map through all its parents (z is ignored: the view is orthographic).
Affine2 WorldAffine(const GameObject& object);
Affine2 LocalAffine(const GameObject& object);

// A region of a texture. pixelRect is in texture pixels with the origin at the top left (the
// texture store's row order); texture -1 is a plain colour of the same size.
struct Sprite {
    int texture = -1;
    Rect pixelRect;
    float pixelsPerUnit = 100;
    Vector2 pivot{0.5f, 0.5f};

    Vector2 worldSize() const { return {pixelRect.width / pixelsPerUnit, pixelRect.height / pixelsPerUnit}; }
};
using SpritePtr = std::shared_ptr<const Sprite>;

// UV rectangle of a sprite on its texture (v from the top); the whole range for a plain colour.
Rect SpriteUv(const Sprite& sprite, const TextureStore& textures);

// Puts a reused draw item back to a blank one of the kind, keeping its text's storage.
void ResetDrawItem(DrawItem& item, DrawItem::Kind kind);

// Base of world drawables: ordered against each other and the canvases by sortingOrder.
class Renderer : public Component {
public:
    int sortingOrder() const { return m_SortingOrder; }
    void SetSortingOrder(int order);

    // Fills the item with what this draws, in DrawList pixels; false when there is nothing to see.
    virtual bool BuildItem(const Affine2& worldToPixels, const TextureStore& textures,
                           DrawItem& out) const = 0;
    Renderer* AsRenderer() final { return this; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class RenderList;
    int m_SortingOrder = 0;
    uint32_t m_DrawUnit = 0;  // its place in the kept draw list's order
};

class SpriteRenderer final : public Renderer {
public:
    const SpritePtr& sprite() const { return m_Sprite; }
    void SetSprite(SpritePtr sprite);
    Color color() const { return m_Color; }
    void SetColor(Color color);
    // Both at once, the change noted once: a board cell's drag preview sets them together, on
    // several cells a finger movement, so all but the note is done where it is called.
    void SetSpriteAndColor(const SpritePtr& sprite, Color color) {
        if (sprite != m_Sprite)
            m_Sprite = sprite;
        else if (color == m_Color)
            return;
        m_Color = color;
        NoteChange();
    }
    // Shows `sprite` with `color`, handing back in `sprite` the one shown before: a look that
    // comes and goes (a board cell's drag preview) then moves pointers, not reference counts.
    void SwapSpriteAndSetColor(SpritePtr& sprite, Color color) {
        m_Sprite.swap(sprite);
        if (m_Sprite == sprite && color == m_Color) return;
        m_Color = color;
        NoteChange();
    }
    float alpha() const { return m_Color.a; }
    void SetAlpha(float alpha);
    bool flipX() const { return m_FlipX; }
    bool flipY() const { return m_FlipY; }
    void SetFlip(bool flipX, bool flipY);
    // A world size that replaces the sprite's own (the sprite is stretched to it).
    bool hasSize() const { return m_HasSize; }
    Vector2 size() const;
    void SetSize(Vector2 size);
    void ClearSize();

    bool BuildItem(const Affine2& worldToPixels, const TextureStore& textures, DrawItem& out) const override;

private:
    void NoteChange() const;

    SpritePtr m_Sprite;
    Color m_Color = Color::White();
    bool m_FlipX = false;
    bool m_FlipY = false;
    bool m_HasSize = false;
    Vector2 m_Size;
};

// Text placed in the world: anchored at the object's position by its alignment, never clipped.
class TextMesh final : public Renderer {
public:
    const std::string& text() const { return m_Text; }
    void SetText(std::string text);
    float fontSize() const { return m_FontSize; }  // world units per line
    void SetFontSize(float size);
    Color color() const { return m_Color; }
    void SetColor(Color color);
    float alpha() const { return m_Color.a; }
    void SetAlpha(float alpha);
    TextAlign alignment() const { return m_Alignment; }
    void SetAlignment(TextAlign alignment);
    bool bold() const { return m_Bold; }
    void SetBold(bool bold);

    bool BuildItem(const Affine2& worldToPixels, const TextureStore& textures, DrawItem& out) const override;

private:
    std::string m_Text;
    float m_FontSize = 1;
    Color m_Color = Color::White();
    TextAlign m_Alignment = TextAlign::MiddleCenter;
    bool m_Bold = false;
};

// An orthographic camera at its object's position, looking down -z (rotation is not supported).
class Camera final : public Component {
public:
    Camera* AsCamera() override { return this; }
    // Half the view height in world units.
    float orthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float halfHeight);
    // Screen width / height.
    float aspect() const;
    Color backgroundColor() const { return m_BackgroundColor; }
    void SetBackgroundColor(Color color);

    // Screen points are logical pixels with the origin at the bottom left; the world point is on z = 0.
    Vector3 ScreenToWorldPoint(Vector2 screen) const;
    Vector2 WorldToScreenPoint(Vector3 world) const;
    // World units to DrawList pixels (origin top left, y down).
    Affine2 WorldToPixels() const;
    float pixelsPerUnit() const;

    // The first active camera tagged "MainCamera", in creation order; null when there is none.
    static Camera* main();
    // The camera the frame is drawn with: the main camera, else the first active one.
    static Camera* Current();

private:
    float m_OrthographicSize = 5;
    Color m_BackgroundColor{0.19f, 0.3f, 0.47f, 1};
};

}  // namespace Tolm
