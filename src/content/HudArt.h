// Generated icons of the heads-up display and its panels, white so an image tint colours them.
#pragma once
#include "engine/Render.h"

namespace Tolm {

class TextureStore;

enum class HudIcon { Pause, SoundOn, SoundOff, Play, Replay, Crown, Boards, Close };

// A square icon texture of that many pixels, painted the first time it is asked for.
int HudIconTexture(TextureStore& textures, HudIcon icon, int sizePixels);
// The loading screen's logo: four tiles of a piece in the game's colours.
int LogoTexture(TextureStore& textures, int sizePixels);

// A sprite of the whole texture at one pixel per canvas unit.
SpritePtr HudSprite(const TextureStore& textures, int texture);

}  // namespace Tolm
