/*
 * Scales texture rectangles into cached premultiplied copies and blends those, along with flat
 * colours, into 32-bit pixel rows. A frame runs from BeginFrame, which advances the frame number,
 * through the draws, to EndFrame, which drops copies by age and by total bytes. Blit looks for a
 * copy made for the exact tint, then for the untinted copy, resampling the texture when neither is
 * cached; Composite or CompositeTinted then draws it row by row. Clear, Fill and FillOverCopy
 * touch no cache. The blending loops do the same sums at several widths, so a pixel's result does
 * not depend on which loop reaches it.
 */
#include "platform/sdl/SoftwareCompositor.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TOLM_BLEND_AVX2 1
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/DrawList.h"
#include "platform/sdl/Resampler.h"

namespace Tolm {

namespace {

// x / 255 rounded, exact for x in 0 … 255 × 255.
inline uint32_t Div255(uint32_t x) {
    // Adding x >> 8 turns the division by 256 into one by 255. For 200 × 128 = 25600: adding 128
    // gives 25728, adding its high part 100 gives 25828, and the last shift leaves 100 (25600 /
    // 255 is 100.39).
    x += 128;
    return (x + (x >> 8)) >> 8;
}

inline uint32_t Channel(uint32_t pixel, int shift) {
    return pixel >> shift & 0xFF;
}

// Source-over of a premultiplied pixel, two channels at a time (red with blue, green with alpha).
inline uint32_t Over(uint32_t src, uint32_t dst) {
    const uint32_t keep = 255 - (src >> 24);
    // The two channels sit 16 bits apart, and each product plus 128 is at most 255 × 255 + 128 =
    // 65153, so nothing carries into the neighbouring channel.
    uint32_t rb = (dst & 0x00FF00FFu) * keep + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    uint32_t ga = ((dst >> 8) & 0x00FF00FFu) * keep + 0x00800080u;
    // Green and alpha were shifted down for the multiply; masking the high bytes here leaves the
    // results already in their final places, which saves a shift back.
    ga = (ga + ((ga >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    // A plain add cannot carry between bytes as long as src is premultiplied: a channel is at most
    // alpha, and the kept part of dst at most 255 - alpha. A straight-alpha src would break this.
    return src + (rb | ga);
}

// Cuts rect down to the target's bounds and reports how many columns and rows were lost at the
// left and top, so that a picture can be read from the matching place. With bounds 0 to 100, a
// rect at x = -10 of width 30 becomes x = 0, width 20, with skipX 10. When nothing is visible it
// returns false and leaves rect with a width or height of zero or less, not fit for use.
bool Clip(const PixelTarget& target, PixelRect& rect, int& skipX, int& skipY) {
    const PixelRect bounds = target.bounds();
    skipX = std::max(0, bounds.x - rect.x);
    skipY = std::max(0, bounds.y - rect.y);
    const int x1 = std::min(bounds.x + bounds.width, rect.x + rect.width);
    const int y1 = std::min(bounds.y + bounds.height, rect.y + rect.height);
    rect.x += skipX;
    rect.y += skipY;
    rect.width = x1 - rect.x;
    rect.height = y1 - rect.y;
    return rect.width > 0 && rect.height > 0;
}

inline uint32_t* Row(const PixelTarget& target, int y) {
    // The pitch counts bytes, so the offset is added before the cast to 32-bit pixels.
    return reinterpret_cast<uint32_t*>(target.pixels + size_t(y) * size_t(target.pitch));
}

// Multiplies premultiplied pixels by a tint: the colour by its colour times its alpha, the alpha
// by its alpha; integer, two channels at a time.
struct TintScale {
    // The colour factors already include the tint's alpha, so a scaled premultiplied pixel stays
    // premultiplied. A tint with red 200 and alpha 128 gives r = 100 and a = 128, and an opaque
    // white pixel comes out with red 100 and alpha 128. The tint has to be in the byte order of
    // the pixels it scales.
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

// Each premultiplied source pixel multiplied by the scale (255 keeps it) and drawn over the
// destination: the same sums as TintScale and Over, four pixels at a time where the CPU can.
#if TOLM_BLEND_AVX2
// Eight pixels at a time, on CPUs that have it (checked once, at start).
#define TOLM_AVX2 __attribute__((target("avx2")))
// Div255 in each 16-bit lane: (x + 128) × 257 / 65536 is the same sum in one multiply.
TOLM_AVX2 inline __m256i Div255Wide(__m256i v) {
    // Lanes are unsigned: the largest input, 65025, plus 128 still fits in 16 bits, and the high
    // half of the product is the division by 65536.
    return _mm256_mulhi_epu16(_mm256_add_epi16(v, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

// Takes four pixels as 16-bit lanes, each pixel as four lanes with alpha last. It scales s by k,
// copies each pixel's scaled alpha over its four lanes, then adds d weighted by 255 minus that
// alpha. Keeping the low 16 bits of a product loses nothing, since 255 × 255 fits.
TOLM_AVX2 inline __m256i BlendWide(__m256i s, __m256i d, __m256i k) {
    const __m256i t = Div255Wide(_mm256_mullo_epi16(s, k));
    __m256i alpha = _mm256_shufflelo_epi16(t, _MM_SHUFFLE(3, 3, 3, 3));
    alpha = _mm256_shufflehi_epi16(alpha, _MM_SHUFFLE(3, 3, 3, 3));
    return _mm256_add_epi16(
        t, Div255Wide(_mm256_mullo_epi16(d, _mm256_sub_epi16(_mm256_set1_epi16(255), alpha))));
}

// Blends whole groups of eight and returns how many pixels it finished, leaving the remainder to
// the caller. The caller must have checked that the CPU has AVX2.
TOLM_AVX2 int BlendScaledWide(const uint32_t* src, uint32_t* dst, int count, const TintScale& scale) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i k = _mm256_setr_epi16(short(scale.r), short(scale.g), short(scale.b), short(scale.a),
                                        short(scale.r), short(scale.g), short(scale.b), short(scale.a),
                                        short(scale.r), short(scale.g), short(scale.b), short(scale.a),
                                        short(scale.r), short(scale.g), short(scale.b), short(scale.a));
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + x));
        // Unpacking works within each 128-bit half, so low and high hold pixels 0, 1, 4, 5 and 2,
        // 3, 6, 7. The pack below works in the same halves and so puts them back in order.
        const __m256i low = BlendWide(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero), k);
        const __m256i high = BlendWide(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero), k);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), _mm256_packus_epi16(low, high));
    }
    return x;
}

// A premultiplied colour over each source pixel, written to the destination (which may be the
// source): the sums of Over.
TOLM_AVX2 int OverConstantWide(uint32_t color, const uint32_t* src, uint32_t* dst, int count) {
    const __m256i zero = _mm256_setzero_si256();
    // The colour is already premultiplied and is the same for the whole span, so both it and the
    // weight k are worked out once, outside the loop.
    const __m256i c = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(color)), zero);
    const __m256i k = _mm256_set1_epi16(short(255 - (color >> 24)));
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        // Each group is loaded in full before its store, which is what lets src and dst be the
        // same span. Spans that overlap at different positions would read pixels already blended.
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x));
        const __m256i low =
            _mm256_add_epi16(Div255Wide(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), k)), c);
        const __m256i high =
            _mm256_add_epi16(Div255Wide(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), k)), c);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), _mm256_packus_epi16(low, high));
    }
    return x;
}

