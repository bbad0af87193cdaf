// The application icon for menus and launchers: a corner of the board with pieces of the game's
// own tiles on it, painted at any size so each icon size is drawn rather than scaled.
#pragma once
#include <cstdint>
#include <vector>

namespace Tolm {

// The icon sizes desktops look for in the icon theme.
inline constexpr int APP_ICON_SIZES[] = {16, 24, 32, 48, 64, 128, 256, 512};

// sizePixels × sizePixels pixels, row-major from the top, bytes R, G, B, A (straight alpha).
std::vector<uint32_t> PaintAppIcon(int sizePixels);

}  // namespace Tolm
