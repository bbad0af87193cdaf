#include "content/HudArt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "content/Art.h"
#include "content/TileArt.h"
#include "engine/TextureStore.h"

namespace Tolm {

namespace {

constexpr float PI = 3.14159265f;

// Shapes by signed distance (negative inside) in a unit square, y down; the painter turns the
// distance into one pixel of soft edge, so every outline is anti-aliased. A distance may be less
// than the true one but never changes faster than the point moves: the painter relies on that to
// skip blocks of pixels far from any edge.
using Distance = std::function<float(float x, float y)>;

float Segment(float px, float py, float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    const float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

Distance Capsule(float ax, float ay, float bx, float by, float radius) {
    return [=](float x, float y) { return Segment(x, y, ax, ay, bx, by) - radius; };
}

Distance Circle(float cx, float cy, float radius) {
    return [=](float x, float y) { return std::hypot(x - cx, y - cy) - radius; };
}

Distance Box(float x0, float y0, float x1, float y1, float radius) {
    return [=](float x, float y) {
        const float hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
        const float qx = std::fabs(x - (x0 + x1) / 2) - hx, qy = std::fabs(y - (y0 + y1) / 2) - hy;
        return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
    };
}

// A convex polygon, corners in either winding; rounded by `radius` outwards.
Distance Convex(std::vector<std::array<float, 2>> points, float radius = 0) {
    float area = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const auto& a = points[i];
        const auto& b = points[(i + 1) % points.size()];
        area += a[0] * b[1] - b[0] * a[1];
    }
    const float winding = area > 0 ? 1.0f : -1.0f;
    return [points, radius, winding](float x, float y) {
        float inside = -1e9f;
        float outside = 1e9f;
        bool isOutside = false;
        for (size_t i = 0; i < points.size(); ++i) {
            const auto& a = points[i];
            const auto& b = points[(i + 1) % points.size()];
            const float ex = b[0] - a[0], ey = b[1] - a[1];
            const float length = std::hypot(ex, ey);
            const float side = winding * ((x - a[0]) * ey - (y - a[1]) * ex) / length;  // > 0 outside
            inside = std::max(inside, side);
            if (side > 0) isOutside = true;
            outside = std::min(outside, Segment(x, y, a[0], a[1], b[0], b[1]));
        }
        return (isOutside ? outside : inside) - radius;
    };
}

// Part of a ring from angle `from` to `to` (radians, clockwise on screen), with round ends.
Distance Arc(float cx, float cy, float radius, float halfWidth, float from, float to) {
    return [=](float x, float y) {
        float angle = std::atan2(y - cy, x - cx);
        while (angle < from) angle += 2 * PI;
        if (angle <= to) return std::fabs(std::hypot(x - cx, y - cy) - radius) - halfWidth;
        const float ax = cx + radius * std::cos(from), ay = cy + radius * std::sin(from);
        const float bx = cx + radius * std::cos(to), by = cy + radius * std::sin(to);
        return std::min(std::hypot(x - ax, y - ay), std::hypot(x - bx, y - by)) - halfWidth;
    };
}

Distance Union(std::vector<Distance> parts) {
    return [parts = std::move(parts)](float x, float y) {
        float d = 1e9f;
        for (const Distance& part : parts) d = std::min(d, part(x, y));
        return d;
    };
}

class ShapePainter {
public:
    ShapePainter(int size, ShapeSampling sampling)
        : m_Size(size), m_Sampling(sampling), m_Pixels(size_t(size) * size_t(size), Color::Clear()) {}

    // `bounds` (x0, y0, x1, y1 in the unit square) holds the whole shape: nothing outside is touched.
    void Fill(const Distance& shape, Color color, std::array<float, 4> bounds = {0, 0, 1, 1}) {
        const float unit = float(m_Size);
        const auto from = [&](float v) { return std::clamp(int(std::floor(v * unit)) - 1, 0, m_Size); };
        const auto to = [&](float v) { return std::clamp(int(std::ceil(v * unit)) + 1, 0, m_Size); };
        FillBlock(shape, color, from(bounds[0]), from(bounds[1]), to(bounds[2]), to(bounds[3]));
    }

