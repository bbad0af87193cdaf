#include "content/SoundClips.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <future>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "engine/Audio.h"

namespace Tolm {

namespace {

constexpr float TWO_PI = 6.28318531f;
// Every clip fades over its last few milliseconds so that a cut-off tail never pops.
constexpr float END_FADE_SECONDS = 0.006f;

enum class Wave { Sine, Triangle };

// One voice: a note from `start` for `length` seconds, a fast attack, then an exponential fall.
struct Tone {
    float start = 0;
    float length = 0;  // release included
    float frequency = 440;
    float amplitude = 1;
    float attack = 0.004f;
    float decay = 0.1f;  // time constant of the fall, seconds
    Wave wave = Wave::Sine;
    float endFrequency = 0;  // 0: no glide
    float glideSeconds = 0;  // 0: glide over the whole length
    float vibratoHz = 0;
    float vibratoDepth = 0;  // fraction of the frequency

    Tone& Shape(float attackSeconds, float decaySeconds) {
        attack = attackSeconds;
        decay = decaySeconds;
        return *this;
    }
    Tone& Glide(float to, float seconds = 0) {
        endFrequency = to;
        glideSeconds = seconds;
        return *this;
    }
    Tone& Vibrato(float hz, float depth) {
        vibratoHz = hz;
        vibratoDepth = depth;
        return *this;
    }
    Tone& Triangle() {
        wave = Wave::Triangle;
        return *this;
    }
};

Tone Note(float start, float length, float frequency, float amplitude = 1) {
    Tone tone;
    tone.start = start;
    tone.length = length;
    tone.frequency = frequency;
    tone.amplitude = amplitude;
    return tone;
}

// Filtered white noise with the same envelope as a tone: knocks, sparkle, air.
struct Burst {
    float start = 0;
    float length = 0;
    float amplitude = 1;
    float attack = 0.001f;
    float decay = 0.01f;
    float lowPassHz = 0;   // 0: none
    float highPassHz = 0;  // 0: none

    Burst& Shape(float attackSeconds, float decaySeconds) {
        attack = attackSeconds;
        decay = decaySeconds;
        return *this;
    }
    Burst& Band(float highPass, float lowPass) {
        highPassHz = highPass;
        lowPassHz = lowPass;
        return *this;
    }
};

Burst Noise(float start, float length, float amplitude) {
    Burst burst;
    burst.start = start;
    burst.length = length;
    burst.amplitude = amplitude;
    return burst;
}

// A sine table read with linear interpolation: per-sample std::sin made start-up slow in debug builds.
class SineTable {
public:
    static constexpr int SIZE = 4096;
    SineTable() {
        for (int i = 0; i <= SIZE; ++i) m_Values[size_t(i)] = std::sin(TWO_PI * float(i) / float(SIZE));
    }
    float operator()(float phase) const {  // phase in [0, 1)
        const float x = phase * float(SIZE);
        const int i = std::min(int(x), SIZE - 1);
        return m_Values[size_t(i)] + (m_Values[size_t(i) + 1] - m_Values[size_t(i)]) * (x - float(i));
    }

private:
    std::array<float, SIZE + 1> m_Values{};
};

const SineTable& Sine() {
    static const SineTable table;
    return table;
}

// Attack ramp, exponential fall stepped by one factor per sample, and a short linear release
// at the end of the length; done once the fall is below hearing. The sample counts are kept as
// floats, exact below 2^24, so no integer is converted per sample.
class Envelope {
public:
    Envelope(float attack, float decay, float length, int rate)
        : m_AttackSamples(std::max(1.0f, attack * float(rate))),
          m_Fall(std::exp(-1.0f / std::max(1.0f, decay * float(rate)))),
          m_Count(size_t(length * float(rate))),
          m_ReleaseSamples(std::max(1.0f, std::min(0.01f, length * 0.25f) * float(rate))),
          m_Left(float(m_Count)) {}

    size_t count() const { return m_Count; }
    bool finished() const { return m_At > m_AttackSamples && m_Level < 1e-3f; }

