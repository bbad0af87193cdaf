// Scales a rectangle of straight-alpha pixels to premultiplied ones of another size: a tent one
// texel wide when enlarging (bilinear) and as wide as the step when shrinking, clamped to the
// rectangle so that a sprite never takes colour from its neighbours on an atlas.
#pragma once
#include <cstdint>

namespace Tolm {

struct ResampleSource {
    const uint32_t* pixels = nullptr;  // the rectangle's top-left pixel, bytes R, G, B, A
    int stride = 0;                    // pixels from one row to the next
    int width = 0, height = 0;
};

// Writes width × height premultiplied pixels to out, rows from the top (bytes B, G, R, A when
// blueFirst). Each pixel is the float sum of its taps rounded half up, four channels side by side.
void ResamplePremultiplied(const ResampleSource& source, int width, int height, bool blueFirst,
                           uint32_t* out);

}  // namespace Tolm