    std::vector<uint32_t> ToRgba() const { return PackPixels(m_Pixels); }

private:
    // Pixels [x0, x1) × [y0, y1). The distances change by no more than the distance moved, so a
    // block whose centre is farther from the edge than its farthest pixel centre, plus the half pixel
    // of soft edge, is wholly outside or wholly covered: only blocks the edge crosses are split
    // down to pixels, and every pixel comes out as if measured on its own.
    void FillBlock(const Distance& shape, Color color, int x0, int y0, int x1, int y1) {
        const int w = x1 - x0, h = y1 - y0;
        if (w <= 0 || h <= 0) return;
        const float unit = float(m_Size);
        if (m_Sampling == ShapeSampling::Blocks && w * h > 16) {
            const float d = shape((x0 + x1) / 2.0f / unit, (y0 + y1) / 2.0f / unit) * unit;
            // A quarter pixel more, for the rounding of the distances.
            const float reach = 0.5f * std::hypot(float(w - 1), float(h - 1)) + 0.75f;
            if (d >= reach) return;
            if (d > -reach) {
                const int xm = x0 + w / 2, ym = y0 + h / 2;
                FillBlock(shape, color, x0, y0, xm, ym);
                FillBlock(shape, color, xm, y0, x1, ym);
                FillBlock(shape, color, x0, ym, xm, y1);
                FillBlock(shape, color, xm, ym, x1, y1);
                return;
            }
            for (int py = y0; py < y1; ++py) {
                Color* row = &At(x0, py);
                // Wholly covered by an opaque colour, the blend gives the colour itself.
                if (color.a >= 1)
                    std::fill(row, row + w, color);
                else
                    for (int k = 0; k < w; ++k) Blend(row[k], color, 1);
            }
            return;
        }
        for (int py = y0; py < y1; ++py)
            for (int px = x0; px < x1; ++px) {
                const float d = shape((px + 0.5f) / unit, (py + 0.5f) / unit) * unit;
                const float coverage = std::clamp(0.5f - d, 0.0f, 1.0f);
                if (coverage > 0) Blend(At(px, py), color, coverage);
            }
    }

    Color& At(int x, int y) { return m_Pixels[size_t(y) * size_t(m_Size) + size_t(x)]; }

    static void Blend(Color& dst, Color src, float coverage) {
        const float sa = src.a * coverage;
        const float outA = sa + dst.a * (1 - sa);
        if (outA <= 0) return;
        auto mix = [&](float s, float d) { return (s * sa + d * dst.a * (1 - sa)) / outA; };
        dst = {mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b), outA};
    }

    int m_Size;
    ShapeSampling m_Sampling;
    std::vector<Color> m_Pixels;
};

Distance SpeakerShape() {
    return Union({Box(0.14f, 0.38f, 0.32f, 0.62f, 0.03f),
                  Convex({{0.26f, 0.38f}, {0.50f, 0.18f}, {0.50f, 0.82f}, {0.26f, 0.62f}}, 0.02f)});
}

Distance IconShape(HudIcon icon) {
    switch (icon) {
        case HudIcon::Pause:
            return Union({Box(0.27f, 0.2f, 0.43f, 0.8f, 0.05f), Box(0.57f, 0.2f, 0.73f, 0.8f, 0.05f)});
        case HudIcon::SoundOn:
            return Union({SpeakerShape(), Arc(0.5f, 0.5f, 0.16f, 0.045f, -0.8f, 0.8f),
                          Arc(0.5f, 0.5f, 0.3f, 0.045f, -0.85f, 0.85f)});
        case HudIcon::SoundOff:
            return Union({SpeakerShape(), Capsule(0.62f, 0.38f, 0.86f, 0.62f, 0.045f),
                          Capsule(0.62f, 0.62f, 0.86f, 0.38f, 0.045f)});
        case HudIcon::Play:
            return Convex({{0.3f, 0.2f}, {0.8f, 0.5f}, {0.3f, 0.8f}}, 0.04f);
        case HudIcon::Replay:
            return Union({Arc(0.5f, 0.52f, 0.27f, 0.065f, -1.2f, 3.6f),
                          Convex({{0.52f, 0.06f}, {0.76f, 0.23f}, {0.5f, 0.38f}}, 0.02f)});
        case HudIcon::Crown:
            return Union({Box(0.16f, 0.66f, 0.84f, 0.8f, 0.03f),
                          Convex({{0.16f, 0.7f}, {0.14f, 0.3f}, {0.36f, 0.52f}, {0.36f, 0.7f}}, 0.015f),
                          Convex({{0.3f, 0.7f}, {0.5f, 0.22f}, {0.7f, 0.7f}}, 0.015f),
                          Convex({{0.64f, 0.7f}, {0.64f, 0.52f}, {0.86f, 0.3f}, {0.84f, 0.7f}}, 0.015f),
                          Circle(0.14f, 0.27f, 0.06f), Circle(0.5f, 0.19f, 0.06f),
                          Circle(0.86f, 0.27f, 0.06f)});
        case HudIcon::Boards: {
            std::vector<Distance> cells;
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 3; ++column) {
                    const float x = 0.17f + column * 0.24f, y = 0.17f + row * 0.24f;
                    cells.push_back(Box(x, y, x + 0.18f, y + 0.18f, 0.04f));
                }
            return Union(std::move(cells));
        }
        case HudIcon::Close:
            return Union(
                {Capsule(0.28f, 0.28f, 0.72f, 0.72f, 0.065f), Capsule(0.28f, 0.72f, 0.72f, 0.28f, 0.065f)});
    }
    return Circle(0.5f, 0.5f, 0.3f);
}

const char* IconName(HudIcon icon) {
    switch (icon) {
        case HudIcon::Pause:
            return "pause";
        case HudIcon::SoundOn:
            return "sound_on";
        case HudIcon::SoundOff:
            return "sound_off";
        case HudIcon::Play:
            return "play";
        case HudIcon::Replay:
            return "replay";
        case HudIcon::Crown:
            return "crown";
        case HudIcon::Boards:
            return "boards";
        case HudIcon::Close:
            return "close";
    }
    return "icon";
}

}  // namespace

