#include "platform/sdl/Resampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Tolm {

namespace {

// Four floats side by side (R, G, B, A): each lane does the very operations a lone float would, in
// the same order, so the sums come out bit for bit as one channel at a time; the compiler maps
// them to the CPU's vector registers where it has them (-ffp-contract=off keeps them unfused).
typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));
typedef uint8_t Byte4 __attribute__((vector_size(4)));

inline Float4 Splat(float v) {
    return Float4{v, v, v, v};
}

// Which source texels make each destination pixel along one axis, and how much; the taps of
// destination d are [start[d], start[d + 1]), in ascending source order.
struct Taps {
    std::vector<int> start, index;
    std::vector<float> weight;
    int widest = 0;  // the most source texels one destination pixel spans
};

Taps Contributions(int sourceSize, int destinationSize) {
    const float scale = float(sourceSize) / float(destinationSize);
    const float support = std::max(1.0f, scale);
    Taps taps;
    taps.start.reserve(size_t(destinationSize) + 1);
    for (int d = 0; d < destinationSize; ++d) {
        const size_t begin = taps.index.size();
        taps.start.push_back(int(begin));
        const float centre = (float(d) + 0.5f) * scale;
        const int first = int(std::floor(centre - support));
        const int last = int(std::ceil(centre + support));
        float total = 0;
        for (int s = first; s <= last; ++s) {
            const float weight = 1.0f - std::fabs(float(s) + 0.5f - centre) / support;
            if (weight <= 0) continue;
            // Clamped at the edges: a texel past one is the edge texel again, its weights added.
            const int index = std::clamp(s, 0, sourceSize - 1);
            auto same = std::find(taps.index.begin() + std::ptrdiff_t(begin), taps.index.end(), index);
            if (same != taps.index.end()) {
                taps.weight[size_t(same - taps.index.begin())] += weight;
            } else {
                taps.index.push_back(index);
                taps.weight.push_back(weight);
            }
            total += weight;
        }
        for (size_t t = begin; t < taps.index.size(); ++t) taps.weight[t] /= total;
        if (taps.index.size() > begin)
            taps.widest = std::max(taps.widest, taps.index.back() - taps.index[begin] + 1);
    }
    taps.start.push_back(int(taps.index.size()));
    return taps;
}

// One source row scaled across: premultiplied colour in 0 … 1 × alpha, alpha as the sum of
// weights × 0 … 255 (colour and alpha, the scratch rows, are source-row long). With blueFirst the
// colour lanes are swapped here, which swaps them in every sum after.
void ScaleAcross(const uint32_t* row, int sourceWidth, const Taps& across, bool blueFirst, Float4* colour,
                 float* alpha, Float4* out, int width) {
    for (int x = 0; x < sourceWidth; ++x) {
        Byte4 bytes;
        std::memcpy(&bytes, &row[x], 4);
        if (blueFirst) bytes = __builtin_shufflevector(bytes, bytes, 2, 1, 0, 3);
        Float4 c = __builtin_convertvector(bytes, Float4);
        alpha[x] = c[3];
        c[3] = 1.0f;  // so that colour × alpha carries the alpha itself
        colour[x] = c;
    }
    const Float4 unit{255.0f, 255.0f, 255.0f, 1.0f};
    for (int dx = 0; dx < width; ++dx) {
        const int end = across.start[size_t(dx) + 1];
        int t = across.start[size_t(dx)];
        // The first product alone: 0 + x is x for the non-negative products here.
        int s = across.index[size_t(t)];
        Float4 sum = colour[s] * Splat(alpha[s] * across.weight[size_t(t)]);
        for (++t; t < end; ++t) {
            s = across.index[size_t(t)];
            sum = sum + colour[s] * Splat(alpha[s] * across.weight[size_t(t)]);
        }
        out[dx] = sum / unit;
    }
}

