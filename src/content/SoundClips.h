// The game's sound effects, synthesised when the game starts: short tones with envelopes,
// pitch glides and noise bursts, so no audio files ship and every run sounds the same.
#pragma once
#include "ui/SoundManager.h"

namespace Tolm {

// Plenty for short effects whose brightest parts stay below 11 kHz, at half the start-up cost.
inline constexpr int SOUND_SAMPLE_RATE = 22050;

SoundManager::Clips BuildSoundClips(int sampleRate = SOUND_SAMPLE_RATE);
// Built on first use and shared by every later start in the process: the clips never change.
const SoundManager::Clips& GameSoundClips();
// Synthesises them on a thread of its own from now on, so that GameSoundClips finds them made
// (or waits for the rest): a window calls it before it opens, which takes longer.
void StartSynthesisingSoundClips();

}  // namespace Tolm