int HudIconTexture(TextureStore& textures, HudIcon icon, int size) {
    const std::string name = std::string("hud_") + IconName(icon) + "_" + std::to_string(size);
    if (const int found = textures.Find(name); found >= 0) return found;
    return textures.CreateLazy(name, size, size, [icon, size] { return PaintHudIcon(icon, size); });
}

std::vector<uint32_t> PaintHudIcon(HudIcon icon, int size, ShapeSampling sampling) {
    ShapePainter painter(size, sampling);
    painter.Fill(IconShape(icon), Color::White());
    return painter.ToRgba();
}

int LogoTexture(TextureStore& textures, int size) {
    const std::string name = "hud_logo_" + std::to_string(size);
    if (const int found = textures.Find(name); found >= 0) return found;
    return textures.CreateLazy(name, size, size, [size] { return PaintLogo(size); });
}

std::vector<uint32_t> PaintLogo(int size, ShapeSampling sampling) {
    ShapePainter painter(size, sampling);
    // A T piece of four tiles, each with a lighter top face like the board's tiles.
    const GridElementType colours[] = {GridElementType::Cyan, GridElementType::Yellow, GridElementType::Red,
                                       GridElementType::Green};
    const float cells[4][2] = {{0.06f, 0.22f}, {0.36f, 0.22f}, {0.66f, 0.22f}, {0.36f, 0.52f}};
    for (int k = 0; k < 4; ++k) {
        const float x = cells[k][0], y = cells[k][1], s = 0.28f;
        const Color base = TileBaseColor(colours[k]);
        const Color dark{base.r * 0.72f, base.g * 0.72f, base.b * 0.72f, 1};
        painter.Fill(Box(x, y, x + s, y + s, 0.05f), dark, {x, y, x + s, y + s});
        painter.Fill(Box(x, y, x + s, y + s * 0.88f, 0.05f), base, {x, y, x + s, y + s * 0.88f});
        painter.Fill(Box(x + 0.04f, y + 0.03f, x + s - 0.04f, y + 0.1f, 0.03f), Color{1, 1, 1, 0.35f},
                     {x + 0.04f, y + 0.03f, x + s - 0.04f, y + 0.1f});
    }
    return painter.ToRgba();
}

// A hand pointing up: the index finger raised, the other three folded over the palm, the thumb
// against its side and a cuff at the wrist.
Distance HandShape() {
    return Union({Capsule(0.36f, 0.11f, 0.36f, 0.52f, 0.085f), Box(0.27f, 0.44f, 0.82f, 0.84f, 0.12f),
                  Capsule(0.52f, 0.47f, 0.52f, 0.56f, 0.075f), Capsule(0.66f, 0.5f, 0.66f, 0.58f, 0.072f),
                  Capsule(0.78f, 0.54f, 0.78f, 0.62f, 0.062f), Capsule(0.31f, 0.7f, 0.15f, 0.52f, 0.072f),
                  Box(0.35f, 0.82f, 0.78f, 0.99f, 0.04f)});
}

int TutorialHandTexture(TextureStore& textures, int size) {
    const std::string name = "tutorial_hand_" + std::to_string(size);
    if (const int found = textures.Find(name); found >= 0) return found;
    return textures.CreateLazy(name, size, size, [size] { return PaintTutorialHand(size); });
}

std::vector<uint32_t> PaintTutorialHand(int size, ShapeSampling sampling) {
    ShapePainter painter(size, sampling);
    const Distance hand = HandShape();
    const float rim = 0.03f;
    painter.Fill([&hand, rim](float x, float y) { return hand(x, y) - rim; }, Color::Rgb(30, 34, 52));
    painter.Fill(hand, Color::White());
    // The folded fingers' creases, so the fist reads as a hand and not a mitten.
    const Color crease = Color::Rgb(190, 196, 214);
    for (float x : {0.59f, 0.72f}) painter.Fill(Capsule(x, 0.5f, x, 0.6f, 0.008f), crease);
    painter.Fill(Box(0.35f, 0.82f, 0.78f, 0.99f, 0.04f), Color::Rgb(96, 170, 255));
    return painter.ToRgba();
}

int TutorialRingTexture(TextureStore& textures, int size) {
    const std::string name = "tutorial_ring_" + std::to_string(size);
    if (const int found = textures.Find(name); found >= 0) return found;
    return textures.CreateLazy(name, size, size, [size] { return PaintTutorialRing(size); });
}

std::vector<uint32_t> PaintTutorialRing(int size, ShapeSampling sampling) {
    ShapePainter painter(size, sampling);
    painter.Fill(Circle(0.5f, 0.5f, 0.42f), Color{1, 1, 1, 0.25f});
    painter.Fill([](float x, float y) { return std::fabs(std::hypot(x - 0.5f, y - 0.5f) - 0.42f) - 0.05f; },
                 Color::White());
    return painter.ToRgba();
}

SpritePtr HudSprite(const TextureStore& textures, int texture) {
    return MakeSprite(textures, texture, 1);
}

}  // namespace Tolm