    float Next() {
        float level;
        if (m_At < m_AttackSamples) {
            level = m_At / m_AttackSamples;
        } else {
            level = m_Level;
            m_Level *= m_Fall;
        }
        if (m_Left < m_ReleaseSamples) level *= m_Left / m_ReleaseSamples;
        m_At += 1;
        m_Left -= 1;
        return level;
    }

private:
    float m_AttackSamples;
    float m_Fall;
    size_t m_Count;
    float m_ReleaseSamples;
    float m_At = 0;
    float m_Left;
    float m_Level = 1;
};

// A mono buffer that voices are mixed into, then scaled to a peak and rounded to 16 bits.
class Mix {
public:
    Mix(int sampleRate, float seconds)
        : m_Rate(sampleRate), m_Samples(size_t(seconds * float(sampleRate)), 0.0f) {}

    Mix& Add(const Tone& tone) {
        if (tone.wave == Wave::Sine)
            AddVoice<Wave::Sine>(tone);
        else
            AddVoice<Wave::Triangle>(tone);
        return *this;
    }

    Mix& Add(const Burst& burst) {
        const float rate = float(m_Rate);
        const size_t first = size_t(burst.start * rate);
        Envelope envelope(burst.attack, burst.decay, burst.length, m_Rate);
        const float lowK = burst.lowPassHz > 0 ? 1 - std::exp(-TWO_PI * burst.lowPassHz / rate) : 1;
        const float highK = burst.highPassHz > 0 ? 1 - std::exp(-TWO_PI * burst.highPassHz / rate) : 0;
        float low = 0, slow = 0;
        float* out = m_Samples.data() + std::min(first, m_Samples.size());
        const size_t count = Span(first, envelope.count());
        for (size_t i = 0; i < count && !envelope.finished(); ++i) {
            low += lowK * (NextNoise() - low);
            slow += highK * (low - slow);
            out[i] += burst.amplitude * envelope.Next() * (low - slow);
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
            clip->samples[i] = RoundHalfAway(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
        }
        return clip;
    }

private:
    static float Wrap(float phase) { return phase >= 1 ? phase - 1 : phase; }

    // As lround does, without the library call per sample: v ± 0.5 is exact in double.
    static int16_t RoundHalfAway(float v) {
        const double d = v;
        return int16_t(d >= 0 ? int(d + 0.5) : -int(0.5 - d));
    }

    // Samples of a voice from `first` that fit in the buffer.
    size_t Span(size_t first, size_t count) const {
        return first < m_Samples.size() ? std::min(count, m_Samples.size() - first) : 0;
    }

    template <Wave WAVE>
    static float Oscillator(const SineTable& sine, float phase) {
        if constexpr (WAVE == Wave::Sine) return sine(phase);
        return phase < 0.5f ? 4 * phase - 1 : 3 - 4 * phase;
    }

    template <Wave WAVE>
    void AddVoice(const Tone& tone) {
        const float rate = float(m_Rate);
        const size_t first = size_t(tone.start * rate);
        Envelope envelope(tone.attack, tone.decay, tone.length, m_Rate);
        const float glideSamples = (tone.glideSeconds > 0 ? tone.glideSeconds : tone.length) * rate;
        const bool glides = tone.endFrequency > 0 && glideSamples >= 1;
        const float glideStep =
            glides ? std::pow(tone.endFrequency / tone.frequency, 1.0f / glideSamples) : 1;
        const SineTable& sine = Sine();
        float frequency = tone.frequency;
        float phase = 0, vibratoPhase = 0;
        float at = 0;  // the sample index, exact as a float below 2^24
        float* out = m_Samples.data() + std::min(first, m_Samples.size());
        const size_t count = Span(first, envelope.count());
        for (size_t i = 0; i < count && !envelope.finished(); ++i, at += 1) {
            float now = frequency;
            if (tone.vibratoDepth > 0) {
                const float fadeIn = std::min(1.0f, at / (0.25f * rate));
                now *= 1 + tone.vibratoDepth * sine(vibratoPhase) * fadeIn;
                vibratoPhase = Wrap(vibratoPhase + tone.vibratoHz / rate);
            }
            out[i] += tone.amplitude * envelope.Next() * Oscillator<WAVE>(sine, phase);
            phase = Wrap(phase + now / rate);
            if (glides && at < glideSamples) frequency *= glideStep;
        }
    }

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
        .Add(Note(0, 0.06f, 1500).Glide(1250).Shape(0.001f, 0.012f))
        .Add(Note(0, 0.03f, 3000, 0.3f).Shape(0.001f, 0.005f))
        .Add(Noise(0, 0.01f, 0.25f).Shape(0.001f, 0.003f).Band(2500, 0))
        .Finish("click", 0.45f);
}

// A soft upward blip: the piece leaving the tray.
AudioClipPtr ChooseBlock(int rate) {
    return Mix(rate, 0.13f)
        .Add(Note(0, 0.13f, 520).Glide(880, 0.07f).Shape(0.006f, 0.045f))
        .Add(Note(0, 0.1f, 1040, 0.18f).Glide(1760, 0.07f).Shape(0.006f, 0.03f))
        .Finish("choose_block", 0.4f);
}

// A low knock that drops in pitch, a wooden body resonance and the contact noise.
AudioClipPtr PlacedBlock(int rate) {
    return Mix(rate, 0.17f)
        .Add(Note(0, 0.17f, 230).Glide(120, 0.05f).Shape(0.001f, 0.035f))
        .Add(Note(0, 0.08f, 660, 0.45f).Shape(0.001f, 0.014f))
        .Add(Note(0, 0.04f, 1270, 0.2f).Shape(0.001f, 0.007f))
        .Add(Noise(0, 0.03f, 0.5f).Shape(0.001f, 0.005f).Band(0, 1800))
        .Finish("placed_block", 0.7f);
}

// Two dull, falling notes: "nuh-uh", quiet and soft-edged so that a miss is not punished.
AudioClipPtr PlacedFailed(int rate) {
    Mix mix(rate, 0.3f);
    const float notes[][4] = {{0.0f, 0.11f, 330, 300}, {0.12f, 0.18f, 247, 220}};
    for (const auto& [start, length, from, to] : notes) {
        mix.Add(Note(start, length, from).Glide(to).Shape(0.006f, length * 0.45f));
        mix.Add(Note(start, length, from, 0.25f).Glide(to).Shape(0.006f, length * 0.27f).Triangle());
    }
    mix.Add(Note(0.12f, 0.12f, 123.5f, 0.35f).Shape(0.004f, 0.06f));
    return mix.Finish("placed_failed", 0.4f);
}

// A chime that climbs a pentatonic run: clip n starts higher, has more notes and brighter
// overtones than clip n - 1, so a streak of clears rises.
AudioClipPtr BreakLines(int rate, int index) {
    static constexpr float SCALE[] = {523.25f,  587.33f,  659.26f,  783.99f,  880.00f,
                                      1046.50f, 1174.66f, 1318.51f, 1567.98f, 1760.00f};
    const int notes = 2 + index;
    const float step = 0.045f;
    const float length = 0.42f + 0.03f * float(index);
    const float bright = float(index);
    Mix mix(rate, length + step * float(notes));
    for (int n = 0; n < notes; ++n) {
        const float start = step * float(n);
        const float root = SCALE[index + n];
        const float decay = n == notes - 1 ? 0.16f : 0.07f;
        mix.Add(Note(start, length, root, 0.8f).Shape(0.002f, decay));
        mix.Add(Note(start, length, root * 2, 0.18f + 0.07f * bright).Shape(0.002f, decay * 0.6f));
        mix.Add(
            Note(start, length * 0.6f, root * 3.01f, 0.06f + 0.05f * bright).Shape(0.002f, decay * 0.35f));
    }
    mix.Add(Noise(0, 0.12f, 0.3f + 0.04f * bright).Shape(0.001f, 0.025f).Band(2500 + 900 * bright, 0));
    return mix.Finish("break_" + std::to_string(index), 0.6f);
}

// A dry, very short tick: the count-up plays it many times a second.
AudioClipPtr Spin(int rate) {
    return Mix(rate, 0.035f)
        .Add(Note(0, 0.035f, 1900).Shape(0.001f, 0.007f))
        .Add(Note(0, 0.035f, 950, 0.35f).Shape(0.001f, 0.01f).Triangle())
        .Finish("spin", 0.3f);
}

// A slow falling minor phrase whose last note sags and wavers.
AudioClipPtr Lose(int rate) {
    Mix mix(rate, 1.2f);
    const float notes[][3] = {{0.0f, 392.00f, 0.30f}, {0.24f, 311.13f, 0.30f}, {0.48f, 261.63f, 0.72f}};
    for (const auto& [start, frequency, length] : notes) {
        const bool last = length > 0.5f;
        const float decay = last ? 0.32f : 0.12f;
        Tone body = Note(start, length, frequency, 0.7f).Shape(0.01f, decay);
        if (last) body.Glide(frequency * 0.94f).Vibrato(5, 0.006f);
        mix.Add(body);
        Tone reed = body;
        reed.amplitude = 0.45f;
        mix.Add(reed.Triangle());
        mix.Add(Note(start, length, frequency * 0.5f, 0.35f).Shape(0.015f, decay * 1.1f));
    }
    return mix.Finish("lose", 0.55f);
}

// A quick major arpeggio into a ringing chord with a shimmer on top: the crown.
AudioClipPtr Highscore(int rate) {
    Mix mix(rate, 1.35f);
    const float run[] = {523.25f, 659.26f, 783.99f};
    for (int n = 0; n < 3; ++n) {
        const float start = 0.09f * float(n);
        mix.Add(Note(start, 0.25f, run[n], 0.7f).Shape(0.003f, 0.09f));
        mix.Add(Note(start, 0.2f, run[n] * 2, 0.2f).Shape(0.003f, 0.05f));
    }
    for (float frequency : {523.25f, 1046.50f, 1318.51f, 1567.98f}) {
        mix.Add(Note(0.28f, 1.05f, frequency, 0.45f).Shape(0.006f, 0.38f).Vibrato(5.5f, 0.003f));
        mix.Add(Note(0.28f, 0.5f, frequency * 2.76f, 0.06f).Shape(0.003f, 0.08f));
    }
    mix.Add(Noise(0.28f, 0.4f, 0.12f).Shape(0.01f, 0.1f).Band(6000, 0));
    return mix.Finish("highscore", 0.6f);
}

// A rising sweep that lands on a bright note.
AudioClipPtr Replay(int rate) {
    return Mix(rate, 0.42f)
        .Add(Note(0, 0.25f, 300, 0.6f).Glide(900).Shape(0.05f, 0.12f).Triangle())
        .Add(Noise(0, 0.22f, 0.15f).Shape(0.08f, 0.06f).Band(800, 3000))
        .Add(Note(0.18f, 0.24f, 1046.5f, 0.5f).Shape(0.003f, 0.08f))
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

namespace {

// The process's one set of clips, and the synthesis started ahead of it (none in the browser
// build, which has no threads).
struct SharedClips {
    std::once_flag started, taken;
    std::future<SoundManager::Clips> pending;
    SoundManager::Clips clips;
};

SharedClips& Shared() {
    static SharedClips shared;
    return shared;
}

}  // namespace

void StartSynthesisingSoundClips() {
#ifndef __EMSCRIPTEN__
    SharedClips& shared = Shared();
    std::call_once(shared.started, [&] {
        try {
            shared.pending = std::async(std::launch::async, [] { return BuildSoundClips(); });
        } catch (const std::system_error&) {
            // No thread to be had: GameSoundClips makes them itself.
        }
    });
#endif
}

const SoundManager::Clips& GameSoundClips() {
    SharedClips& shared = Shared();
    std::call_once(shared.taken, [&] {
        std::call_once(shared.started, [] {});  // too late to start one now
        shared.clips = shared.pending.valid() ? shared.pending.get() : BuildSoundClips();
    });
    return shared.clips;
}

}  // namespace Tolm
