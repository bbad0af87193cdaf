/*
 * Paints the game's shapes into pixel buffers and registers them as named textures. The texture
 * functions look a name up in the store first and, if it is new, hand CreateLazy a closure that
 * paints later, so the closure must own what it uses. PixelCanvas turns a signed distance into a
 * pixel's coverage, Blend composites straight-alpha colours by it, and PackPixels converts the
 * floats to the store's 32-bit pixels. PaintBoardBackground and PaintRoundedPanel save work by
 * copying rows that come out alike.
 */
#include "content/Art.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

#include "engine/TextureStore.h"

namespace Tolm {

namespace {

// Rounds half up as lround does; in double, where v × 255 + 0.5 is exact, without the libm call.
uint8_t ToByte(float v) {
    return uint8_t(double(Mathf::Clamp01(v)) * 255.0 + 0.5);
}

// Signed distance from a point to a rounded rectangle's edge: negative inside.
float RoundedRectDistance(float px, float py, Rect r, float radius) {
    // A radius over half the shorter side would turn the box of corner centres inside out, so it
    // is capped: a 440 × 24 bar gets at most 12.
    radius = std::min(radius, std::min(r.width, r.height) / 2);
    const float cx = r.x + r.width / 2;
    const float cy = r.y + r.height / 2;
    // qx and qy tell how far the point lies beyond the box of corner centres. For a 10 × 10 square
    // at the origin with radius 2, the point (9.5, 5) gives qx = 4.5 - 3 = 1.5 and qy = -3, so the
    // distance is 1.5 + 0 - 2 = -0.5, half a pixel inside.
    const float qx = std::fabs(px - cx) - (r.width / 2 - radius);
    const float qy = std::fabs(py - cy) - (r.height / 2 - radius);
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

}  // namespace

uint32_t PackRgba(Color c) {
    // Widened before the shift: a uint8_t would promote to int, and 255 << 24 does not fit in one.
    // Opaque (30, 36, 58) packs to 0xFF3A241E.
    return uint32_t(ToByte(c.r)) | uint32_t(ToByte(c.g)) << 8 | uint32_t(ToByte(c.b)) << 16 |
           uint32_t(ToByte(c.a)) << 24;
}

Color UnpackRgba(uint32_t p) {
    return Color::Rgb(uint8_t(p & 0xFF), uint8_t(p >> 8 & 0xFF), uint8_t(p >> 16 & 0xFF), uint8_t(p >> 24));
}

PixelCanvas::PixelCanvas(int width, int height, Color clear)
    : m_Width(width), m_Height(height), m_Pixels(size_t(width) * size_t(height), clear) {}

void PixelCanvas::FillRoundedRect(Rect rect, float radius, Color color) {
    // The extra pixel around the rectangle leaves room for the soft edge; the clip to the canvas
    // keeps the indices given to Blend in range.
    const int x0 = std::max(0, int(std::floor(rect.x)) - 1);
    const int y0 = std::max(0, int(std::floor(rect.y)) - 1);
    const int x1 = std::min(m_Width, int(std::ceil(rect.xMax())) + 1);
    const int y1 = std::min(m_Height, int(std::ceil(rect.yMax())) + 1);
    // One pixel of soft edge: coverage falls from 1 to 0 across the boundary. The shape is convex,
    // so each row is covered fully between its two edges: only the edges need the distance.
    const auto coverageAt = [&](int x, int y) {
        // Measured at the pixel's centre: half a pixel inside gives 1, on the edge 0.5, half a
        // pixel outside 0.
        return Mathf::Clamp01(0.5f - RoundedRectDistance(x + 0.5f, y + 0.5f, rect, radius));
    };
    for (int y = y0; y < y1; ++y) {
        int left = x0;
        for (; left < x1; ++left) {
            const float coverage = coverageAt(left, y);
            if (coverage >= 1) break;
            if (coverage > 0) Blend(left, y, color, coverage);
        }
        // If no pixel of the row is fully covered, the scan from the left has already reached x1
        // and this one does nothing, so no pixel is blended twice.
        int right = x1;
        while (right > left) {
            const float coverage = coverageAt(right - 1, y);
            if (coverage >= 1) break;
            if (coverage > 0) Blend(right - 1, y, color, coverage);
            --right;
        }
        Color* row = &m_Pixels[size_t(y) * size_t(m_Width)];
        // At alpha 1 and full coverage Blend would yield the source colour itself, so a plain fill
        // gives the same result.
        if (color.a >= 1) {
            std::fill(row + left, row + right, color);
        } else {
            for (int x = left; x < right; ++x) Blend(x, y, color, 1);
        }
    }
}

// Source-over for straight alpha; x and y must lie inside the canvas. White at coverage 0.5 over
// opaque black gives sa = 0.5, outA = 1 and 0.5 grey; over a clear pixel it stays pure white with
// alpha 0.5.
void PixelCanvas::Blend(int x, int y, Color src, float coverage) {
    Color& dst = m_Pixels[size_t(y) * m_Width + x];
    const float sa = src.a * coverage;
    const float outA = sa + dst.a * (1 - sa);
    // Nothing visible on either side: leave before the division by outA.
    if (outA <= 0) {
        dst = Color::Clear();
        return;
    }
    // Reads dst by reference, which works because the new colour is complete before it is
    // assigned.
    auto mix = [&](float s, float d) { return (s * sa + d * dst.a * (1 - sa)) / outA; };
    dst = {mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b), outA};
}

std::vector<uint32_t> PixelCanvas::ToRgba() const {
    return PackPixels(m_Pixels);
}

std::vector<uint32_t> PackPixels(const std::vector<Color>& pixels) {
    std::vector<uint32_t> out(pixels.size());
    // Painted art is mostly long runs of one colour: pack each run once.
    Color last = Color::Clear();
    // Seeded with the clear colour's own packing, so a first pixel that is clear needs no special
    // case.
    uint32_t packed = PackRgba(last);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const Color& c = pixels[i];
        // Bitwise: cheaper than four float compares, and a needless repack changes nothing.
        if (std::memcmp(&c, &last, sizeof c) != 0) {
            last = c;
            packed = PackRgba(c);
        }
        out[i] = packed;
    }
    return out;
}

