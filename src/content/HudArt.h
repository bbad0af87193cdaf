// Generated icons of the heads-up display and its panels, white so an image tint colours them.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/Render.h"

namespace Tolm {

class TextureStore;

enum class HudIcon { Pause, SoundOn, SoundOff, Play, Replay, Crown, Boards, Close };

// A square icon texture of that many pixels, painted the first time it is asked for.
int HudIconTexture(TextureStore& textures, HudIcon icon, int sizePixels);
// The loading screen's logo: four tiles of a piece in the game's colours.
int LogoTexture(TextureStore& textures, int sizePixels);

// The tutorial's pointing hand (white with a dark rim, finger up, its tip at the top left,
// about 36 % across) and the ring that shows where the fingertip presses.
int TutorialHandTexture(TextureStore& textures, int sizePixels);
int TutorialRingTexture(TextureStore& textures, int sizePixels);
// Where the hand's fingertip is, as a pivot (from the bottom left).
inline constexpr Vector2 TUTORIAL_HAND_TIP{0.36f, 0.97f};

// How shapes are measured: block by block, skipping blocks far from every edge (what the textures
// use), or each pixel on its own (the slow reference the blocks must match).
enum class ShapeSampling { Blocks, EveryPixel };
std::vector<uint32_t> PaintHudIcon(HudIcon icon, int sizePixels,
                                   ShapeSampling sampling = ShapeSampling::Blocks);
std::vector<uint32_t> PaintLogo(int sizePixels, ShapeSampling sampling = ShapeSampling::Blocks);
std::vector<uint32_t> PaintTutorialHand(int sizePixels, ShapeSampling sampling = ShapeSampling::Blocks);
std::vector<uint32_t> PaintTutorialRing(int sizePixels, ShapeSampling sampling = ShapeSampling::Blocks);

// A sprite of the whole texture at one pixel per canvas unit.
SpritePtr HudSprite(const TextureStore& textures, int texture);

}  // namespace Tolm
