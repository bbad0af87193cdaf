#include "content/AppIcon.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <optional>

#include "content/Art.h"
#include "content/TileArt.h"

namespace Tolm {

namespace {

using Type = GridElementType;
constexpr int ICON_CELLS = 3;
// Three pieces on a 3 × 3 corner of the board, top row first; one cell left empty.
constexpr std::optional<Type> ICON_BOARD[ICON_CELLS][ICON_CELLS] = {
    {Type::Yellow, std::nullopt, Type::Blue},
    {Type::Yellow, Type::Blue, Type::Blue},
    {Type::Yellow, Type::Red, Type::Red},
};
constexpr auto ICON_TILE_SET = GridElementSettingVer::VER_1;

// Averages enough samples of the tile art per pixel that a 5-pixel tile is a fair likeness of
// the 72-pixel one, not a few aliased points of it.
void PaintTile(PixelCanvas& canvas, Rect cell, Type type) {
    const float tile = float(TILE_ART_PIXELS);
    const int samples = std::clamp(int(std::ceil(2 * tile / cell.width)), 3, 24);
    const int x0 = std::max(0, int(std::floor(cell.x))), y0 = std::max(0, int(std::floor(cell.y)));
    const int x1 = std::min(canvas.width(), int(std::ceil(cell.xMax())));
    const int y1 = std::min(canvas.height(), int(std::ceil(cell.yMax())));
    const float toTile = tile / cell.width;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // Premultiplied, so samples outside the tile's rounded edge do not darken it.
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    const float u = (x + (sx + 0.5f) / samples - cell.x) * toTile;
                    const float v = (y + (sy + 0.5f) / samples - cell.y) * toTile;
                    if (u < 0 || v < 0 || u >= tile || v >= tile) continue;
                    const Color c = TileArtColor(ICON_TILE_SET, type, u, v);
                    r += c.r * c.a, g += c.g * c.a, b += c.b * c.a, a += c.a;
                }
            if (a <= 0) continue;
            const float n = float(samples * samples);
            canvas.Over(x, y, {r / a, g / a, b / a, a / n});
        }
}

}  // namespace

std::vector<uint32_t> PaintAppIcon(int sizePixels) {
    assert(sizePixels > 0 && "icon size");
    const float size = float(sizePixels);
    // Icon themes expect a little room around the shape.
    const float margin = size / 16;
    const Rect panel{margin, margin, size - 2 * margin, size - 2 * margin};
    PixelCanvas canvas(sizePixels, sizePixels);
    canvas.FillRoundedRect(panel, size * 0.16f, BOARD_PANEL_COLOR);

    const float padding = panel.width * 0.06f;
    const float cell = (panel.width - 2 * padding) / ICON_CELLS;
    const float inset = cell * float(TILE_ART_MARGIN) / float(TILE_ART_PIXELS);
    for (int row = 0; row < ICON_CELLS; ++row)
        for (int column = 0; column < ICON_CELLS; ++column) {
            const Rect area{panel.x + padding + column * cell, panel.y + padding + row * cell, cell, cell};
            if (const auto type = ICON_BOARD[row][column])
                PaintTile(canvas, area, *type);
            else
                canvas.FillRoundedRect(
                    {area.x + inset, area.y + inset, area.width - 2 * inset, area.height - 2 * inset},
                    cell * 0.14f, BOARD_CELL_COLOR);
        }
    return canvas.ToRgba();
}

}  // namespace Tolm
