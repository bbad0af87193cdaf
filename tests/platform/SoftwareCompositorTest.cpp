// Upright quads composited straight into memory: blending, scaling and the prepared-copy cache.
#include "platform/sdl/SoftwareCompositor.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/DrawList.h"

namespace Tolm {
namespace {

struct Canvas {
    Canvas(int width, int height, uint32_t fill) : pixels(size_t(width) * size_t(height), fill) {
        target = {reinterpret_cast<uint8_t*>(pixels.data()), width, height, width * 4};
    }
    Rgba8 At(int x, int y) const {
        const uint32_t p = pixels[size_t(y) * size_t(target.width) + size_t(x)];
        return {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16), uint8_t(p >> 24)};
    }
    std::vector<uint32_t> pixels;
    PixelTarget target;
};

constexpr uint32_t RED = 0xFF0000FF, WHITE = 0xFFFFFFFF, CLEAR = 0x00000000;

void ExpectNear(Rgba8 got, Rgba8 want, int tolerance, const char* what) {
    EXPECT_NEAR(got.r, want.r, tolerance) << what;
    EXPECT_NEAR(got.g, want.g, tolerance) << what;
    EXPECT_NEAR(got.b, want.b, tolerance) << what;
    EXPECT_NEAR(got.a, want.a, tolerance) << what;
}

TEST(SoftwareCompositor, HalfTransparentTexelsAndTintsBlendAsStraightAlpha) {
    TextureData texture{1, 1, {0x80FFFFFF}, 1};  // white at alpha 128
    Canvas canvas(4, 4, RED);
    SoftwareCompositor compositor;
    ASSERT_TRUE(compositor.Blit(canvas.target, 0, texture, {0, 0, 1, 1}, {0, 0, 2, 2}, {0, 0, 255, 255}));
    ExpectNear(canvas.At(1, 1), {127, 0, 128, 255}, 1, "blue-tinted half white over red");
    compositor.Fill(canvas.target, {2, 2, 2, 2}, {0, 255, 0, 64});
    ExpectNear(canvas.At(3, 3), {191, 64, 0, 255}, 1, "a quarter of green over red");
    ExpectNear(canvas.At(3, 0), {255, 0, 0, 255}, 0, "outside both");
}

TEST(SoftwareCompositor, ShrinkingAveragesWithoutDarkFringesFromClearTexels) {
    // Red beside clear black: half as opaque, still pure red.
    TextureData texture{2, 2, {RED, CLEAR, CLEAR, RED}, 1};
    Canvas canvas(1, 1, CLEAR);
    SoftwareCompositor compositor;
    compositor.Blit(canvas.target, 0, texture, {0, 0, 2, 2}, {0, 0, 1, 1}, {255, 255, 255, 255});
    ExpectNear(canvas.At(0, 0), {128, 0, 0, 128}, 1, "premultiplied red at half alpha");
}

TEST(SoftwareCompositor, EnlargingKeepsToTheSourceRectangle) {
    // An atlas of two texels: the right one must never bleed into a copy of the left one.
    TextureData texture{2, 1, {WHITE, RED}, 1};
    Canvas canvas(40, 1, CLEAR);
    SoftwareCompositor compositor;
    compositor.Blit(canvas.target, 0, texture, {0, 0, 1, 1}, {0, 0, 40, 1}, {255, 255, 255, 255});
    for (int x : {0, 20, 39}) ExpectNear(canvas.At(x, 0), {255, 255, 255, 255}, 0, "left texel only");
}

TEST(SoftwareCompositor, QuadsPartlyOffTheTargetAreClipped) {
    TextureData texture{2, 2, {WHITE, WHITE, WHITE, WHITE}, 1};
    Canvas canvas(8, 8, RED);
    SoftwareCompositor compositor;
    compositor.Blit(canvas.target, 0, texture, {0, 0, 2, 2}, {-5, 6, 7, 9}, {255, 255, 255, 255});
    compositor.Fill(canvas.target, {6, -3, 10, 4}, {0, 0, 255, 255});
    ExpectNear(canvas.At(1, 7), {255, 255, 255, 255}, 0, "inside the clipped copy");
    ExpectNear(canvas.At(2, 7), {255, 0, 0, 255}, 0, "right of it");
    ExpectNear(canvas.At(7, 0), {0, 0, 255, 255}, 0, "inside the clipped fill");
    ExpectNear(canvas.At(7, 1), {255, 0, 0, 255}, 0, "below it");
    EXPECT_FALSE(compositor.Blit(canvas.target, 0, texture, {1, 0, 2, 2}, {0, 0, 2, 2}, {}))
        << "a source rectangle outside the texture is refused";
}

// A fade tints while blending and keeps one untinted copy; a tint that holds still gets a copy of
// its own, which draws the same pixels as blending with the tint did.
TEST(SoftwareCompositor, FadesBlendTheirTintAndStillTintsDrawTheSame) {
    TextureData texture{2, 1, {0xFF2080C0, 0x80FFFFFF}, 1};
    SoftwareCompositor compositor;
    Canvas canvas(4, 2, RED);
    for (int frame = 0; frame < 100; ++frame) {
        compositor.BeginFrame();
        compositor.Blit(canvas.target, 0, texture, {0, 0, 2, 1}, {0, 0, 4, 2},
                        {255, 255, 255, uint8_t(frame * 2)});
        compositor.EndFrame();
    }
    EXPECT_EQ(compositor.cachedCount(), 1u) << "a fade adds no copies";
    // Also a wide picture whose rows are mostly one colour (a panel's inside, blended as a plain
    // colour), over a background that changes from pixel to pixel.
    const TextureData panel{3, 1, {0x80FFFFFF, 0xE04090F0, 0xFF102030}, 2};
    const struct {
        const TextureData& texture;
        int index, width;
    } pictures[] = {{texture, 0, 4}, {panel, 1, 61}};
    for (const auto& picture : pictures) {
        for (const Rgba8 tint : {Rgba8{255, 255, 255, 100}, Rgba8{40, 200, 90, 255}, Rgba8{10, 20, 250, 7}}) {
            std::vector<std::vector<uint32_t>> frames;
            for (int frame = 0; frame < 3; ++frame) {
                Canvas drawn(picture.width, 2, RED);
                for (size_t i = 0; i < drawn.pixels.size(); ++i)
                    drawn.pixels[i] = 0xFF000000u | uint32_t(i * 2654435761u);
                compositor.BeginFrame();
                compositor.Blit(drawn.target, picture.index, picture.texture,
                                {0, 0, picture.texture.width, 1}, {0, 0, picture.width, 2}, tint);
                compositor.EndFrame();
                frames.push_back(drawn.pixels);
            }
            EXPECT_EQ(frames[0], frames[2]) << "width " << picture.width << " tint " << int(tint.r) << ","
                                            << int(tint.g) << "," << int(tint.b) << "," << int(tint.a);
        }
    }
    EXPECT_EQ(compositor.cachedCount(), 8u) << "per picture, the untinted copy and one per still tint";
}

// A picture held at one tint keeps a single copy: a small one its tinted copy (the untinted one
// ages out), a large one its untinted copy, blended with the tint as drawn.
TEST(SoftwareCompositor, AStillTintKeepsOneCopy) {
    for (const int size : {16, 300}) {
        TextureData texture{4, 4, std::vector<uint32_t>(16, 0xC02080F0), 1};
        SoftwareCompositor compositor;
        std::vector<uint32_t> first;
        for (int frame = 0; frame <= SoftwareCompositor::KEEP_FRAMES + 2; ++frame) {
            Canvas canvas(size, size, RED);
            compositor.BeginFrame();
            compositor.Blit(canvas.target, 0, texture, {0, 0, 4, 4}, {0, 0, size, size},
                            {200, 255, 100, 180});
            compositor.EndFrame();
            if (frame == 0) first = canvas.pixels;
            EXPECT_EQ(canvas.pixels, first) << size << " px, frame " << frame;
        }
        EXPECT_EQ(compositor.cachedCount(), 1u) << size << " px";
        EXPECT_EQ(compositor.cachedBytes(), size_t(size) * size_t(size) * 4u) << size << " px";
    }
}

TEST(SoftwareCompositor, CopiesOfAnAnimatedSizeDoNotPileUp) {
    TextureData texture{8, 8, std::vector<uint32_t>(64, WHITE), 1};
    Canvas canvas(64, 64, CLEAR);
    SoftwareCompositor compositor;
    for (int frame = 0; frame < 500; ++frame) {
        compositor.BeginFrame();
        compositor.Blit(canvas.target, 0, texture, {0, 0, 8, 8}, {0, 0, 1 + frame % 60, 1 + frame / 60}, {});
        compositor.Blit(canvas.target, 0, texture, {0, 0, 8, 8}, {0, 0, 16, 16}, {});  // a steady one
        compositor.EndFrame();
    }
    EXPECT_LE(compositor.cachedCount(), size_t(SoftwareCompositor::KEEP_FRAMES + 2));
    texture.version = 2;  // new pixels: prepared again, the old copies age out
    for (int frame = 0; frame <= SoftwareCompositor::KEEP_FRAMES + 1; ++frame) {
        compositor.BeginFrame();
        compositor.Blit(canvas.target, 0, texture, {0, 0, 8, 8}, {0, 0, 16, 16}, {});
        compositor.EndFrame();
    }
    EXPECT_EQ(compositor.cachedCount(), 1u);
    EXPECT_EQ(compositor.cachedBytes(), 16u * 16u * 4u);
}

// A copy prepared ahead is the one a later draw uses (no second copy, the same pixels, blue first
// too), and it outlives frames without that draw until it is released; then it ages out.
TEST(SoftwareCompositor, ACopyPreparedAheadIsKeptUntilReleased) {
    TextureData texture{3, 2, {0xC02080F0, RED, WHITE, 0x40FF8000, CLEAR, 0xFF00FF00}, 1};
    for (const bool blueFirst : {false, true}) {
        Canvas plain(17, 11, RED), ahead(17, 11, RED);
        plain.target.blueFirst = ahead.target.blueFirst = blueFirst;
        SoftwareCompositor reference, compositor;
        reference.Blit(plain.target, 0, texture, {0, 0, 3, 2}, {1, 2, 13, 7}, {255, 255, 255, 200});
        ASSERT_TRUE(compositor.PrepareAhead(ahead.target, 0, texture, {0, 0, 3, 2}, 13, 7));
        EXPECT_FALSE(compositor.PrepareAhead(ahead.target, 0, texture, {2, 0, 3, 2}, 13, 7)) << "outside";
        for (int frame = 0; frame <= SoftwareCompositor::KEEP_FRAMES + 2; ++frame) {
            compositor.BeginFrame();
            compositor.EndFrame();
        }
        ASSERT_EQ(compositor.cachedCount(), 1u) << "kept while undrawn";
        compositor.BeginFrame();
        compositor.Blit(ahead.target, 0, texture, {0, 0, 3, 2}, {1, 2, 13, 7}, {255, 255, 255, 200});
        compositor.EndFrame();
        EXPECT_EQ(ahead.pixels, plain.pixels) << "blue first " << blueFirst;
        EXPECT_EQ(compositor.cachedCount(), 1u) << "drawn from the copy made ahead";
        compositor.ReleaseAhead();
        for (int frame = 0; frame <= SoftwareCompositor::KEEP_FRAMES + 1; ++frame) {
            compositor.BeginFrame();
            compositor.EndFrame();
        }
        EXPECT_EQ(compositor.cachedCount(), 0u) << "aged out once released";
    }
}

}  // namespace
}  // namespace Tolm