Rect BoardArtLayout::CellRect(int column, int row) const {
    const int pitch = cellPixels + gapPixels;
    // Rows count upwards but pixels count downwards, hence the flip. With the default layout the
    // pitch is 62: row 0 starts at 14 + 9 * 62 = 572 and row 9 at 14.
    const int top = marginPixels + (cells - 1 - row) * pitch;
    return {float(marginPixels + column * pitch), float(top), float(cellPixels), float(cellPixels)};
}

// The name is the whole key: on a hit the size and paint are ignored, so the name must carry
// whatever changes the picture.
int FindOrCreateTexture(TextureStore& textures, const std::string& name, int width, int height,
                        std::function<void(PixelCanvas&)> paint) {
    if (const int found = textures.Find(name); found >= 0) return found;
    return textures.CreateLazy(name, width, height, [width, height, paint = std::move(paint)] {
        PixelCanvas canvas(width, height);
        paint(canvas);
        return canvas.ToRgba();
    });
}

int BoardBackgroundTexture(TextureStore& textures, const BoardArtLayout& layout) {
    const int size = layout.sizePixels();
    // The default layout gives board_background_10_642, from 2 * 14 + 10 * 56 + 9 * 6 pixels.
    const std::string name = "board_background_" + std::to_string(layout.cells) + "_" + std::to_string(size);
    if (const int found = textures.Find(name); found >= 0) return found;
    // Captured by value: painting happens later, when a default argument behind the reference is
    // already gone.
    return textures.CreateLazy(name, size, size, [layout] { return PaintBoardBackground(layout); });
}

std::vector<uint32_t> PaintBoardBackground(const BoardArtLayout& layout) {
    // The panel's rows between its corners are alike, as are a cell row's rows at the same height in
    // their cells: each kind of row is painted once, on a canvas one row high with the shapes moved
    // up to it (whole pixels, so every distance is the same), and copied to the rows of its kind.
    const int size = layout.sizePixels();
    const int pitch = layout.cellPixels + layout.gapPixels;
    // The rows the corner arcs can touch, plus one for the soft edge: 23 for a radius of 22. Rows
    // further in share panel kind -1.
    const int corner = int(std::ceil(layout.cornerRadius)) + 1;
    const auto kindOf = [&](int y) {
        const int fromEdge = std::min(y, size - 1 - y);
        const int panel = fromEdge > corner ? -1 : fromEdge;
        const int inCells = y - layout.marginPixels;
        int cell = -1;
        // Gap and margin rows keep -1. By default rows 76 and 138 both give offset 0 in their
        // cells, so 138 copies 76; row 70 has offset 56 and falls in the gap.
        if (inCells >= 0 && y < size - layout.marginPixels && inCells % pitch < layout.cellPixels)
            cell = inCells % pitch;
        return std::pair{panel, cell};
    };
    std::vector<uint32_t> out(size_t(size) * size_t(size));
    std::map<std::pair<int, int>, int> painted;
    for (int y = 0; y < size; ++y) {
        uint32_t* row = &out[size_t(y) * size_t(size)];
        // For a new kind this records y as its source row; otherwise kind->second is an earlier
        // row, already filled in.
        const auto [kind, fresh] = painted.try_emplace(kindOf(y), y);
        if (!fresh) {
            std::copy_n(&out[size_t(kind->second) * size_t(size)], size, row);
            continue;
        }
        const float up = float(y);
        PixelCanvas canvas(size, 1);
        canvas.FillRoundedRect({0, -up, float(size), float(size)}, layout.cornerRadius, BOARD_PANEL_COLOR);
        // Cells that miss this row cost little: FillRoundedRect clips them to an empty range of
        // rows.
        for (int cellRow = 0; cellRow < layout.cells; ++cellRow)
            for (int column = 0; column < layout.cells; ++column) {
                Rect cell = layout.CellRect(column, cellRow);
                cell.y -= up;
                canvas.FillRoundedRect(cell, layout.cellRadius, BOARD_CELL_COLOR);
            }
        const std::vector<uint32_t> pixels = canvas.ToRgba();
        std::copy(pixels.begin(), pixels.end(), row);
    }
    return out;
}

