#include "content/SoundClips.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Audio.h"

namespace Tolm {

namespace {

constexpr float TWO_PI = 6.28318531f;
// Every clip fades over its last few milliseconds so that a cut-off tail never pops.
constexpr float END_FADE_SECONDS = 0.006f;

enum class Wave { Sine, Triangle };

struct Tone {
    float start = 0;   // seconds into the clip
    float length = 0;  // seconds, release included
    float frequency = 440;
    float endFrequency = 0;  // 0: no glide
    float glideSeconds = 0;  // 0: glide over the whole length
    float amplitude = 1;
    float attack = 0.004f;
    float decay = 0.1f;  // time constant of the exponential fall after the attack
    Wave wave = Wave::Sine;
    float vibratoHz = 0;
    float vibratoDepth = 0;  // fraction of the frequency
};

struct Burst {
    float start = 0;
    float length = 0;
    float amplitude = 1;
    float attack = 0.001f;
    float decay = 0.01f;
    float lowPassHz = 0;   // 0: none
    float highPassHz = 0;  // 0: none
};

float Oscillator(Wave wave, float phase) {
    if (wave == Wave::Sine) return std::sin(TWO_PI * phase);
    const float p = phase - std::floor(phase);
    return p < 0.5f ? 4 * p - 1 : 3 - 4 * p;
}

float Envelope(float t, float attack, float decay, float length) {
    float level = t < attack ? t / attack : std::exp(-(t - attack) / decay);
    const float release = std::min(0.01f, length * 0.25f);
    if (t > length - release) level *= std::max(0.0f, (length - t) / release);
    return level;
}

// A mono buffer that voices are mixed into, then scaled to a peak and rounded to 16 bits.
class Mix {
public:
    Mix(int sampleRate, float seconds)
        : m_Rate(sampleRate), m_Samples(size_t(seconds * float(sampleRate)), 0.0f) {}

    Mix& Add(const Tone& tone) {
        const size_t first = size_t(tone.start * float(m_Rate));
        const size_t count = size_t(tone.length * float(m_Rate));
        const float glide = tone.glideSeconds > 0 ? tone.glideSeconds : tone.length;
        double phase = 0;
        for (size_t i = 0; i < count && first + i < m_Samples.size(); ++i) {
            const float t = float(i) / float(m_Rate);
            float frequency = tone.frequency;
            if (tone.endFrequency > 0) {
                const float k = std::min(1.0f, t / glide);
                frequency = tone.frequency * std::pow(tone.endFrequency / tone.frequency, k);
            }
            if (tone.vibratoDepth > 0)
                frequency *=
                    1 + tone.vibratoDepth * std::sin(TWO_PI * tone.vibratoHz * t) * std::min(1.0f, t * 4);
            m_Samples[first + i] += tone.amplitude * Envelope(t, tone.attack, tone.decay, tone.length) *
                                    Oscillator(tone.wave, float(phase));
            phase += double(frequency) / double(m_Rate);
            phase -= std::floor(phase);
        }
        return *this;
    }

    Mix& Add(const Burst& burst) {
        const size_t first = size_t(burst.start * float(m_Rate));
        const size_t count = size_t(burst.length * float(m_Rate));
        const float lowK = burst.lowPassHz > 0 ? 1 - std::exp(-TWO_PI * burst.lowPassHz / float(m_Rate)) : 1;
        const float highK =
            burst.highPassHz > 0 ? 1 - std::exp(-TWO_PI * burst.highPassHz / float(m_Rate)) : 0;
        float low = 0, slow = 0;
        for (size_t i = 0; i < count && first + i < m_Samples.size(); ++i) {
            const float t = float(i) / float(m_Rate);
            low += lowK * (NextNoise() - low);
            slow += highK * (low - slow);
            m_Samples[first + i] +=
                burst.amplitude * Envelope(t, burst.attack, burst.decay, burst.length) * (low - slow);
        }
        return *this;
    }

