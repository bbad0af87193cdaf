// Generated art: the game ships no image files, so sprites are drawn into pixel buffers, each the
// first time it is shown.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Render.h"

namespace Tolm {

class TextureStore;

// 0xAABBGGRR, the texture store's byte order R, G, B, A; straight (not premultiplied) alpha.
uint32_t PackRgba(Color color);
Color UnpackRgba(uint32_t pixel);
std::vector<uint32_t> PackPixels(const std::vector<Color>& pixels);
// A white rounded rectangle with one pixel of soft edge, as a canvas would paint it.
std::vector<uint32_t> PaintRoundedPanel(int width, int height, float radius);

// A pixel buffer painted with anti-aliased shapes, composited "over" what is already there.
class PixelCanvas {
public:
    PixelCanvas(int width, int height, Color clear = Color::Clear());
    int width() const { return m_Width; }
    int height() const { return m_Height; }
    // rect in pixels from the top left; radius 0 gives square corners.
    void FillRoundedRect(Rect rect, float radius, Color color);
    // One pixel composited over what is there.
    void Over(int x, int y, Color color) { Blend(x, y, color, 1); }
    Color At(int x, int y) const { return m_Pixels[size_t(y) * m_Width + x]; }
    std::vector<uint32_t> ToRgba() const;

private:
    void Blend(int x, int y, Color color, float coverage);

    int m_Width;
    int m_Height;
    std::vector<Color> m_Pixels;
};

// The board's background picture: a rounded panel with a grid of empty cells.
struct BoardArtLayout {
    int cells = 10;
    int cellPixels = 56;
    int gapPixels = 6;
    int marginPixels = 14;
    float cornerRadius = 22;
    float cellRadius = 8;
    int sizePixels() const { return 2 * marginPixels + cells * cellPixels + (cells - 1) * gapPixels; }
    // Column from the left, row from the bottom, as the board counts them; in texture pixels.
    Rect CellRect(int column, int row) const;
};

inline const Color BOARD_PANEL_COLOR = Color::Rgb(30, 36, 58);
inline const Color BOARD_CELL_COLOR = Color::Rgb(44, 52, 80);

// The texture of that name; `paint` paints it when its pixels are first asked for, so it keeps
// what it captures by value.
int FindOrCreateTexture(TextureStore& textures, const std::string& name, int width, int height,
                        std::function<void(PixelCanvas&)> paint);
int BoardBackgroundTexture(TextureStore& textures, const BoardArtLayout& layout = {});
std::vector<uint32_t> PaintBoardBackground(const BoardArtLayout& layout);
// A light tile with a bevel, drawn near white so a sprite tint gives it its colour.
int TileTexture(TextureStore& textures, int sizePixels = 64);
// A plain rounded rectangle for panels and buttons, white for tinting.
int RoundedPanelTexture(TextureStore& textures, int width, int height, float radius);

SpritePtr MakeSprite(const TextureStore& textures, int texture, float pixelsPerUnit);

}  // namespace Tolm