int TileTexture(TextureStore& textures, int size) {
    return FindOrCreateTexture(
        textures, "tile_" + std::to_string(size), size, size, [size](PixelCanvas& canvas) {
            const float s = float(size);
            const float radius = s * 0.16f;
            const float rim = s * 0.09f;
            canvas.FillRoundedRect({0, 0, s, s}, radius, Color{0.62f, 0.62f, 0.62f, 1});
            // Stopping one rim short of the bottom leaves a strip of the darker layer showing as
            // the lower edge; the inset face then leaves a white border around itself.
            canvas.FillRoundedRect({0, 0, s, s - rim}, radius, Color{1, 1, 1, 1});
            canvas.FillRoundedRect({rim, rim, s - 2 * rim, s - 2.5f * rim}, radius * 0.6f,
                                   Color{0.86f, 0.86f, 0.86f, 1});
        });
}

int RoundedPanelTexture(TextureStore& textures, int width, int height, float radius) {
    // Radii that round to the same whole number share a texture, such as panel_440x24_12.
    const std::string name = "panel_" + std::to_string(width) + "x" + std::to_string(height) + "_" +
                             std::to_string(int(std::lround(radius)));
    if (const int found = textures.Find(name); found >= 0) return found;
    return textures.CreateLazy(name, width, height,
                               [width, height, radius] { return PaintRoundedPanel(width, height, radius); });
}

std::vector<uint32_t> PaintRoundedPanel(int width, int height, float radius) {
    // White over nothing keeps white, and the coverage becomes the alpha. Between the corners every
    // row is the same, and each row is opaque between its edges: only the edges need a distance.
    const Rect rect{0, 0, float(width), float(height)};
    const float clamped = std::min(radius, std::min(rect.width, rect.height) / 2);
    std::vector<uint32_t> out(size_t(std::max(width, 0)) * size_t(std::max(height, 0)), 0);
    const auto pixel = [](float coverage) { return uint32_t(ToByte(coverage)) << 24 | 0x00FFFFFFu; };
    int bandRow = -1;
    for (int y = 0; y < height; ++y) {
        uint32_t* row = &out[size_t(y) * size_t(width)];
        const float qy = std::fabs(y + 0.5f - rect.height / 2) - (rect.height / 2 - clamped);
        // Rows with qy at or below 0 can differ only where qx is negative too. The distance there
        // is at most -clamped, so a radius of 0.5 or more makes that stretch fully covered in each
        // of them. A height of 100 with radius 20 makes rows 20 to 79 one band.
        const bool band = qy <= 0 && clamped >= 0.5f;
        if (band && bandRow >= 0) {
            std::copy_n(&out[size_t(bandRow) * size_t(width)], width, row);
            continue;
        }
        if (band) bandRow = y;
        int left = 0, right = width;
        for (; left < right; ++left) {
            const float coverage =
                Mathf::Clamp01(0.5f - RoundedRectDistance(left + 0.5f, y + 0.5f, rect, radius));
            if (coverage >= 1) break;
            if (coverage > 0) row[left] = pixel(coverage);
        }
        for (; right > left; --right) {
            const float coverage =
                Mathf::Clamp01(0.5f - RoundedRectDistance(right - 0.5f, y + 0.5f, rect, radius));
            if (coverage >= 1) break;
            if (coverage > 0) row[right - 1] = pixel(coverage);
        }
        std::fill(row + left, row + right, 0xFFFFFFFFu);
    }
    return out;
}

SpritePtr MakeSprite(const TextureStore& textures, int texture, float pixelsPerUnit) {
    auto sprite = std::make_shared<Sprite>();
    sprite->texture = texture;
    sprite->pixelRect = {0, 0, float(textures.WidthOf(texture)), float(textures.HeightOf(texture))};
    sprite->pixelsPerUnit = pixelsPerUnit;
    return sprite;
}

}  // namespace Tolm