    AudioClipPtr Finish(std::string name, float peak) {
        float loudest = 0;
        for (float s : m_Samples) loudest = std::max(loudest, std::abs(s));
        const float gain = loudest > 0 ? peak / loudest : 0;
        const size_t fade = std::min(m_Samples.size(), size_t(END_FADE_SECONDS * float(m_Rate)));
        auto clip = std::make_shared<AudioClip>();
        clip->name = std::move(name);
        clip->sampleRate = m_Rate;
        clip->samples.resize(m_Samples.size());
        for (size_t i = 0; i < m_Samples.size(); ++i) {
            float s = m_Samples[i] * gain;
            const size_t left = m_Samples.size() - 1 - i;
            if (left < fade) s *= float(left) / float(fade);
            clip->samples[i] = int16_t(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
        }
        return clip;
    }

private:
    // A fixed generator: the same noise in every run and on every platform.
    float NextNoise() {
        m_Noise ^= m_Noise << 13;
        m_Noise ^= m_Noise >> 17;
        m_Noise ^= m_Noise << 5;
        return float(m_Noise) / 2147483648.0f - 1.0f;
    }

    int m_Rate;
    std::vector<float> m_Samples;
    uint32_t m_Noise = 0x9E3779B9u;
};

// A short, bright tick with a touch of noise for the edge.
AudioClipPtr Click(int rate) {
    return Mix(rate, 0.06f)
        .Add(
            Tone{.length = 0.06f, .frequency = 1500, .endFrequency = 1250, .attack = 0.001f, .decay = 0.012f})
        .Add(Tone{.length = 0.03f, .frequency = 3000, .amplitude = 0.3f, .attack = 0.001f, .decay = 0.005f})
        .Add(Burst{.length = 0.01f, .amplitude = 0.25f, .decay = 0.003f, .highPassHz = 2500})
        .Finish("click", 0.45f);
}

// A soft upward blip: the piece leaving the tray.
AudioClipPtr ChooseBlock(int rate) {
    return Mix(rate, 0.13f)
        .Add(Tone{.length = 0.13f,
                  .frequency = 520,
                  .endFrequency = 880,
                  .glideSeconds = 0.07f,
                  .attack = 0.006f,
                  .decay = 0.045f})
        .Add(Tone{.length = 0.1f,
                  .frequency = 1040,
                  .endFrequency = 1760,
                  .glideSeconds = 0.07f,
                  .amplitude = 0.18f,
                  .attack = 0.006f,
                  .decay = 0.03f})
        .Finish("choose_block", 0.4f);
}

// A low knock that drops in pitch, a wooden body resonance and the contact noise.
AudioClipPtr PlacedBlock(int rate) {
    return Mix(rate, 0.17f)
        .Add(Tone{.length = 0.17f,
                  .frequency = 230,
                  .endFrequency = 120,
                  .glideSeconds = 0.05f,
                  .attack = 0.001f,
                  .decay = 0.035f})
        .Add(Tone{.length = 0.08f, .frequency = 660, .amplitude = 0.45f, .attack = 0.001f, .decay = 0.014f})
        .Add(Tone{.length = 0.04f, .frequency = 1270, .amplitude = 0.2f, .attack = 0.001f, .decay = 0.007f})
        .Add(Burst{.length = 0.03f, .amplitude = 0.5f, .decay = 0.005f, .lowPassHz = 1800})
        .Finish("placed_block", 0.7f);
}

// Two dull, falling notes: "nuh-uh", quiet so that a miss is not punished.
AudioClipPtr PlacedFailed(int rate) {
    return Mix(rate, 0.3f)
        .Add(Tone{.length = 0.11f,
                  .frequency = 330,
                  .endFrequency = 300,
                  .attack = 0.005f,
                  .decay = 0.05f,
                  .wave = Wave::Triangle})
        .Add(Tone{.start = 0.12f,
                  .length = 0.18f,
                  .frequency = 247,
                  .endFrequency = 220,
                  .attack = 0.005f,
                  .decay = 0.07f,
                  .wave = Wave::Triangle})
        .Add(Tone{.start = 0.12f, .length = 0.12f, .frequency = 123.5f, .amplitude = 0.35f, .decay = 0.06f})
        .Finish("placed_failed", 0.4f);
}

// A chime that climbs a pentatonic run: clip n starts higher, has more notes and brighter
// overtones than clip n - 1, so a streak of clears rises.
AudioClipPtr BreakLines(int rate, int index) {
    static constexpr float SCALE[] = {523.25f,  587.33f,  659.26f,  783.99f,  880.00f,
                                      1046.50f, 1174.66f, 1318.51f, 1567.98f, 1760.00f};
    const int notes = 2 + index;
    const float step = 0.045f;
    const float length = 0.42f + 0.03f * float(index);
    Mix mix(rate, length + step * float(notes));
    for (int n = 0; n < notes; ++n) {
        const float start = step * float(n);
        const float root = SCALE[index + n];
        const bool last = n == notes - 1;
        const float decay = last ? 0.16f : 0.07f;
        mix.Add(Tone{.start = start,
                     .length = length,
                     .frequency = root,
                     .amplitude = 0.8f,
                     .attack = 0.002f,
                     .decay = decay});
        mix.Add(Tone{.start = start,
                     .length = length,
                     .frequency = root * 2,
                     .amplitude = 0.18f + 0.07f * float(index),
                     .attack = 0.002f,
                     .decay = decay * 0.6f});
        mix.Add(Tone{.start = start,
                     .length = length * 0.6f,
                     .frequency = root * 3.01f,
                     .amplitude = 0.06f + 0.05f * float(index),
                     .attack = 0.002f,
                     .decay = decay * 0.35f});
    }
    mix.Add(Burst{.length = 0.12f,
                  .amplitude = 0.3f + 0.04f * float(index),
                  .decay = 0.025f,
                  .highPassHz = 2500.0f + 900.0f * float(index)});
    return mix.Finish("break_" + std::to_string(index), 0.6f);
}

// A dry, very short tick: the count-up plays it many times a second.
AudioClipPtr Spin(int rate) {
    return Mix(rate, 0.035f)
        .Add(Tone{.length = 0.035f, .frequency = 1900, .attack = 0.001f, .decay = 0.007f})
        .Add(Tone{.length = 0.035f,
                  .frequency = 950,
                  .amplitude = 0.35f,
                  .attack = 0.001f,
                  .decay = 0.01f,
                  .wave = Wave::Triangle})
        .Finish("spin", 0.3f);
}

// A slow falling minor phrase that sags at the end.
AudioClipPtr Lose(int rate) {
    Mix mix(rate, 1.2f);
    const float notes[][3] = {{0.0f, 392.00f, 0.30f}, {0.24f, 311.13f, 0.30f}, {0.48f, 261.63f, 0.72f}};
    for (const auto& note : notes) {
        const float start = note[0], frequency = note[1], length = note[2];
        const bool last = length > 0.5f;
        mix.Add(Tone{.start = start,
                     .length = length,
                     .frequency = frequency,
                     .endFrequency = last ? frequency * 0.94f : 0,
                     .glideSeconds = last ? length : 0,
                     .attack = 0.01f,
                     .decay = last ? 0.32f : 0.12f,
                     .wave = Wave::Triangle,
                     .vibratoHz = last ? 5.0f : 0,
                     .vibratoDepth = last ? 0.006f : 0});
        mix.Add(Tone{.start = start,
                     .length = length,
                     .frequency = frequency * 0.5f,
                     .amplitude = 0.35f,
                     .attack = 0.015f,
                     .decay = last ? 0.35f : 0.12f});
    }
    return mix.Finish("lose", 0.55f);
}

// A quick major arpeggio into a ringing chord with a shimmer on top: the crown.
AudioClipPtr Highscore(int rate) {
    Mix mix(rate, 1.35f);
    const float run[] = {523.25f, 659.26f, 783.99f};
    for (int n = 0; n < 3; ++n) {
        const float start = 0.09f * float(n);
        mix.Add(Tone{.start = start,
                     .length = 0.25f,
                     .frequency = run[n],
                     .amplitude = 0.7f,
                     .attack = 0.003f,
                     .decay = 0.09f});
        mix.Add(Tone{.start = start,
                     .length = 0.2f,
                     .frequency = run[n] * 2,
                     .amplitude = 0.2f,
                     .attack = 0.003f,
                     .decay = 0.05f});
    }
    const float chord[] = {523.25f, 1046.50f, 1318.51f, 1567.98f};
    for (float frequency : chord) {
        mix.Add(Tone{.start = 0.28f,
                     .length = 1.05f,
                     .frequency = frequency,
                     .amplitude = 0.45f,
                     .attack = 0.006f,
                     .decay = 0.38f,
                     .vibratoHz = 5.5f,
                     .vibratoDepth = 0.003f});
        mix.Add(Tone{.start = 0.28f,
                     .length = 0.5f,
                     .frequency = frequency * 2.76f,
                     .amplitude = 0.06f,
                     .attack = 0.003f,
                     .decay = 0.08f});
    }
    mix.Add(Burst{.start = 0.28f,
                  .length = 0.4f,
                  .amplitude = 0.12f,
                  .attack = 0.01f,
                  .decay = 0.1f,
                  .highPassHz = 6000});
    return mix.Finish("highscore", 0.6f);
}

// A rising sweep that lands on a bright note.
AudioClipPtr Replay(int rate) {
    return Mix(rate, 0.42f)
        .Add(Tone{.length = 0.25f,
                  .frequency = 300,
                  .endFrequency = 900,
                  .amplitude = 0.6f,
                  .attack = 0.05f,
                  .decay = 0.12f,
                  .wave = Wave::Triangle})
        .Add(Burst{.length = 0.22f,
                   .amplitude = 0.15f,
                   .attack = 0.08f,
                   .decay = 0.06f,
                   .lowPassHz = 3000,
                   .highPassHz = 800})
        .Add(Tone{.start = 0.18f,
                  .length = 0.24f,
                  .frequency = 1046.5f,
                  .amplitude = 0.5f,
                  .attack = 0.003f,
                  .decay = 0.08f})
        .Finish("replay", 0.45f);
}

}  // namespace

SoundManager::Clips BuildSoundClips(int sampleRate) {
    if (sampleRate < 8000) sampleRate = SOUND_SAMPLE_RATE;
    SoundManager::Clips clips;
    clips.click = Click(sampleRate);
    clips.placedFailed = PlacedFailed(sampleRate);
    clips.highscore = Highscore(sampleRate);
    clips.lose = Lose(sampleRate);
    clips.spin = Spin(sampleRate);
    clips.replay = Replay(sampleRate);
    for (int index = 0; index < SoundManager::BREAK_CLIP_CYCLE; ++index)
        clips.breakMultipleBlocks.push_back(BreakLines(sampleRate, index));
    clips.placedBlock = PlacedBlock(sampleRate);
    clips.chooseBlock = ChooseBlock(sampleRate);
    return clips;
}

}  // namespace Tolm