// Rounded half up, exactly as adding 0.5 in double and truncating: the fraction of a float in
// 0 … 255 is exact, so no rounding of the sum can carry a value across the half. The sums are
// never negative (non-negative texels and weights); above 255 only by rounding, so clamped.
inline uint32_t ToBytes(Float4 v) {
    const Int4 below = v < Splat(255.0f);
    v = reinterpret_cast<Float4>((reinterpret_cast<Int4>(v) & below) |
                                 (reinterpret_cast<Int4>(Splat(255.0f)) & ~below));
    const Int4 whole = __builtin_convertvector(v, Int4);
    const Float4 fraction = v - __builtin_convertvector(whole, Float4);
    const Int4 rounded = whole - (fraction >= Splat(0.5f));
#if defined(__SSE2__)
    // The compiler packs lane by lane otherwise; the values are bytes already, so both agree.
    const __m128i words =
        _mm_packs_epi32(reinterpret_cast<__m128i>(rounded), reinterpret_cast<__m128i>(rounded));
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
#else
    const Byte4 bytes = __builtin_convertvector(rounded, Byte4);
    uint32_t packed;
    std::memcpy(&packed, &bytes, 4);
    return packed;
#endif
}

// One destination row from the rows scaled across that it takes, by their weights.
void ScaleDown(const Float4* const* rows, const float* weights, int count, uint32_t* out, int width) {
    switch (count) {
        case 1: {
            const Float4 w0 = Splat(weights[0]);
            for (int dx = 0; dx < width; ++dx) out[dx] = ToBytes(rows[0][dx] * w0);
            return;
        }
        case 2: {
            const Float4 w0 = Splat(weights[0]), w1 = Splat(weights[1]);
            for (int dx = 0; dx < width; ++dx) out[dx] = ToBytes(rows[0][dx] * w0 + rows[1][dx] * w1);
            return;
        }
        case 3: {
            const Float4 w0 = Splat(weights[0]), w1 = Splat(weights[1]), w2 = Splat(weights[2]);
            for (int dx = 0; dx < width; ++dx)
                out[dx] = ToBytes(rows[0][dx] * w0 + rows[1][dx] * w1 + rows[2][dx] * w2);
            return;
        }
        default:
            for (int dx = 0; dx < width; ++dx) {
                Float4 sum = rows[0][dx] * Splat(weights[0]);
                for (int t = 1; t < count; ++t) sum = sum + rows[t][dx] * Splat(weights[t]);
                out[dx] = ToBytes(sum);
            }
    }
}

}  // namespace

void ResamplePremultiplied(const ResampleSource& source, int width, int height, bool blueFirst,
                           uint32_t* out) {
    if (width < 1 || height < 1 || source.width < 1 || source.height < 1) return;
    const Taps across = Contributions(source.width, width);
    const Taps down = Contributions(source.height, height);
    // Rows scaled across are kept in a ring as long as a destination row may still need them:
    // the rows each destination row takes move down monotonically and span at most `widest`.
    const int slots = std::max(1, down.widest);
    std::vector<Float4> ring(size_t(slots) * size_t(width));
    std::vector<int> held(size_t(slots), -1);
    std::vector<Float4> colour(size_t(source.width));
    std::vector<float> alpha(size_t(source.width));
    std::vector<const Float4*> rows;
    for (int dy = 0; dy < height; ++dy) {
        const int firstTap = down.start[size_t(dy)], endTap = down.start[size_t(dy) + 1];
        rows.clear();
        for (int t = firstTap; t < endTap; ++t) {
            const int sy = down.index[size_t(t)];
            const size_t slot = size_t(sy % slots);
            Float4* wide = &ring[slot * size_t(width)];
            if (held[slot] != sy) {
                ScaleAcross(source.pixels + size_t(sy) * size_t(source.stride), source.width, across,
                            blueFirst, colour.data(), alpha.data(), wide, width);
                held[slot] = sy;
            }
            rows.push_back(wide);
        }
        ScaleDown(rows.data(), &down.weight[size_t(firstTap)], endTap - firstTap,
                  out + size_t(dy) * size_t(width), width);
    }
}

}  // namespace Tolm
