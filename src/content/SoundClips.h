// The game's sound effects, synthesised when the game starts: short tones with envelopes,
// pitch glides and noise bursts, so no audio files ship and every run sounds the same.
#pragma once
#include "ui/SoundManager.h"

namespace Tolm {

inline constexpr int SOUND_SAMPLE_RATE = 44100;

SoundManager::Clips BuildSoundClips(int sampleRate = SOUND_SAMPLE_RATE);

}  // namespace Tolm
