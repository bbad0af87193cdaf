#include "content/AppIcon.h"

#include <gtest/gtest.h>

#include "content/Art.h"

namespace Tolm {
namespace {

// The icon must read as the game at every size: the smallest ones average many samples per
// pixel, the largest few, and both must land the same tiles in the same places.
TEST(AppIcon, EverySizeShowsTheSameTilesOnTheBoardPanel) {
    struct Probe {
        float x, y;  // fraction of the size from the top left
        const char* what;
        bool (*looks)(Color);
    };
    const Probe probes[] = {
        {0.01f, 0.01f, "transparent corner", [](Color c) { return c.a == 0; }},
        {0.5f, 0.9f, "panel below the tiles", [](Color c) { return c.a > 0.99f && c.b > c.r; }},
        {0.25f, 0.5f, "yellow tile", [](Color c) { return c.r > 0.6f && c.g > 0.5f && c.b < 0.4f; }},
        {0.5f, 0.25f, "empty cell",
         [](Color c) {
             return std::abs(c.r - BOARD_CELL_COLOR.r) < 0.06f && std::abs(c.b - BOARD_CELL_COLOR.b) < 0.06f;
         }},
        {0.75f, 0.25f, "blue tile", [](Color c) { return c.b > 0.6f && c.r < 0.4f; }},
        {0.75f, 0.75f, "red tile", [](Color c) { return c.r > 0.6f && c.g < 0.4f && c.b < 0.4f; }},
    };
    for (int size : APP_ICON_SIZES) {
        const auto rgba = PaintAppIcon(size);
        ASSERT_EQ(rgba.size(), size_t(size) * size_t(size));
        for (const Probe& probe : probes) {
            const int x = int(probe.x * size), y = int(probe.y * size);
            const Color c = UnpackRgba(rgba[size_t(y) * size_t(size) + size_t(x)]);
            EXPECT_TRUE(probe.looks(c)) << size << " px: " << probe.what << " at " << x << "," << y << " is "
                                        << c.r << " " << c.g << " " << c.b << " " << c.a;
        }
    }
}

}  // namespace
}  // namespace Tolm