// Both AVX2 loops are called behind this test; without it they would execute illegal instructions
// on a CPU that lacks them.
const bool HAS_AVX2 = __builtin_cpu_supports("avx2");
#endif

void BlendScaled(const uint32_t* src, uint32_t* dst, int count, const TintScale& scale) {
    // x is handed from loop to loop, each taking what the wider one left. With AVX2 and SSE2, a
    // count of 13 goes as 8, then 4, then 1 pixel.
    int x = 0;
#if TOLM_BLEND_AVX2
    if (HAS_AVX2) x = BlendScaledWide(src, dst, count, scale);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i k = _mm_setr_epi16(short(scale.r), short(scale.g), short(scale.b), short(scale.a),
                                     short(scale.r), short(scale.g), short(scale.b), short(scale.a));
    const __m128i half = _mm_set1_epi16(128), full = _mm_set1_epi16(255), by257 = _mm_set1_epi16(257);
    // x / 255 rounded in each 16-bit lane, for x up to 255 × 255 (as Div255Wide).
    const auto div255 = [&](__m128i v) { return _mm_mulhi_epu16(_mm_add_epi16(v, half), by257); };
    const auto blend = [&](__m128i s, __m128i d) {  // two pixels in 16-bit lanes
        const __m128i t = div255(_mm_mullo_epi16(s, k));
        __m128i alpha = _mm_shufflelo_epi16(t, _MM_SHUFFLE(3, 3, 3, 3));
        alpha = _mm_shufflehi_epi16(alpha, _MM_SHUFFLE(3, 3, 3, 3));
        return _mm_add_epi16(t, div255(_mm_mullo_epi16(d, _mm_sub_epi16(full, alpha))));
    };
    for (; x + 4 <= count; x += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + x));
        const __m128i low = blend(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
        const __m128i high = blend(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(low, high));
    }
