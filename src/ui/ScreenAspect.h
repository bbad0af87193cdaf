// The screen shapes the layouts tell apart, by the camera's aspect ratio (width / height), and
// where the board and the tray sit on each.
#pragma once

namespace Tolm {

// 9:16, the screen everything is drawn for.
inline constexpr float REFERENCE_ASPECT = 0.5625f;
// From here up a screen is laid out as 9:16; a narrower (taller) one moves the board, the tray
// and the header and shows less width.
inline constexpr float WIDE_SCREEN_ASPECT = 0.55f;

// Local heights of the board's and the tray's scene objects.
struct BoardLayout {
    float boardY = 0;
    float trayY = 0;
};

constexpr BoardLayout BoardLayoutFor(float aspect, bool bannerOnTop) {
    const bool wide = aspect >= WIDE_SCREEN_ASPECT;
    return {bannerOnTop ? (wide ? -0.9f : -1.2f) : (wide ? 1.48f : 1.15f), wide ? -7.2f : -7.3f};
}

}  // namespace Tolm
