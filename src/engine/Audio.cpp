/*
 * Plays clips on the engine's audio device at this source's volume times a per-call scale.
 */
#include "engine/Audio.h"

#include "engine/Engine.h"

namespace Tolm {

void AudioSource::PlayOneShot(const std::shared_ptr<const AudioClip>& clip, float volumeScale) {
    if (!clip || !isActiveAndEnabled()) return;
    engine().audio().Play(clip, volume * volumeScale);
}

}  // namespace Tolm