#endif
    for (; x < count; ++x) {
        const uint32_t s = src[x];
        // A premultiplied pixel with alpha 0 has no colour either, so blending it would leave the
        // destination as it is.
        if (s >> 24 == 0) continue;
        const uint32_t tinted = scale(s);
        dst[x] = tinted >> 24 == 255 ? tinted : Over(tinted, dst[x]);
    }
}

// Scaling by 255 and dividing by 255 returns the same value, so this scale lets BlendSpan share
// the tinting loops.
const TintScale UNTINTED{Rgba8{}};

Rgba8 InOrder(Rgba8 color, bool blueFirst) {
    return blueFirst ? Rgba8{color.b, color.g, color.r, color.a} : color;
}

// A premultiplied colour over each source pixel, written to the destination (the source itself
// for a plain blend): the sums of BlendScaled with that colour as every source pixel, without
// reading or scaling a source picture.
void OverConstant(uint32_t color, const uint32_t* src, uint32_t* dst, int count) {
    int x = 0;
#if TOLM_BLEND_AVX2
    if (HAS_AVX2) x = OverConstantWide(color, src, dst, count);
#endif
#if defined(__SSE2__)
    // The weight depends on the colour alone, so it is fixed for the span, unlike in BlendScaled
    // where each pixel brings its own alpha.
    const uint32_t keep = 255 - (color >> 24);
    const __m128i zero = _mm_setzero_si128();
    const __m128i c = _mm_unpacklo_epi8(_mm_set1_epi32(int(color)), zero);
    const __m128i k = _mm_set1_epi16(short(keep)), half = _mm_set1_epi16(128), by257 = _mm_set1_epi16(257);
    const auto over = [&](__m128i d) {
        return _mm_add_epi16(_mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(d, k), half), by257), c);
    };
    for (; x + 4 <= count; x += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
        const __m128i low = over(_mm_unpacklo_epi8(d, zero)), high = over(_mm_unpackhi_epi8(d, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(low, high));
    }
#endif
    for (; x < count; ++x) dst[x] = Over(color, src[x]);
}

// Straight alpha to premultiplied, in the target's byte order.
uint32_t PremultipliedIn(Rgba8 color, bool blueFirst) {
    color = InOrder(color, blueFirst);
    return Rgba8{uint8_t(Div255(uint32_t(color.r) * color.a)), uint8_t(Div255(uint32_t(color.g) * color.a)),
                 uint8_t(Div255(uint32_t(color.b) * color.a)), color.a}
        .packed();
}

// Expects source pixels in the destination's byte order; a count of zero does nothing, which
// Composite relies on at the ends of its opaque runs.
void BlendSpan(const uint32_t* src, uint32_t* dst, int count) {
    BlendScaled(src, dst, count, UNTINTED);
}

}  // namespace

