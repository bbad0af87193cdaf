// Draws upright quads straight into 32-bit RGBA pixels in memory. A scaled copy is prepared once as
// premultiplied pixels at its drawn size and kept while it is drawn; a tint is applied while
// blending, so a fade costs one pass a frame and never re-samples. A tint that holds still for two
// frames gets a tinted copy of its own (small pictures only), so still pictures are plain copies
// and blends.
#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Tolm {

struct TextureData;

// Pixels rows from the top, bytes R, G, B, A; not owned.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;

    bool empty() const { return width <= 0 || height <= 0; }
    bool operator==(const PixelRect&) const = default;
    // The smallest rectangle holding both (an empty one adds nothing).
    PixelRect United(const PixelRect& other) const;
    PixelRect Intersected(const PixelRect& other) const;
};

struct PixelTarget {
    uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;  // bytes per row
    // Drawing stays inside this part of the target; empty: the whole target.
    PixelRect clip;
    // Bytes B, G, R, A instead (a window's XRGB or ARGB pixels): colours are swapped as drawn.
    bool blueFirst = false;

    PixelRect bounds() const {
        const PixelRect whole{0, 0, width, height};
        return clip.empty() ? whole : clip.Intersected(whole);
    }
};

struct Rgba8 {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    uint32_t packed() const { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24; }
};

class SoftwareCompositor {
public:
    // Prepared copies not drawn for this many frames are dropped, and the oldest go first once
    // they hold more than the byte cap: what animates through many sizes costs little memory.
    static constexpr long KEEP_FRAMES = 60;
    static constexpr size_t MAX_CACHED_BYTES = size_t(64) << 20;
    static constexpr size_t MAX_TINTED_COPY_PIXELS = 256 * 256;

    void BeginFrame() { ++m_Frame; }
    void EndFrame();

    // Clears the target's clip rectangle.
    void Clear(const PixelTarget& target, Rgba8 color) const;
    // Straight-alpha colour over what is there; clipped to the target.
    void Fill(const PixelTarget& target, PixelRect rect, Rgba8 color) const;
    // Fill over a copy of `below` (pixels laid out as the target's, rows `belowStride` pixels apart;
    // it may be the target itself), in one pass: each pixel of the target's clip rectangle is
    // copied from there, with the colour blended over those inside rect.
    void FillOverCopy(const PixelTarget& target, const uint32_t* below, size_t belowStride, PixelRect rect,
                      Rgba8 color) const;
    // The texture's source rectangle (whole texels, inside it) scaled to the destination and
    // multiplied by the tint; false when the source rectangle is not one.
    bool Blit(const PixelTarget& target, int textureIndex, const TextureData& texture, PixelRect source,
              PixelRect destination, Rgba8 tint);

    // Prepares the copy that a Blit of this source rectangle at this size will draw, ahead of that
    // draw, and keeps it however long it goes undrawn (the byte cap still holds) until
    // ReleaseAhead: a screen about to open finds its pictures made. False when the source
    // rectangle is not one Blit takes.
    bool PrepareAhead(const PixelTarget& target, int textureIndex, const TextureData& texture,
                      PixelRect source, int width, int height);
    // What PrepareAhead kept ages from now on as any other copy.
    void ReleaseAhead();

    size_t cachedCount() const { return m_Cache.size(); }
    size_t cachedBytes() const { return m_CachedBytes; }

private:
    struct Key {
        int texture, version;
        int sx, sy, sw, sh;
        int dw, dh;
        uint32_t tint;
        bool blueFirst;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    struct Prepared {
        std::vector<uint32_t> pixels;  // premultiplied, dw × dh
        // Per row, the widest run of opaque pixels: copied whole, only the rest is blended.
        std::vector<int> opaqueStart, opaqueEnd;
        // Per row, the widest run of one same pixel: a tinted draw blends it as a plain colour.
        std::vector<int> sameStart, sameEnd;
        long lastUsed = 0;
        bool ahead = false;  // prepared ahead: not dropped for going undrawn
    };
    Key BaseKey(int textureIndex, const TextureData& texture, PixelRect source, int width, int height,
                bool blueFirst) const;
    static Prepared Prepare(const TextureData& texture, PixelRect source, int width, int height,
                            bool blueFirst);
    static Prepared Tinted(const Prepared& image, Rgba8 tint);
    void Composite(const PixelTarget& target, const Prepared& image, PixelRect destination) const;
    void CompositeTinted(const PixelTarget& target, const Prepared& image, PixelRect destination,
                         Rgba8 tint) const;
    // Kept under the key, with its rows' runs of one pixel found.
    Prepared& Insert(const Key& key, Prepared prepared);

    std::unordered_map<Key, Prepared, KeyHash> m_Cache;
    std::unordered_map<Key, long, KeyHash> m_TintsSeen;  // tinted draws without a copy, by frame
    std::vector<Key> m_Ahead;                            // the keys PrepareAhead keeps
    size_t m_CachedBytes = 0;
    long m_Frame = 0;
};

}  // namespace Tolm
