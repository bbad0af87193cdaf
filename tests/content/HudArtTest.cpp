// HUD art: the block painter skips blocks far from every edge; it must paint what measuring each
// pixel on its own paints.
#include "content/HudArt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace Tolm {
namespace {

TEST(HudArt, BlocksPaintWhatMeasuringEveryPixelPaints) {
    using Painter = std::function<std::vector<uint32_t>(ShapeSampling)>;
    // The painter binds shape and size and leaves the sampling open, so both results of a case
    // differ in nothing else.
    struct Case {
        std::string name;
        Painter paint;
    };
    std::vector<Case> cases;
    const HudIcon icons[] = {HudIcon::Pause,  HudIcon::SoundOn, HudIcon::SoundOff, HudIcon::Play,
                             HudIcon::Replay, HudIcon::Crown,   HudIcon::Boards,   HudIcon::Close};
    for (HudIcon icon : icons)
        for (int size : {17, 47, 56, 120})
            cases.push_back({"icon " + std::to_string(int(icon)) + " at " + std::to_string(size),
                             [icon, size](ShapeSampling s) { return PaintHudIcon(icon, size, s); }});
    cases.push_back({"logo", [](ShapeSampling s) { return PaintLogo(280, s); }});
    cases.push_back({"hand", [](ShapeSampling s) { return PaintTutorialHand(120, s); }});
    cases.push_back({"ring", [](ShapeSampling s) { return PaintTutorialRing(84, s); }});
    for (const Case& c : cases) {
        const std::vector<uint32_t> blocks = c.paint(ShapeSampling::Blocks);
        EXPECT_EQ(blocks, c.paint(ShapeSampling::EveryPixel)) << c.name;
        // Two blank pictures would also be equal, so at least one pixel must be non-zero. An empty
        // result fails here as well, since 0 equals 0.
        EXPECT_NE(std::count(blocks.begin(), blocks.end(), 0u), std::ptrdiff_t(blocks.size())) << c.name;
    }
}

}  // namespace
}  // namespace Tolm