PixelRect PixelRect::United(const PixelRect& other) const {
    // Empty rectangles are set aside first, since their position would otherwise stretch the
    // result: uniting a default rectangle with one at 50, 50 would reach back to 0, 0.
    if (other.empty()) return *this;
    if (empty()) return other;
    const int x0 = std::min(x, other.x), y0 = std::min(y, other.y);
    const int x1 = std::max(x + width, other.x + other.width),
              y1 = std::max(y + height, other.y + other.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Rectangles that merely touch give the all-zero rectangle. As a PixelTarget's clip an empty
// rectangle means the whole target, so test the result with empty() before using it as a clip.
PixelRect PixelRect::Intersected(const PixelRect& other) const {
    const int x0 = std::max(x, other.x), y0 = std::max(y, other.y);
    const int x1 = std::min(x + width, other.x + other.width),
              y1 = std::min(y + height, other.y + other.height);
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

size_t SoftwareCompositor::KeyHash::operator()(const Key& k) const {
    // 64-bit FNV-1a, folded to size_t where that is 32 bits (the web build).
    uint64_t h = 1469598103934665603ull;
    // These are the same fields that Key's operator== compares. Equal keys must hash equally, so
    // nothing outside that comparison may be mixed in; leaving a field out would cost only
    // collisions.
    for (uint64_t v :
         {uint64_t(k.texture), uint64_t(k.version), uint64_t(k.sx), uint64_t(k.sy), uint64_t(k.sw),
          uint64_t(k.sh), uint64_t(k.dw), uint64_t(k.dh), uint64_t(k.tint), uint64_t(k.blueFirst)})
        h = (h ^ v) * 1099511628211ull;
    return size_t(h ^ (h >> 32));
}

void SoftwareCompositor::Clear(const PixelTarget& target, Rgba8 color) const {
    // The colour overwrites the pixels, alpha included, and is not multiplied by its alpha as
    // Fill's colour is.
    const uint32_t value = InOrder(color, target.blueFirst).packed();
    const PixelRect b = target.bounds();
    for (int y = b.y; y < b.y + b.height; ++y) std::fill_n(Row(target, y) + b.x, b.width, value);
}

void SoftwareCompositor::Fill(const PixelTarget& target, PixelRect rect, Rgba8 color) const {
    int skipX = 0, skipY = 0;
    // The skipped columns and rows are of no use here, as a flat colour looks the same from any
    // starting point.
    if (color.a == 0 || !Clip(target, rect, skipX, skipY)) return;
    const uint32_t value = PremultipliedIn(color, target.blueFirst);
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
        uint32_t* row = Row(target, y) + rect.x;
        if (color.a == 255)
            std::fill_n(row, rect.width, value);
        else
            OverConstant(value, row, row, rect.width);
    }
}

void SoftwareCompositor::FillOverCopy(const PixelTarget& target, const uint32_t* below, size_t belowStride,
                                      PixelRect rect, Rgba8 color) const {
    const PixelRect b = target.bounds();
    int skipX = 0, skipY = 0;
    // With nothing to blend, the rectangle is emptied so that every row below fails the inside
    // test and is copied whole. Clip's leftover negative sizes must not reach the loop.
    if (color.a == 0 || !Clip(target, rect, skipX, skipY)) rect = {};
    const uint32_t value = PremultipliedIn(color, target.blueFirst);
    for (int y = b.y; y < b.y + b.height; ++y) {
        // Both pictures use the target's coordinates: row y of below goes to row y of the target,
        // though this stride counts pixels and the target's pitch counts bytes.
        const uint32_t* src = below + size_t(y) * belowStride;
        uint32_t* dst = Row(target, y);
        // Copies columns from `from` up to but not including `to`. When below is the target itself
        // the pixels are already in place, and memcpy must not be given overlapping memory.
        const auto copy = [&](int from, int to) {
            if (to > from && src != dst) std::memcpy(dst + from, src + from, size_t(to - from) * 4);
        };
        if (y < rect.y || y >= rect.y + rect.height) {
            copy(b.x, b.x + b.width);
            continue;
        }
        // A row crossing the rectangle goes in three parts. With bounds 0 to 100 and a rect at x =
        // 20 of width 30, columns 0 to 20 are copied, 20 to 50 blended, and 50 to 100 copied.
        copy(b.x, rect.x);
        if (color.a == 255)
            std::fill_n(dst + rect.x, rect.width, value);
        else
            OverConstant(value, src + rect.x, dst + rect.x, rect.width);
        copy(rect.x + rect.width, b.x + b.width);
    }
}

// Resamples the source rectangle to width × height and records each row's longest opaque run. The
// source must lie inside the texture and the size be at least 1 × 1; Blit and PrepareAhead check
// both first. The runs of equal pixels are still missing until Insert adds them.
SoftwareCompositor::Prepared SoftwareCompositor::Prepare(const TextureData& texture, PixelRect source,
                                                         int width, int height, bool blueFirst) {
    Prepared prepared;
    prepared.pixels.resize(size_t(width) * size_t(height));
    prepared.opaqueStart.assign(size_t(height), 0);
    prepared.opaqueEnd.assign(size_t(height), 0);
    const ResampleSource from{&texture.rgba[size_t(source.y) * size_t(texture.width) + size_t(source.x)],
                              texture.width, source.width, source.height};
    ResamplePremultiplied(from, width, height, blueFirst, prepared.pixels.data());
    for (int dy = 0; dy < height; ++dy) {
        const uint32_t* row = &prepared.pixels[size_t(dy) * size_t(width)];
        int& bestStart = prepared.opaqueStart[size_t(dy)];
        int& bestEnd = prepared.opaqueEnd[size_t(dy)];
        // Alpha is the top byte, so comparing with 0xFF000000 tests for full opacity. With opaque
        // pixels at columns 2 to 3 and 5 to 8, the run 2, 4 is stored first and then replaced by
        // 5, 9, the end being exclusive. The first of equal runs wins, and a row with no opaque
        // pixel keeps 0, 0.
        for (int x = 0; x < width;) {
            while (x < width && row[x] < 0xFF000000u) ++x;
            const int start = x;
            while (x < width && row[x] >= 0xFF000000u) ++x;
            if (x - start > bestEnd - bestStart) {
                bestStart = start;
                bestEnd = x;
            }
        }
    }
    return prepared;
}

// The destination must have the size the image was prepared at, since its width serves as the
// image's row stride.
void SoftwareCompositor::Composite(const PixelTarget& target, const Prepared& image,
                                   PixelRect destination) const {
    // Read before Clip, which may shrink the width; the stride must stay that of the whole image.
    const int imageWidth = destination.width;
    int skipX = 0, skipY = 0;
    if (!Clip(target, destination, skipX, skipY)) return;
    const int visibleEnd = skipX + destination.width;  // in image columns
    for (int y = 0; y < destination.height; ++y) {
        const size_t row = size_t(y + skipY);
        const uint32_t* src = &image.pixels[row * size_t(imageWidth)];
        // Shifted back by the skipped columns, so that one image column number indexes both src
        // and dst.
        uint32_t* dst = Row(target, destination.y + y) + destination.x - skipX;
        // Limits the opaque run to the visible columns. An image 30 wide at x = -10 shows columns
        // 10 to 30; an opaque run of 5 to 20 becomes 10 to 20, which is copied, and 20 to 30 is
        // blended. An empty run collapses to skipX, leaving the whole visible row to the last
        // blend.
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
    // Opaque pixels stay opaque only under a tint of alpha 255. With any lower alpha the runs are
    // emptied, otherwise Composite would copy translucent pixels over the destination instead of
    // blending them.
    if (tint.a != 255) std::fill(tinted.opaqueEnd.begin(), tinted.opaqueEnd.end(), 0);
    if (tint.a != 255) std::fill(tinted.opaqueStart.begin(), tinted.opaqueStart.end(), 0);
    return tinted;
}

// Draws from the untinted copy, scaling as it blends. The image must have gone through Insert,
// which fills in the runs used here, and the tint must already be in the target's byte order.
void SoftwareCompositor::CompositeTinted(const PixelTarget& target, const Prepared& image,
                                         PixelRect destination, Rgba8 tint) const {
    const TintScale scale(tint);
    const int imageWidth = destination.width;
    int skipX = 0, skipY = 0;
    if (!Clip(target, destination, skipX, skipY)) return;
    const int visibleEnd = skipX + destination.width;  // in image columns
    for (int y = 0; y < destination.height; ++y) {
        const size_t row = size_t(y + skipY);
        const uint32_t* src = &image.pixels[row * size_t(imageWidth)];
        uint32_t* dst = Row(target, destination.y + y) + destination.x - skipX;
        const int start = std::clamp(image.sameStart[row], skipX, visibleEnd);
        const int end = std::clamp(image.sameEnd[row], start, visibleEnd);
        // The run of one pixel splits the row in three, as the opaque run does in Composite; the
        // parts on either side are scaled and blended pixel by pixel.
        BlendScaled(src + skipX, dst + skipX, start - skipX, scale);
        // The same sums as blending each of these pixels, with the tinted colour worked out once.
        if (const uint32_t tinted = end > start ? scale(src[start]) : 0; tinted >> 24 == 255)
            std::fill(dst + start, dst + end, tinted);
        else if (tinted >> 24 != 0)
            OverConstant(tinted, dst + start, dst + start, end - start);
        BlendScaled(src + end, dst + end, visibleEnd - end, scale);
    }
}

// Finds each row's longest run of one pixel value, adds the pixels to the byte count and stores
// the copy. Use it only for a key not yet cached: replacing an entry would leave the old bytes
// counted. The caller must set lastUsed, which otherwise stays 0 and makes the copy look long
// unused to EndFrame. The returned reference survives later insertions, but not the entry's
// removal.
SoftwareCompositor::Prepared& SoftwareCompositor::Insert(const Key& key, Prepared prepared) {
    const size_t width =
        prepared.opaqueStart.empty() ? 0 : prepared.pixels.size() / prepared.opaqueStart.size();
    prepared.sameStart.assign(prepared.opaqueStart.size(), 0);
    prepared.sameEnd.assign(prepared.opaqueStart.size(), 0);
    for (size_t y = 0; y < prepared.opaqueStart.size(); ++y) {
        const uint32_t* row = &prepared.pixels[y * width];
        for (size_t x = 0; x < width;) {
            size_t end = x + 1;
            while (end < width && row[end] == row[x]) ++end;
            // In a row A A B B B A the run 0, 2 is stored, then replaced by 2, 5; the last A is
            // shorter and changes nothing.
            if (int(end - x) > prepared.sameEnd[y] - prepared.sameStart[y]) {
                prepared.sameStart[y] = int(x);
                prepared.sameEnd[y] = int(end);
            }
            x = end;
        }
    }
    m_CachedBytes += prepared.pixels.size() * 4;
    return m_Cache.insert_or_assign(key, std::move(prepared)).first->second;
}

namespace {

constexpr uint32_t WHITE = 0xFFFFFFFFu;

bool SourceInside(const TextureData& texture, PixelRect source) {
    return source.width >= 1 && source.height >= 1 && source.x >= 0 && source.y >= 0 &&
           source.x + source.width <= texture.width && source.y + source.height <= texture.height;
}

}  // namespace

// The key names a copy by texture, version, source, drawn size and byte order, but not by
// position, so a moving picture reuses its copy. A new version misses the cache, and the old copy
// ages out. WHITE in the tint field marks the untinted copy that all tints share.
SoftwareCompositor::Key SoftwareCompositor::BaseKey(int textureIndex, const TextureData& texture,
                                                    PixelRect source, int width, int height,
                                                    bool blueFirst) const {
    return {textureIndex,  texture.version, source.x, source.y, source.width,
            source.height, width,           height,   WHITE,    blueFirst};
}

bool SoftwareCompositor::PrepareAhead(const PixelTarget& target, int textureIndex, const TextureData& texture,
                                      PixelRect source, int width, int height) {
    if (!SourceInside(texture, source)) return false;
    // A size of nothing is no error, and Blit answers it in the same way: true, with nothing made.
    if (width < 1 || height < 1) return true;
    const Key key = BaseKey(textureIndex, texture, source, width, height, target.blueFirst);
    auto found = m_Cache.find(key);
    Prepared& prepared = found != m_Cache.end()
                             ? found->second
                             : Insert(key, Prepare(texture, source, width, height, target.blueFirst));
    // The flag is tested before it is set, so preparing a cached copy again adds no second entry
    // to the list.
    if (!prepared.ahead) m_Ahead.push_back(key);
    prepared.ahead = true;
    prepared.lastUsed = m_Frame;
    return true;
}

void SoftwareCompositor::ReleaseAhead() {
    // A listed copy may already have gone to the byte cap, hence the lookup.
    for (const Key& key : m_Ahead)
        if (auto found = m_Cache.find(key); found != m_Cache.end()) {
            found->second.ahead = false;
            // Ageing restarts here. A copy prepared in frame 100 and released undrawn in frame 500
            // would otherwise be 400 frames old and go at the next EndFrame.
            found->second.lastUsed = m_Frame;
        }
    m_Ahead.clear();
}

bool SoftwareCompositor::Blit(const PixelTarget& target, int textureIndex, const TextureData& texture,
                              PixelRect source, PixelRect destination, Rgba8 tint) {
    if (!SourceInside(texture, source)) return false;
    if (destination.width < 1 || destination.height < 1 || tint.a == 0) return true;
    // Swapped once, before the tint is packed into the key or used for scaling, so that everything
    // after this works in the target's byte order.
    tint = InOrder(tint, target.blueFirst);
    Key key = BaseKey(textureIndex, texture, source, destination.width, destination.height, target.blueFirst);
    const uint32_t packedTint = tint.packed();
    if (packedTint != WHITE) {
        Key tintedKey = key;
        tintedKey.tint = packedTint;
        // A hit here refreshes the tinted copy alone; the untinted one ages meanwhile and may be
        // dropped, to be resampled if another tint needs it.
        if (auto tinted = m_Cache.find(tintedKey); tinted != m_Cache.end()) {
            tinted->second.lastUsed = m_Frame;
            Composite(target, tinted->second, destination);
            return true;
        }
    }
    auto found = m_Cache.find(key);
    Prepared& base =
        found != m_Cache.end()
            ? found->second
            : Insert(key, Prepare(texture, source, destination.width, destination.height, target.blueFirst));
    base.lastUsed = m_Frame;
    if (packedTint == WHITE) {
        Composite(target, base, destination);
        return true;
    }
    key.tint = packedTint;
    // A large picture is drawn tinted from its one copy: a second, tinted copy would double its
    // memory to save a blend that only its damaged part needs.
    if (base.pixels.size() > MAX_TINTED_COPY_PIXELS) {
        CompositeTinted(target, base, destination, tint);
        return true;
    }
    // Drawn with this tint in the frame before too: it holds still, so it is worth a copy.
    auto [seen, first] = m_TintsSeen.try_emplace(key, m_Frame);
    // A tint first drawn in frame 10 is noted and blended directly; in frame 11 the note reads 10,
    // so a copy is made, and frame 12 finds it at the top of Blit. A fade brings a new key with
    // each new tint. A second draw within one frame finds the current frame's number and does not
    // count as still.
    const bool still = !first && seen->second == m_Frame - 1;
    seen->second = m_Frame;
    if (still) {
        // The copy takes over from the note. Should it be dropped later, the tint has to hold for
        // two frames again.
        m_TintsSeen.erase(seen);
        // base is still used while the new copy is built and stored; inserting into an
        // unordered_map leaves references to its other entries valid.
        Prepared& copy = Insert(key, Tinted(base, tint));
        copy.lastUsed = m_Frame;
        Composite(target, copy, destination);
    } else {
        CompositeTinted(target, base, destination, tint);
    }
    return true;
}

void SoftwareCompositor::EndFrame() {
    // Notes from this frame are kept, as the next frame compares against them; older ones can no
    // longer match.
    std::erase_if(m_TintsSeen, [&](const auto& entry) { return entry.second < m_Frame; });
    for (auto it = m_Cache.begin(); it != m_Cache.end();) {
        // A copy last drawn in frame 100 survives the end of frame 160 and goes at the end of 161,
        // when the difference is 61.
        if (!it->second.ahead && m_Frame - it->second.lastUsed > KEEP_FRAMES) {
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
        // Copies used in this frame stay even above the cap, since dropping them would mean
        // resampling them in the next frame. Copies prepared ahead get no exemption in this loop.
        if (oldest == m_Cache.end() || oldest->second.lastUsed == m_Frame) break;
        m_CachedBytes -= oldest->second.pixels.size() * 4;
        m_Cache.erase(oldest);
    }
}

}  // namespace Tolm
