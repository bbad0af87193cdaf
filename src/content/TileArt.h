// The colour tiles of the three cell art sets, painted at start into one atlas texture per set:
// VER_1 glossy bevelled tiles, VER_2 flat rounded tiles with a soft highlight, VER_3 cut gems.
#pragma once
#include "core/GridTypes.h"
#include "engine/Math.h"
#include "engine/Render.h"
#include "core/GameTypes.h"
#include "supply/BlockSetting.h"

namespace Tolm {

class TextureStore;

// One board cell (1 world unit) in texture pixels: crisp when a 720-pixel-wide screen shows a
// cell at 50-70 pixels.
inline constexpr int TILE_ART_PIXELS = 72;
// Transparent border around each tile, so neighbouring tiles read as separate pieces.
inline constexpr int TILE_ART_MARGIN = 3;
inline constexpr int PLAYABLE_COLOUR_COUNT = 8;

struct TileArtSet {
    GridElementTypeSetting setting;  // Gray, then Blue ... Orange: N = 8
    SpritePtr suggestionMark;        // drawn white on an empty cell, faded by the cell
    int texture = -1;
};

// A colour's hue before the set's shading; Gray for the game-over overlay.
Color TileBaseColor(GridElementType type);

// The unfiltered colour of that set's tile at (u, v) in tile pixels from the top left (0 to
// TILE_ART_PIXELS), for painting the same art at other sizes.
Color TileArtColor(GridElementSettingVer version, GridElementType type, float u, float v);

// The set's atlas is painted the first time it is asked for and reused afterwards.
TileArtSet BuildTileArt(TextureStore& textures, GridElementSettingVer version);

}  // namespace Tolm
