#include "content/TileArt.h"

#include <algorithm>
#include <cassert>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/TextureStore.h"

namespace Tolm {

namespace {

constexpr float T = float(TILE_ART_PIXELS);
constexpr float M = float(TILE_ART_MARGIN);
constexpr int SUPERSAMPLE = 3;  // per axis, on edge pixels only
constexpr int ATLAS_COLUMNS = 5;
constexpr int SLOT_COUNT = PLAYABLE_COLOUR_COUNT + 2;  // Gray, the colours, the suggestion mark
constexpr int SUGGESTION_SLOT = SLOT_COUNT - 1;

Color Mix(Color a, Color b, float t) {
    t = Mathf::Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
Color Lightened(Color c, float t) {
    return Mix(c, {1, 1, 1, c.a}, t);
}
Color Darkened(Color c, float t) {
    return Mix(c, {0, 0, 0, c.a}, t);
}
float SmoothStep(float e0, float e1, float x) {
    const float t = Mathf::Clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// Signed distance to a rounded square [lo, hi]² with corner radius r: negative inside.
float RoundedBoxDistance(float u, float v, float lo, float hi, float r) {
    const float c = (lo + hi) / 2;
    const float half = (hi - lo) / 2 - r;
    const float qx = std::fabs(u - c) - half;
    const float qy = std::fabs(v - c) - half;
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

// Unit outward direction of the rounded square's edge nearest to (u, v).
Vector2 OutwardNormal(float u, float v, float lo, float hi, float r) {
    const float e = 0.25f;
    const float gx = RoundedBoxDistance(u + e, v, lo, hi, r) - RoundedBoxDistance(u - e, v, lo, hi, r);
    const float gy = RoundedBoxDistance(u, v + e, lo, hi, r) - RoundedBoxDistance(u, v - e, lo, hi, r);
    const float len = std::sqrt(gx * gx + gy * gy);
    return len > 0 ? Vector2{gx / len, gy / len} : Vector2{0, 0};
}

// Light from the top left, in texture space (v grows downward).
constexpr Vector2 LIGHT{-0.6f, -0.8f};

// What a set's art does to a tile's colour at one point: nothing shows there, or the colour is
// moved toward white or black by a few amounts in turn. It does not depend on the colour, so the
// nine tiles of a set share it and the shapes are worked out once per set.
// The nine colours of a set side by side, padded to twelve: three groups of four lanes, which the
// compiler's vector types work on at once with the same arithmetic, lane by lane, as on one float.
typedef float Four __attribute__((vector_size(16)));
typedef int FourMask __attribute__((vector_size(16)));
constexpr int GROUPS = 3;
constexpr int LANES = 4 * GROUPS;
struct Lanes {
    Four r[GROUPS], g[GROUPS], b[GROUPS];
};

class Shading {
public:
    static constexpr int MAX_STEPS = 5;

    Shading& Show() {
        m_Visible = true;
        return *this;
    }
    Shading& Lighten(float t) { return Step(t, true); }
    Shading& Darken(float t) { return Step(t, false); }
    // Positive toward white, negative toward black.
    Shading& Shade(float amount) { return amount >= 0 ? Lighten(amount) : Darken(-amount); }

    Color Apply(Color base) const {
        if (!m_Visible) return Color::Clear();
        Color c = base;
        for (int i = 0; i < m_Count; ++i)
            c = (m_White >> i & 1) ? Lightened(c, m_Amounts[i]) : Darkened(c, m_Amounts[i]);
        return c;
    }

    bool visible() const { return m_Visible; }
    // What Apply does to one colour, done to every lane: the same operations in the same order.
    void ApplyLanes(const Lanes& base, Lanes& out) const {
        out = base;
        for (int i = 0; i < m_Count; ++i) {
            const float t = Mathf::Clamp01(m_Amounts[i]);
            const float target = (m_White >> i & 1) ? 1.0f : 0.0f;
            for (int k = 0; k < GROUPS; ++k) {
                out.r[k] = out.r[k] + (target - out.r[k]) * t;
                out.g[k] = out.g[k] + (target - out.g[k]) * t;
                out.b[k] = out.b[k] + (target - out.b[k]) * t;
            }
        }
    }

private:
    Shading& Step(float t, bool white) {
        assert(m_Count < MAX_STEPS && "tile art shading steps");
        m_Amounts[m_Count] = t;
        if (white) m_White |= uint8_t(1u << m_Count);
        ++m_Count;
        return *this;
    }

    float m_Amounts[MAX_STEPS];
    uint8_t m_Count = 0;
    uint8_t m_White = 0;
    bool m_Visible = false;
};

// Glossy bevelled tile: a lit rim, a gently graded face and a gloss over its upper half.
Shading PaintGlossy(float u, float v) {
    Shading s;
    const float lo = M, hi = T - M, radius = 9, bevel = 7.5f;
    const float d = RoundedBoxDistance(u, v, lo, hi, radius);
    if (d > 0) return s;
    s.Show();
    const float depth = -d;
    if (depth < bevel) {
        const Vector2 n = OutwardNormal(u, v, lo + bevel, hi - bevel, radius - 3);
        const float lit = n.x * LIGHT.x + n.y * LIGHT.y;
        s.Shade(lit > 0 ? 0.5f * lit : 0.42f * lit);
    } else {
        const float t = (v - lo - bevel) / (hi - lo - 2 * bevel);
        s.Shade(0.14f - 0.24f * t);
    }
    // The gloss: a soft ellipse across the top of the face.
    const float ex = (u - T / 2) / 23.0f, ey = (v - 22.0f) / 12.5f;
    const float r2 = ex * ex + ey * ey;
    if (r2 < 1) s.Lighten(0.34f * (1 - SmoothStep(0.55f, 1.0f, r2)) * (1 - 0.5f * std::max(0.0f, ey)));
    if (depth < 1.25f) s.Darken(0.45f);
    return s;
}

// Flat rounded tile: one even colour, a darker lip along the bottom and a soft glow on top.
Shading PaintFlat(float u, float v) {
    Shading s;
    const float lo = M, hi = T - M, radius = 16, lip = 5;
    const float d = RoundedBoxDistance(u, v, lo, hi, radius);
    if (d > 0) return s;
    s.Show();
    // The face is the same shape lifted by the lip; what it leaves uncovered is the lip.
    const float face = RoundedBoxDistance(u, v + lip, lo, hi, radius);
    if (face > 0) return s.Darken(0.28f);
    const float glow = RoundedBoxDistance(u, v * 1.9f - 12.0f, lo + 9, hi - 9, 12);
    s.Lighten(0.26f * (1 - SmoothStep(-7.0f, 3.0f, glow)) * (1 - SmoothStep(10.0f, 40.0f, v)));
    // A small pill of light near the top-left corner.
    const float pill = RoundedBoxDistance(u - 4.0f, (v - 15.0f) * 2.6f + 15.0f, 11.0f, 23.0f, 6.0f);
    if (pill < 0) s.Lighten(0.6f * SmoothStep(0.0f, -3.0f, pill));
    return s;
}

// Cut gem: a bright table in the middle, four facets falling away from the light, a sparkle.
Shading PaintGem(float u, float v) {
    Shading s;
    const float lo = M, hi = T - M, radius = 5, inset = 15;
    const float d = RoundedBoxDistance(u, v, lo, hi, radius);
    if (d > 0) return s;
    s.Show();
    const float c0 = T / 2;
    const float x = u - c0, y = v - c0;
    const float tableHalf = (hi - lo) / 2 - inset;
    if (std::fabs(x) <= tableHalf && std::fabs(y) <= tableHalf) {
        const float k = (x + y) / (4 * tableHalf);  // -0.5 top left ... 0.5 bottom right
        s.Lighten(0.12f).Shade(-0.5f * k);
    } else if (std::fabs(y) >= std::fabs(x)) {
        y < 0 ? s.Lighten(0.5f) : s.Darken(0.42f);
    } else {
        x < 0 ? s.Lighten(0.2f) : s.Darken(0.2f);
    }
    // Thin light lines where facets meet the table catch the eye as cut edges.
    const float edge = std::fabs(std::max(std::fabs(x), std::fabs(y)) - tableHalf);
    if (edge < 0.8f) s.Lighten(0.3f);
    const float sx = u - 27.0f, sy = v - 26.0f;
    const float star =
        std::min(std::fabs(sx) / 10.0f + std::fabs(sy) / 2.0f, std::fabs(sx) / 2.0f + std::fabs(sy) / 10.0f);
    if (star < 1) s.Lighten(0.9f * (1 - star));
    if (-d < 1.25f) s.Darken(0.5f);
    return s;
}

Color PaintSuggestion(GridElementSettingVer version, float u, float v) {
    const Color white{1, 1, 1, 1};
    switch (version) {
        case GridElementSettingVer::VER_1: {
            const float d = RoundedBoxDistance(u, v, M + 2, T - M - 2, 9);
            if (d > 0) return Color::Clear();
            return -d < 4.5f ? white : white.WithAlpha(0.22f);
        }
        case GridElementSettingVer::VER_2: {
            const float d = RoundedBoxDistance(u, v, M + 3, T - M - 3, 15);
            if (d > 0) return Color::Clear();
            return -d < 3.0f ? white.WithAlpha(0.9f) : white.WithAlpha(0.38f);
        }
        default: {
            // A diamond outline: the gem set's mark is a cut stone's outline.
            const float r = std::fabs(u - T / 2) + std::fabs(v - T / 2);
            const float outer = T / 2 - M - 1;
            if (r > outer) return Color::Clear();
            return r > outer - 6 ? white : white.WithAlpha(0.25f);
        }
    }
}

Shading ShadeTile(GridElementSettingVer version, float u, float v) {
    switch (version) {
        case GridElementSettingVer::VER_1:
            return PaintGlossy(u, v);
        case GridElementSettingVer::VER_2:
            return PaintFlat(u, v);
        default:
            return PaintGem(u, v);
    }
}

std::string AtlasName(GridElementSettingVer version) {
    return "tile_art_ver" + std::to_string(int(version) + 1);
}

Rect SlotRect(int slot) {
    return {float(slot % ATLAS_COLUMNS) * T, float(slot / ATLAS_COLUMNS) * T, T, T};
}

// lround(v × 255) for v in [0, 1], without the library call: the product ± 0.5 is exact in double.
uint8_t ToByte(float value) {
    return uint8_t(int(double(Mathf::Clamp01(value) * 255.0f) + 0.5));
}

struct Premultiplied {
    float r = 0, g = 0, b = 0, a = 0;
    void Add(Color c, float weight) {
        r += c.r * c.a * weight, g += c.g * c.a * weight, b += c.b * c.a * weight, a += c.a * weight;
    }
};

uint32_t Pack(const Premultiplied& p) {
    if (p.a <= 0) return 0;
    return uint32_t(ToByte(p.r / p.a)) | uint32_t(ToByte(p.g / p.a)) << 8 |
           uint32_t(ToByte(p.b / p.a)) << 16 | uint32_t(ToByte(p.a)) << 24;
}

bool Close(Color a, Color b) {
    const float e = 4.0f / 255.0f;  // smooth gradients change by about 1 step per pixel
    return std::fabs(a.r - b.r) < e && std::fabs(a.g - b.g) < e && std::fabs(a.b - b.b) < e &&
           std::fabs(a.a - b.a) < e;
}

constexpr int CORNERS = TILE_ART_PIXELS + 1;
constexpr int SAMPLES = SUPERSAMPLE * SUPERSAMPLE;

float SampleAt(int pixel, int sample) {
    return pixel + (sample + 0.5f) / SUPERSAMPLE;
}

// One tile: the pixel corners first; where all four agree the pixel is flat and takes their mean,
// which leaves the supersampling to the edges. `corner(x, y)` and `sample(px, py, k)` give colours.
template <class Corner, class Sample>
void PaintSlot(std::vector<uint32_t>& rgba, int atlasWidth, int slot, Corner corner, Sample sample) {
    const Rect area = SlotRect(slot);
    std::vector<Color> corners(size_t(CORNERS) * size_t(CORNERS));
    for (int y = 0; y < CORNERS; ++y)
        for (int x = 0; x < CORNERS; ++x) corners[size_t(y) * CORNERS + x] = corner(x, y);
    for (int py = 0; py < TILE_ART_PIXELS; ++py)
        for (int px = 0; px < TILE_ART_PIXELS; ++px) {
            const Color* top = &corners[size_t(py) * CORNERS + px];
            const Color c00 = top[0], c10 = top[1], c01 = top[CORNERS], c11 = top[CORNERS + 1];
            // Averaged in premultiplied form so transparent samples do not darken the edge.
            Premultiplied sum;
            if (Close(c00, c10) && Close(c00, c01) && Close(c00, c11)) {
                for (const Color& c : {c00, c10, c01, c11}) sum.Add(c, 0.25f);
            } else {
                const float weight = 1.0f / SAMPLES;
                for (int k = 0; k < SAMPLES; ++k) sum.Add(sample(px, py, k), weight);
            }
            rgba[size_t(area.y + py) * size_t(atlasWidth) + size_t(area.x + px)] = Pack(sum);
        }
}

// The nine colour tiles of a set, painted together: the shapes are worked out once per point and
// their shading applied to the nine colours side by side. Each colour comes out as if painted on its
// own by PaintSlot: the same flat test, the same sums in the same order.
void PaintColourSlots(std::vector<uint32_t>& rgba, int atlasWidth, GridElementSettingVer version) {
    struct Point {
        Lanes c;
        float a;  // the tile colours are opaque: 1 where the art shows, 0 where it is clear
    };
    Lanes base{};
    for (int k = 0; k < LANES; ++k) {
        const Color c = TileBaseColor(GridElementType(std::min(k, SUGGESTION_SLOT - 1)));
        assert(c.a == 1 && "tile colours are opaque");
        base.r[k / 4][k % 4] = c.r, base.g[k / 4][k % 4] = c.g, base.b[k / 4][k % 4] = c.b;
    }
    const auto shade = [&](float u, float v, Point& out) {
        const Shading shading = ShadeTile(version, u, v);
        if (!shading.visible()) {
            out = {};
            return;
        }
        shading.ApplyLanes(base, out.c);
        out.a = 1;
    };
    std::vector<Point> corners(size_t(CORNERS) * size_t(CORNERS));
    for (int y = 0; y < CORNERS; ++y)
        for (int x = 0; x < CORNERS; ++x) shade(float(x), float(y), corners[size_t(y) * CORNERS + x]);

    const float e = 4.0f / 255.0f;  // as Close
    const auto closeLanes = [e](Four a, Four b) {
        const Four d = a - b;
        return (d < e) & (-d < e);  // |d| < e, as fabs
    };
    for (int py = 0; py < TILE_ART_PIXELS; ++py)
        for (int px = 0; px < TILE_ART_PIXELS; ++px) {
            const Point* top = &corners[size_t(py) * CORNERS + px];
            const Point* around[] = {&top[0], &top[1], &top[CORNERS], &top[CORNERS + 1]};
            const Point& c00 = *around[0];
            bool alphaFlat = true;
            for (int j = 1; j < 4; ++j) alphaFlat = alphaFlat && std::fabs(c00.a - around[j]->a) < e;
            FourMask flat[GROUPS];
            bool anyEdge = false;
            for (int k = 0; k < GROUPS; ++k) {
                flat[k] = alphaFlat ? FourMask{-1, -1, -1, -1} : FourMask{};
                for (int j = 1; j < 4; ++j)
                    flat[k] &= closeLanes(c00.c.r[k], around[j]->c.r[k]) &
                               closeLanes(c00.c.g[k], around[j]->c.g[k]) &
                               closeLanes(c00.c.b[k], around[j]->c.b[k]);
                for (int lane = 0; lane < 4; ++lane)
                    anyEdge |= !flat[k][lane] && 4 * k + lane < SUGGESTION_SLOT;
            }
            // Premultiplied sums, as Premultiplied::Add makes them.
            Four r[GROUPS] = {}, g[GROUPS] = {}, b[GROUPS] = {};
            float flatA = 0;
            for (const Point* c : around) {
                for (int k = 0; k < GROUPS; ++k) {
                    r[k] += c->c.r[k] * c->a * 0.25f;
                    g[k] += c->c.g[k] * c->a * 0.25f;
                    b[k] += c->c.b[k] * c->a * 0.25f;
                }
                flatA += c->a * 0.25f;
            }
            float edgeA = 0;
            if (anyEdge) {
                Four er[GROUPS] = {}, eg[GROUPS] = {}, eb[GROUPS] = {};
                const float weight = 1.0f / SAMPLES;
                for (int j = 0; j < SAMPLES; ++j) {
                    Point sample;
                    shade(SampleAt(px, j % SUPERSAMPLE), SampleAt(py, j / SUPERSAMPLE), sample);
                    for (int k = 0; k < GROUPS; ++k) {
                        er[k] += sample.c.r[k] * sample.a * weight;
                        eg[k] += sample.c.g[k] * sample.a * weight;
                        eb[k] += sample.c.b[k] * sample.a * weight;
                    }
                    edgeA += sample.a * weight;
                }
                for (int k = 0; k < GROUPS; ++k) {
                    r[k] = flat[k] ? r[k] : er[k];
                    g[k] = flat[k] ? g[k] : eg[k];
                    b[k] = flat[k] ? b[k] : eb[k];
                }
            }
            for (int k = 0; k < SUGGESTION_SLOT; ++k) {
                const int group = k / 4, lane = k % 4;
                const Premultiplied sum{r[group][lane], g[group][lane], b[group][lane],
                                        flat[group][lane] ? flatA : edgeA};
                const Rect area = SlotRect(k);
                rgba[size_t(area.y + py) * size_t(atlasWidth) + size_t(area.x + px)] = Pack(sum);
            }
        }
}

std::vector<uint32_t> PaintAtlas(GridElementSettingVer version, int width, int height) {
    std::vector<uint32_t> rgba(size_t(width) * size_t(height), 0);
    PaintColourSlots(rgba, width, version);
    PaintSlot(
        rgba, width, SUGGESTION_SLOT,
        [version](int x, int y) { return PaintSuggestion(version, float(x), float(y)); },
        [version](int px, int py, int k) {
            return PaintSuggestion(version, SampleAt(px, k % SUPERSAMPLE), SampleAt(py, k / SUPERSAMPLE));
        });
    return rgba;
}

SpritePtr SlotSprite(int texture, int slot) {
    auto sprite = std::make_shared<Sprite>();
    sprite->texture = texture;
    sprite->pixelRect = SlotRect(slot);
    sprite->pixelsPerUnit = T;
    return sprite;
}

}  // namespace

Color TileBaseColor(GridElementType type) {
    switch (type) {
        case GridElementType::Gray:
            return Color::Rgb(138, 140, 148);
        case GridElementType::Blue:
            return Color::Rgb(52, 120, 232);
        case GridElementType::Yellow:
            return Color::Rgb(247, 196, 32);
        case GridElementType::Red:
            return Color::Rgb(228, 58, 58);
        case GridElementType::Pink:
            return Color::Rgb(238, 102, 178);
        case GridElementType::Green:
            return Color::Rgb(72, 186, 76);
        case GridElementType::Cyan:
            return Color::Rgb(34, 196, 218);
        case GridElementType::Purple:
            return Color::Rgb(146, 84, 218);
        case GridElementType::Orange:
            return Color::Rgb(248, 136, 34);
    }
    return Color::Rgb(138, 140, 148);
}

Color TileArtColor(GridElementSettingVer version, GridElementType type, float u, float v) {
    return ShadeTile(version, u, v).Apply(TileBaseColor(type));
}

TileArtSet BuildTileArt(TextureStore& textures, GridElementSettingVer version) {
    const std::string name = AtlasName(version);
    int texture = textures.Find(name);
    if (texture < 0) {
        // Only the set on the board is painted at start; the others when a preview first shows them.
        constexpr int width = ATLAS_COLUMNS * TILE_ART_PIXELS;
        constexpr int height = (SLOT_COUNT + ATLAS_COLUMNS - 1) / ATLAS_COLUMNS * TILE_ART_PIXELS;
        texture = textures.CreateLazy(name, width, height,
                                      [version] { return PaintAtlas(version, width, height); });
    }

    TileArtSet set;
    set.texture = texture;
    for (int slot = 0; slot <= PLAYABLE_COLOUR_COUNT; ++slot)
        set.setting.elements.push_back({GridElementType(slot), SlotSprite(texture, slot)});
    set.suggestionMark = SlotSprite(texture, SUGGESTION_SLOT);
    return set;
}

}  // namespace Tolm
