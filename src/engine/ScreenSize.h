// The game's screen in logical pixels: always 720 wide, its height from the device's shape; the
// layouts are measured on the 9:16 screen, 1280 high.
#pragma once

namespace Tolm {

inline constexpr int SCREEN_WIDTH = 720;
inline constexpr int REFERENCE_SCREEN_HEIGHT = 1280;

}  // namespace Tolm
