// One-shot audio: generated PCM clips played on a device, overlapping.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"

namespace Tolm {

struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    std::vector<int16_t> samples;  // mono
    // A rate of zero or less gives 0 instead of a division; 22050 samples at 44100 give 0.5
    // seconds.
    float lengthSeconds() const { return sampleRate > 0 ? float(samples.size()) / float(sampleRate) : 0.0f; }
};

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual void Play(const std::shared_ptr<const AudioClip>& clip, float volume) = 0;
};

class AudioSource final : public Component {
public:
    // Read when a clip is started and passed by value, so a later change does not reach clips
    // already handed over.
    float volume = 1.0f;
    void PlayOneShot(const std::shared_ptr<const AudioClip>& clip, float volumeScale = 1.0f);
};

}  // namespace Tolm
