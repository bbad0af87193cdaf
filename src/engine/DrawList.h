// What the engine hands a renderer each frame: quads and texts in logical pixels, in draw order.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/ScreenSize.h"

namespace Tolm {

// Pixel buffers the game generates at start; renderers upload them on first use.
struct TextureData {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgba;  // row-major from the top, 0xAABBGGRR as bytes R,G,B,A in memory
    int version = 0;             // bumped when the pixels change
};

enum class TextAlign {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

struct DrawItem {
    enum class Kind { Quad, Text };
    Kind kind = Kind::Quad;
    // Quad: the four corners in logical pixels (origin top left, y down):
    // top-left, top-right, bottom-right, bottom-left.
    Vector2 corners[4];
    int texture = -1;  // index into the texture store; -1 draws a plain colour
    Rect uv{0, 0, 1, 1};
    Color color;
    // Text: drawn inside the box of the corners with this alignment.
    std::string text;
    float fontSize = 0;  // pixel height
    TextAlign align = TextAlign::MiddleCenter;
    bool bold = false;

    bool operator==(const DrawItem&) const = default;
};

struct DrawList {
    int width = SCREEN_WIDTH;
    int height = REFERENCE_SCREEN_HEIGHT;
    Color clearColor{0, 0, 0, 1};
    std::vector<DrawItem> items;
};

}  // namespace Tolm
