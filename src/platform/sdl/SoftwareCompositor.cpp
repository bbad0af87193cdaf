#include "platform/sdl/SoftwareCompositor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/DrawList.h"

namespace Tolm {

namespace {

// x / 255 rounded, exact for x in 0 … 255 × 255.
inline uint32_t Div255(uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

inline uint32_t Channel(uint32_t pixel, int shift) {
    return pixel >> shift & 0xFF;
}

// Source-over of a premultiplied pixel, two channels at a time (red with blue, green with alpha).
inline uint32_t Over(uint32_t src, uint32_t dst) {
    const uint32_t keep = 255 - (src >> 24);
    uint32_t rb = (dst & 0x00FF00FFu) * keep + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    uint32_t ga = ((dst >> 8) & 0x00FF00FFu) * keep + 0x00800080u;
    ga = (ga + ((ga >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return src + (rb | ga);
}

struct Tap {
    int index;
    float weight;
};

// Which source texels make each destination pixel along one axis, and how much: a tent one
// texel wide when enlarging (bilinear) and as wide as the step when shrinking, clamped to the
// source rectangle so that a sprite never takes colour from its neighbours on the atlas.
std::vector<std::vector<Tap>> Contributions(int sourceSize, int destinationSize) {
    const float scale = float(sourceSize) / float(destinationSize);
    const float support = std::max(1.0f, scale);
    std::vector<std::vector<Tap>> out;
    out.resize(size_t(destinationSize));
    for (int d = 0; d < destinationSize; ++d) {
        const float centre = (float(d) + 0.5f) * scale;
        const int first = int(std::floor(centre - support));
        const int last = int(std::ceil(centre + support));
        float total = 0;
        std::vector<Tap>& taps = out[size_t(d)];
        for (int s = first; s <= last; ++s) {
            const float weight = 1.0f - std::fabs(float(s) + 0.5f - centre) / support;
            if (weight <= 0) continue;
            const int index = std::clamp(s, 0, sourceSize - 1);
            auto same =
                std::find_if(taps.begin(), taps.end(), [index](const Tap& t) { return t.index == index; });
            if (same != taps.end())
                same->weight += weight;
            else
                taps.push_back({index, weight});
            total += weight;
        }
        for (Tap& t : taps) t.weight /= total;
    }
    return out;
}

uint8_t ToByte(float v) {
    return uint8_t(std::lround(std::clamp(v, 0.0f, 255.0f)));
}

bool Clip(const PixelTarget& target, PixelRect& rect, int& skipX, int& skipY) {
    skipX = std::max(0, -rect.x);
    skipY = std::max(0, -rect.y);
    const int x1 = std::min(target.width, rect.x + rect.width);
    const int y1 = std::min(target.height, rect.y + rect.height);
    rect.x += skipX;
    rect.y += skipY;
    rect.width = x1 - rect.x;
    rect.height = y1 - rect.y;
    return rect.width > 0 && rect.height > 0;
}

inline uint32_t* Row(const PixelTarget& target, int y) {
    return reinterpret_cast<uint32_t*>(target.pixels + size_t(y) * size_t(target.pitch));
}

}  // namespace

size_t SoftwareCompositor::KeyHash::operator()(const Key& k) const {
    size_t h = 1469598103934665603ull;
    for (uint64_t v : {uint64_t(k.texture), uint64_t(k.version), uint64_t(k.sx), uint64_t(k.sy),
                       uint64_t(k.sw), uint64_t(k.sh), uint64_t(k.dw), uint64_t(k.dh), uint64_t(k.tint)})
        h = (h ^ v) * 1099511628211ull;
    return h;
}

void SoftwareCompositor::Clear(const PixelTarget& target, Rgba8 color) const {
    const uint32_t value = color.packed();
    for (int y = 0; y < target.height; ++y) std::fill_n(Row(target, y), target.width, value);
}

void SoftwareCompositor::Fill(const PixelTarget& target, PixelRect rect, Rgba8 color) const {
    int skipX = 0, skipY = 0;
    if (color.a == 0 || !Clip(target, rect, skipX, skipY)) return;
    if (color.a == 255) {
        for (int y = rect.y; y < rect.y + rect.height; ++y)
            std::fill_n(Row(target, y) + rect.x, rect.width, color.packed());
        return;
    }
    const Rgba8 premultiplied{uint8_t(Div255(uint32_t(color.r) * color.a)),
                              uint8_t(Div255(uint32_t(color.g) * color.a)),
                              uint8_t(Div255(uint32_t(color.b) * color.a)), color.a};
    const uint32_t src = premultiplied.packed();
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
        uint32_t* row = Row(target, y) + rect.x;
        for (int x = 0; x < rect.width; ++x) row[x] = Over(src, row[x]);
    }
}

SoftwareCompositor::Prepared SoftwareCompositor::Prepare(const TextureData& texture, PixelRect source,
                                                         int width, int height) {
    const auto across = Contributions(source.width, width);
    const auto down = Contributions(source.height, height);
    // Premultiplied floats, first scaled across (source rows × destination columns), then down.
    std::vector<float> wide(size_t(source.height) * size_t(width) * 4, 0.0f);
    for (int sy = 0; sy < source.height; ++sy) {
        const uint32_t* row = &texture.rgba[size_t(source.y + sy) * size_t(texture.width) + size_t(source.x)];
        float* out = &wide[size_t(sy) * size_t(width) * 4];
        for (int dx = 0; dx < width; ++dx) {
            float r = 0, g = 0, b = 0, a = 0;
            for (const Tap& t : across[size_t(dx)]) {
                const uint32_t p = row[t.index];
                const float alpha = float(Channel(p, 24)) * t.weight;
                r += float(Channel(p, 0)) * alpha;
                g += float(Channel(p, 8)) * alpha;
                b += float(Channel(p, 16)) * alpha;
                a += alpha;
            }
            out[dx * 4 + 0] = r / 255.0f;
            out[dx * 4 + 1] = g / 255.0f;
            out[dx * 4 + 2] = b / 255.0f;
            out[dx * 4 + 3] = a;
        }
    }
    Prepared prepared;
    prepared.pixels.resize(size_t(width) * size_t(height));
    prepared.opaqueStart.assign(size_t(height), 0);
    prepared.opaqueEnd.assign(size_t(height), 0);
    for (int dy = 0; dy < height; ++dy) {
        int runStart = 0;
        for (int dx = 0; dx < width; ++dx) {
            float r = 0, g = 0, b = 0, a = 0;
            for (const Tap& t : down[size_t(dy)]) {
                const float* p = &wide[(size_t(t.index) * size_t(width) + size_t(dx)) * 4];
                r += p[0] * t.weight;
                g += p[1] * t.weight;
                b += p[2] * t.weight;
                a += p[3] * t.weight;
            }
            const Rgba8 out{ToByte(r), ToByte(g), ToByte(b), ToByte(a)};
            prepared.pixels[size_t(dy) * size_t(width) + size_t(dx)] = out.packed();
            if (out.a != 255) {
                runStart = dx + 1;
            } else if (dx + 1 - runStart >
                       prepared.opaqueEnd[size_t(dy)] - prepared.opaqueStart[size_t(dy)]) {
                prepared.opaqueStart[size_t(dy)] = runStart;
                prepared.opaqueEnd[size_t(dy)] = dx + 1;
            }
        }
    }
    return prepared;
}

namespace {

// Multiplies premultiplied pixels by a tint: the colour by its colour times its alpha, the alpha
// by its alpha; integer, two channels at a time.
struct TintScale {
    uint32_t r, g, b, a;
    explicit TintScale(Rgba8 tint)
        : r(Div255(uint32_t(tint.r) * tint.a)),
          g(Div255(uint32_t(tint.g) * tint.a)),
          b(Div255(uint32_t(tint.b) * tint.a)),
          a(tint.a) {}
    uint32_t operator()(uint32_t p) const {
        return Div255(Channel(p, 0) * r) | Div255(Channel(p, 8) * g) << 8 | Div255(Channel(p, 16) * b) << 16 |
               Div255(Channel(p, 24) * a) << 24;
    }
};

void BlendSpan(const uint32_t* src, uint32_t* dst, int count) {
    for (int x = 0; x < count; ++x) {
        const uint32_t s = src[x];
        const uint32_t alpha = s >> 24;
        if (alpha == 255)
            dst[x] = s;
        else if (alpha != 0)
            dst[x] = Over(s, dst[x]);
    }
}

}  // namespace

void SoftwareCompositor::Composite(const PixelTarget& target, const Prepared& image,
                                   PixelRect destination) const {
    const int imageWidth = destination.width;
    int skipX = 0, skipY = 0;
    if (!Clip(target, destination, skipX, skipY)) return;
    const int visibleEnd = skipX + destination.width;  // in image columns
    for (int y = 0; y < destination.height; ++y) {
        const size_t row = size_t(y + skipY);
        const uint32_t* src = &image.pixels[row * size_t(imageWidth)];
        uint32_t* dst = Row(target, destination.y + y) + destination.x - skipX;
        const int start = std::clamp(image.opaqueStart[row], skipX, visibleEnd);
        const int end = std::clamp(image.opaqueEnd[row], start, visibleEnd);
        BlendSpan(src + skipX, dst + skipX, start - skipX);
        std::memcpy(dst + start, src + start, size_t(end - start) * 4);
        BlendSpan(src + end, dst + end, visibleEnd - end);
    }
}

SoftwareCompositor::Prepared SoftwareCompositor::Tinted(const Prepared& image, Rgba8 tint) {
    const TintScale scale(tint);
    Prepared tinted;
    tinted.pixels.resize(image.pixels.size());
    std::transform(image.pixels.begin(), image.pixels.end(), tinted.pixels.begin(), scale);
    tinted.opaqueStart = image.opaqueStart;
    tinted.opaqueEnd = image.opaqueEnd;
    if (tint.a != 255) std::fill(tinted.opaqueEnd.begin(), tinted.opaqueEnd.end(), 0);
    if (tint.a != 255) std::fill(tinted.opaqueStart.begin(), tinted.opaqueStart.end(), 0);
    return tinted;
}

void SoftwareCompositor::CompositeTinted(const PixelTarget& target, const Prepared& image,
                                         PixelRect destination, Rgba8 tint) const {
    const TintScale scale(tint);
    const int imageWidth = destination.width;
    int skipX = 0, skipY = 0;
    if (!Clip(target, destination, skipX, skipY)) return;
    for (int y = 0; y < destination.height; ++y) {
        const uint32_t* src = &image.pixels[size_t(y + skipY) * size_t(imageWidth) + size_t(skipX)];
        uint32_t* dst = Row(target, destination.y + y) + destination.x;
        for (int x = 0; x < destination.width; ++x) {
            const uint32_t s = src[x];
            if (s >> 24 == 0) continue;
            const uint32_t tinted = scale(s);
            dst[x] = tinted >> 24 == 255 ? tinted : Over(tinted, dst[x]);
        }
    }
}

SoftwareCompositor::Prepared& SoftwareCompositor::Insert(const Key& key, Prepared prepared) {
    m_CachedBytes += prepared.pixels.size() * 4;
    return m_Cache.insert_or_assign(key, std::move(prepared)).first->second;
}

bool SoftwareCompositor::Blit(const PixelTarget& target, int textureIndex, const TextureData& texture,
                              PixelRect source, PixelRect destination, Rgba8 tint) {
    if (source.width < 1 || source.height < 1 || source.x < 0 || source.y < 0 ||
        source.x + source.width > texture.width || source.y + source.height > texture.height)
        return false;
    if (destination.width < 1 || destination.height < 1 || tint.a == 0) return true;
    constexpr uint32_t WHITE = 0xFFFFFFFFu;
    Key key{textureIndex,  texture.version,   source.x,           source.y, source.width,
            source.height, destination.width, destination.height, WHITE};
    auto found = m_Cache.find(key);
    Prepared& base = found != m_Cache.end()
                         ? found->second
                         : Insert(key, Prepare(texture, source, destination.width, destination.height));
    base.lastUsed = m_Frame;
    const uint32_t packedTint = tint.packed();
    if (packedTint == WHITE) {
        Composite(target, base, destination);
        return true;
    }
    key.tint = packedTint;
    if (auto tinted = m_Cache.find(key); tinted != m_Cache.end()) {
        tinted->second.lastUsed = m_Frame;
        Composite(target, tinted->second, destination);
        return true;
    }
    // Drawn with this tint in the frame before too: it holds still, so it is worth a copy.
    auto [seen, first] = m_TintsSeen.try_emplace(key, m_Frame);
    const bool still = !first && seen->second == m_Frame - 1;
    seen->second = m_Frame;
    if (still) {
        m_TintsSeen.erase(seen);
        Prepared& copy = Insert(key, Tinted(base, tint));
        copy.lastUsed = m_Frame;
        Composite(target, copy, destination);
    } else {
        CompositeTinted(target, base, destination, tint);
    }
    return true;
}

void SoftwareCompositor::EndFrame() {
    std::erase_if(m_TintsSeen, [&](const auto& entry) { return entry.second < m_Frame; });
    for (auto it = m_Cache.begin(); it != m_Cache.end();) {
        if (m_Frame - it->second.lastUsed > KEEP_FRAMES) {
            m_CachedBytes -= it->second.pixels.size() * 4;
            it = m_Cache.erase(it);
        } else {
            ++it;
        }
    }
    while (m_CachedBytes > MAX_CACHED_BYTES) {
        auto oldest = std::min_element(m_Cache.begin(), m_Cache.end(), [](const auto& a, const auto& b) {
            return a.second.lastUsed < b.second.lastUsed;
        });
        if (oldest == m_Cache.end() || oldest->second.lastUsed == m_Frame) break;
        m_CachedBytes -= oldest->second.pixels.size() * 4;
        m_Cache.erase(oldest);
    }
}

}  // namespace Tolm
