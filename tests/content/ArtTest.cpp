// Generated art: the pixels the renderers upload, in the texture store's byte order.
#include "content/Art.h"

#include <gtest/gtest.h>

#include "engine/TextureStore.h"

namespace Tolm {
namespace {

TEST(Art, PixelsPackAsRedGreenBlueAlphaBytes) {
    const uint32_t pixel = PackRgba(Color::Rgb(0x11, 0x22, 0x33, 0x44));
    // Reading through a byte pointer checks the order in memory, which is what an upload sees,
    // whatever the byte order of the machine.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&pixel);
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(bytes[1], 0x22);
    EXPECT_EQ(bytes[2], 0x33);
    EXPECT_EQ(bytes[3], 0x44);
    EXPECT_EQ(PackRgba(UnpackRgba(pixel)), pixel);
}

TEST(Art, RoundedRectanglesAreSolidInsideClearOutsideAndSoftOnTheEdge) {
    PixelCanvas canvas(40, 20);
    canvas.FillRoundedRect({0, 0, 40, 20}, 8, Color::White());
    EXPECT_EQ(canvas.At(20, 10).a, 1.0f);
    EXPECT_EQ(canvas.At(0, 0).a, 0.0f) << "the corner is cut";
    EXPECT_EQ(canvas.At(39, 19).a, 0.0f);
    EXPECT_EQ(canvas.At(20, 0).a, 1.0f) << "straight edges reach the border";
    // The centre of pixel (1, 3) is (1.5, 3.5), which is sqrt(6.5² + 4.5²) = 7.9 from the corner's
    // centre at (8, 8). That is within half a pixel of the radius 8, so the pixel is partly
    // covered.
    const float edge = canvas.At(1, 3).a;
    EXPECT_GT(edge, 0.0f);
    EXPECT_LT(edge, 1.0f) << "anti-aliased along the curve";
}

// Panels are painted row by row without the canvas; they must come out as the canvas paints them.
TEST(Art, PanelsMatchTheCanvasPixelForPixel) {
    struct Case {
        int width, height;
        float radius;
    };
    // The sizes reach the odd cases: a radius of 40 is larger than half of 33x17, 0.3 is less than
    // a pixel, 3.5 is exactly half the width of 7, and 1x1 has no curve at all.
    for (const Case& c : {Case{40, 20, 8}, Case{600, 760, 24}, Case{33, 17, 40}, Case{12, 12, 0.3f},
                          Case{1, 1, 0}, Case{7, 90, 3.5f}}) {
        PixelCanvas canvas(c.width, c.height);
        canvas.FillRoundedRect({0, 0, float(c.width), float(c.height)}, c.radius, Color::White());
        EXPECT_EQ(PaintRoundedPanel(c.width, c.height, c.radius), canvas.ToRgba())
            << c.width << "x" << c.height << " radius " << c.radius;
    }
}

TEST(Art, HalfTransparentPaintBlendsOverWhatIsThere) {
    PixelCanvas canvas(4, 4, Color::Black());
    canvas.FillRoundedRect({0, 0, 4, 4}, 0, Color{1, 1, 1, 0.5f});
    const Color c = canvas.At(1, 1);
    // White at half alpha over black gives 0.5 * 1 + 0.5 * 0 = 0.5, while the alpha becomes 0.5 +
    // 0.5 * 1 = 1.
    EXPECT_NEAR(c.r, 0.5f, 1e-5f);
    EXPECT_NEAR(c.a, 1.0f, 1e-5f);
}

TEST(Art, BoardBackgroundShowsEveryCellLighterThanThePanel) {
    TextureStore textures;
    const BoardArtLayout layout;
    const int id = BoardBackgroundTexture(textures, layout);
    const TextureData& texture = textures.Get(id);
    ASSERT_EQ(texture.width, layout.sizePixels());
    // The casts drop the fraction, so a point reads the pixel that contains it.
    auto at = [&](float x, float y) {
        return UnpackRgba(texture.rgba[size_t(y) * texture.width + size_t(x)]);
    };
    for (int row = 0; row < layout.cells; ++row)
        for (int column = 0; column < layout.cells; ++column) {
            const Vector2 c = layout.CellRect(column, row).center();
            // Both sides are packed so that the stored 8-bit values are compared; a colour
            // unpacked from bytes need not equal the float constant.
            EXPECT_EQ(PackRgba(at(c.x, c.y)), PackRgba(BOARD_CELL_COLOR)) << column << "," << row;
        }
    const Rect first = layout.CellRect(0, 0);
    // Half a gap to the right of the first cell lies between two cells, where the panel must show
    // through.
    EXPECT_EQ(PackRgba(at(first.xMax() + layout.gapPixels / 2.0f, first.center().y)),
              PackRgba(BOARD_PANEL_COLOR));
    EXPECT_EQ(at(0, 0).a, 0.0f);
    // Picture y grows downwards, so the bottom row has the larger y.
    EXPECT_GT(first.y, layout.CellRect(0, 9).y) << "row 0 is at the bottom of the picture";
    EXPECT_EQ(BoardBackgroundTexture(textures, layout), id) << "made once, then found by name";
    EXPECT_EQ(textures.count(), 1);
}

// The board is painted one kind of row at a time and copied; it must match the board painted
// shape by shape on a whole canvas, also where cells lie under the panel's rounded corners.
TEST(Art, BoardRowsMatchTheBoardPaintedWhole) {
    BoardArtLayout small;
    small.cells = 4, small.cellPixels = 20, small.gapPixels = 3, small.marginPixels = 5;
    small.cornerRadius = 9.5f, small.cellRadius = 4;
    BoardArtLayout cornered;
    // With no gap, a margin of 2 and square cells, the corner cell starts at about (2, 2). That is
    // 38 * sqrt(2) = 53.7 from the centre of the panel's corner curve, beyond its radius of 40, so
    // the cell paints where the panel is clear.
    cornered.cells = 3, cornered.cellPixels = 30, cornered.gapPixels = 0, cornered.marginPixels = 2;
    cornered.cornerRadius = 40, cornered.cellRadius = 0;
    for (const BoardArtLayout& layout : {BoardArtLayout{}, small, cornered}) {
        const int size = layout.sizePixels();
        PixelCanvas canvas(size, size);
        // The panel goes first, since the cells are blended over it.
        canvas.FillRoundedRect({0, 0, float(size), float(size)}, layout.cornerRadius, BOARD_PANEL_COLOR);
        for (int row = 0; row < layout.cells; ++row)
            for (int column = 0; column < layout.cells; ++column)
                canvas.FillRoundedRect(layout.CellRect(column, row), layout.cellRadius, BOARD_CELL_COLOR);
        EXPECT_EQ(PaintBoardBackground(layout), canvas.ToRgba()) << layout.cells << " cells of " << size;
    }
}

// Art is painted when a renderer first asks for its pixels, once: making its sprite or asking for
// it again by name paints nothing.
TEST(Art, TexturesArePaintedWhenTheirPixelsAreFirstAskedFor) {
    TextureStore textures;
    int paints = 0;
    // Counts its own runs, so the checks below can tell registering a texture from painting it.
    const auto paint = [&paints](PixelCanvas& canvas) {
        ++paints;
        canvas.FillRoundedRect({0, 0, 4, 3}, 0, Color::White());
    };
    const int id = FindOrCreateTexture(textures, "square", 4, 3, paint);
    const SpritePtr sprite = MakeSprite(textures, id, 1);
    // The sprite takes its rectangle from the declared 4x3 size, which is known before there are
    // pixels.
    EXPECT_EQ(sprite->pixelRect, (Rect{0, 0, 4, 3}));
    EXPECT_EQ(FindOrCreateTexture(textures, "square", 4, 3, paint), id);
    EXPECT_EQ(paints, 0);
    EXPECT_FALSE(textures.IsPainted(id));

    const TextureData& data = textures.Get(id);
    EXPECT_EQ(paints, 1);
    EXPECT_TRUE(textures.IsPainted(id));
    // 4 * 3 = 12 pixels, and opaque white sets all four bytes to 0xFF.
    EXPECT_EQ(data.rgba, std::vector<uint32_t>(12, 0xFFFFFFFFu));
    textures.Get(id);
    EXPECT_EQ(paints, 1);

    const int panel = RoundedPanelTexture(textures, 40, 20, 8);
    EXPECT_FALSE(textures.IsPainted(panel));
    EXPECT_EQ(textures.Get(panel).rgba, PaintRoundedPanel(40, 20, 8));
    // 800 is 40 * 20, one value for each pixel of the declared size.
    textures.Replace(panel, std::vector<uint32_t>(800, 0));
    EXPECT_EQ(textures.Get(panel).version, 2) << "a replaced lazy texture is painted first, then replaced";
}

}  // namespace
}  // namespace Tolm
