// The resampler against the plain float version it replaced, one channel and one pixel at a time:
// every byte must match, over sizes and scales up and down, atlas rectangles and both byte orders.
#include "platform/sdl/Resampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace Tolm {
namespace {

// One source pixel that feeds a destination pixel. The weights stay unnormalised until the end of
// ReferenceTaps, which makes each destination's weights sum to 1.
struct Tap {
    int index;
    float weight;
};

// Builds a triangle filter for one axis. Going from 4 pixels to 2, scale and support are both 2
// and the first centre is 1.0. Pixels -1 to 2 weigh 0.25, 0.75, 0.75 and 0.25, the first folds
// into index 0, and dividing by the total of 2 leaves 0.5, 0.375 and 0.125.
std::vector<std::vector<Tap>> ReferenceTaps(int sourceSize, int destinationSize) {
    const float scale = float(sourceSize) / float(destinationSize);
    // When enlarging, the support stays at one source pixel so that neighbours are still
    // interpolated. When shrinking it widens with the scale, so no source pixel is passed over.
    const float support = std::max(1.0f, scale);
    auto out = std::vector<std::vector<Tap>>(size_t(destinationSize));
    for (int d = 0; d < destinationSize; ++d) {
        const float centre = (float(d) + 0.5f) * scale;
        float total = 0;
        std::vector<Tap>& taps = out[size_t(d)];
        // The range is rounded outwards, so it can include pixels outside the triangle; the weight
        // test below drops those.
        for (int s = int(std::floor(centre - support)); s <= int(std::ceil(centre + support)); ++s) {
            const float weight = 1.0f - std::fabs(float(s) + 0.5f - centre) / support;
            if (weight <= 0) continue;
            // A tap beyond the edge counts for the edge pixel. Its weight is merged into an
            // existing tap, so an index appears only once per destination.
            const int index = std::clamp(s, 0, sourceSize - 1);
            auto same =
                std::find_if(taps.begin(), taps.end(), [&](const Tap& t) { return t.index == index; });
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

// The negated comparison sends NaN to 0 along with zero and negative values. Halves round away
// from zero, so 127.5 becomes 128.
uint32_t ReferenceByte(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return uint32_t(std::lround(double(v)));
}

// Resamples across into floats, then down, and rounds only at the end. Source pixels hold red in
// the lowest byte and alpha in the highest, with colour not yet multiplied by alpha; the result is
// premultiplied.
std::vector<uint32_t> Reference(const ResampleSource& source, int width, int height, bool blueFirst) {
    const auto across = ReferenceTaps(source.width, width);
    const auto down = ReferenceTaps(source.height, height);
    // Rows are still source rows here and columns already destination columns, which is why the
    // second pass can index rows by tap.
    std::vector<float> wide(size_t(source.height) * size_t(width) * 4);
    for (int sy = 0; sy < source.height; ++sy) {
        for (int dx = 0; dx < width; ++dx) {
            float r = 0, g = 0, b = 0, a = 0;
            for (const Tap& t : across[size_t(dx)]) {
                const uint32_t p = source.pixels[size_t(sy) * size_t(source.stride) + size_t(t.index)];
                // Weighting colour by alpha keeps the hidden colour of clear pixels out of the
                // result. Opaque red and clear green in equal parts give red 127.5, green 0 and
                // alpha 127.5.
                const float alpha = float(p >> 24) * t.weight;
                r += float(p & 0xFF) * alpha;
                g += float(p >> 8 & 0xFF) * alpha;
                b += float(p >> 16 & 0xFF) * alpha;
                a += alpha;
            }
            float* out = &wide[(size_t(sy) * size_t(width) + size_t(dx)) * 4];
            // Colour times alpha reaches 255 × 255, so one division brings it back to the byte
            // range. Alpha was never multiplied by a second byte and needs none.
            out[0] = r / 255.0f;
            out[1] = g / 255.0f;
            out[2] = b / 255.0f;
            out[3] = a;
        }
    }
    std::vector<uint32_t> out(size_t(width) * size_t(height));
    for (int dy = 0; dy < height; ++dy) {
        for (int dx = 0; dx < width; ++dx) {
            float c[4] = {0, 0, 0, 0};
            for (const Tap& t : down[size_t(dy)])
                for (int k = 0; k < 4; ++k)
                    c[k] += wide[(size_t(t.index) * size_t(width) + size_t(dx)) * 4 + size_t(k)] * t.weight;
            const uint32_t r = ReferenceByte(c[0]), g = ReferenceByte(c[1]), b = ReferenceByte(c[2]),
                           a = ReferenceByte(c[3]);
            out[size_t(dy) * size_t(width) + size_t(dx)] =
                blueFirst ? b | g << 8 | r << 16 | a << 24 : r | g << 8 | b << 16 | a << 24;
        }
    }
    return out;
}

// Pixels as the game's art has them: mostly opaque or clear, with soft edges, plus plain noise.
std::vector<uint32_t> Art(int width, int height, std::mt19937& random) {
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    std::uniform_int_distribution<uint32_t> any(0, 0xFFFFFFFFu), kind(0, 3);
    for (uint32_t& p : pixels) {
        p = any(random);
        switch (kind(random)) {
            case 0:
                p |= 0xFF000000u;
                break;
            case 1:
                // The random colour stays under zero alpha, so a resampler that let it leak into
                // neighbours would not match.
                p &= 0x00FFFFFFu;
                break;
            default:
                break;
        }
    }
    return pixels;
}

TEST(Resampler, MatchesTheFloatVersionByteForByte) {
    // A fixed seed keeps the pictures the same from run to run, so a mismatch can be reproduced.
    std::mt19937 random(15);
    const int sizes[] = {1, 2, 3, 4, 5, 7, 8, 11, 16, 24, 41, 42, 56, 72, 100};
    int mismatched = 0, compared = 0;
    for (int sourceWidth : sizes) {
        for (int width : sizes) {
            // The height pairs sweep the other axis's scales over the same sizes.
            const int sourceHeight = sizes[size_t(compared) % std::size(sizes)];
            // The counter grows by 2 per pair, and there are 15 sizes, so the source height index
            // steps up by 2 and this one down by 1. The first pairs of heights are 1 to 4, 3 to 3
            // and 5 to 2.
            const int height = sizes[size_t(compared * 7 + 3) % std::size(sizes)];
            // A rectangle inside a wider atlas, so the stride differs from the width.
            const int atlasWidth = sourceWidth + 3;
            const std::vector<uint32_t> atlas = Art(atlasWidth, sourceHeight + 1, random);
            // Starts one row down and two columns in, leaving one column on the right. The source
            // points into the atlas, which must outlive it.
            const ResampleSource source{&atlas[size_t(atlasWidth) + 2], atlasWidth, sourceWidth,
                                        sourceHeight};
            for (bool blueFirst : {false, true}) {
                std::vector<uint32_t> got(size_t(width) * size_t(height));
                ResamplePremultiplied(source, width, height, blueFirst, got.data());
                const std::vector<uint32_t> want = Reference(source, width, height, blueFirst);
                ++compared;
                // The counter moves only on a mismatch, and only the first five are reported one
                // by one; the total is checked at the end.
                if (got != want && ++mismatched <= 5)
                    ADD_FAILURE() << sourceWidth << "x" << sourceHeight << " -> " << width << "x" << height
                                  << (blueFirst ? " blue first" : "");
            }
        }
    }
    EXPECT_EQ(mismatched, 0) << "of " << compared;
}

// The scales the window uses (a 720-wide frame at a display's size) on sizes like the game's art.
TEST(Resampler, MatchesTheFloatVersionAtWindowScales) {
    std::mt19937 random(16);
    struct Case {
        int sourceWidth, sourceHeight, width, height;
    };
    // The last case shrinks one axis while enlarging the other, so the two passes need different
    // supports in one call.
    const Case cases[] = {{642, 64, 852, 85}, {280, 280, 378, 378}, {440, 24, 594, 33},   {72, 72, 41, 42},
                          {100, 100, 95, 94}, {48, 48, 64, 64},     {300, 40, 1000, 133}, {97, 13, 13, 97}};
    for (const Case& c : cases) {
        const std::vector<uint32_t> pixels = Art(c.sourceWidth, c.sourceHeight, random);
        const ResampleSource source{pixels.data(), c.sourceWidth, c.sourceWidth, c.sourceHeight};
        std::vector<uint32_t> got(size_t(c.width) * size_t(c.height));
        ResamplePremultiplied(source, c.width, c.height, true, got.data());
        EXPECT_TRUE(got == Reference(source, c.width, c.height, true))
            << c.sourceWidth << "x" << c.sourceHeight << " -> " << c.width << "x" << c.height;
    }
}

}  // namespace
}  // namespace Tolm
