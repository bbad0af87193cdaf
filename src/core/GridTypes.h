// Value types shared by the board, the pieces and the supply: coordinates, colours, angles.
#pragma once
#include <cstdint>
#include <memory>

namespace Tolm {

struct Sprite;

constexpr int GRID_SIZE = 10;
constexpr int GRID_IN_ROW_SIZE = 100;
constexpr float BLOCK_SIZE = 1.0f;
// The tray's slots: 0 at the left, 1 in the middle, 2 at the right.
constexpr int TRAY_SLOT_COUNT = 3;

// x is the column (0 at the left), y the row (0 at the bottom); also a square's offset.
struct GridCoordinate {
    int32_t x = 0;
    int32_t y = 0;
    constexpr bool Compare(const GridCoordinate& o) const { return x == o.x && y == o.y; }
    constexpr bool operator==(const GridCoordinate&) const = default;
};

enum class GridElementType : int32_t {
    Gray = 0,
    Blue = 1,
    Yellow = 2,
    Red = 3,
    Pink = 4,
    Green = 5,
    Cyan = 6,
    Purple = 7,
    Orange = 8
};

// The colour record a filled cell and a piece carry.
struct GridElementTypeData {
    GridElementType type = GridElementType::Gray;
    std::shared_ptr<const Sprite> icon;
};

enum class BlockAngle : int32_t { ANGLE_0 = 0, ANGLE_90 = 90, ANGLE_180 = 180, ANGLE_270 = 270 };

enum class GridElementState : int32_t { NORMAL = 0, EMPTY_HIGHLIGHT = 1, FILLED_HIGHLIGHT = 2, FILLED = 3 };

enum class BrokenElementState : int32_t { NONE = 0, MAIN_BROKEN_ELEMENT = 1, RELATIVE_BROKEN_ELEMENT = 2 };

}  // namespace Tolm
