// The platform of `tolm --headless`: no window, no sound card, and a virtual clock that moves
// 1/60 s per frame, so a run depends only on its script, its seed and its start date.
#pragma once
#include <deque>
#include <functional>
#include <string>

#include "engine/Audio.h"
#include "engine/DrawList.h"
#include "engine/Platform.h"
#include "platform/files/PosixFiles.h"

namespace Tolm {

class Engine;

// Records what was played, and in which frame, instead of playing it.
class RecordingAudioDevice final : public AudioDevice {
public:
    struct PlayRecord {
        std::string clip;
        long frame = 0;
        float volume = 1;
    };
    static constexpr size_t MAX_KEPT = 4096;

    void Play(const std::shared_ptr<const AudioClip>& clip, float volume) override;
    void SetFrame(long frame) { m_Frame = frame; }
    // The latest plays (at most MAX_KEPT); playCount() counts all of them.
    const std::deque<PlayRecord>& plays() const { return m_Plays; }
    long playCount() const { return m_PlayCount; }
    void Clear();

private:
    std::deque<PlayRecord> m_Plays;
    long m_PlayCount = 0;
    long m_Frame = 0;
};

class HeadlessPlatform final : public Platform {
public:
    static constexpr int FRAMES_PER_SECOND = 60;
    static constexpr float FRAME_SECONDS = 1.0f / FRAMES_PER_SECOND;
    // Without --now a run starts at this local time, so two runs see the same dates.
    static LocalDateTime DefaultStart() { return {2026, 1, 15, 10, 0, 0}; }

    HeadlessPlatform(PlatformServices& services, LocalDateTime start = DefaultStart());

    double RealSeconds() const override { return double(m_Frames) / FRAMES_PER_SECOND; }
    LocalDateTime LocalNow() const override { return m_Start.AddSeconds(RealSeconds()); }
    AudioDevice& audio() override { return m_Audio; }
    PlatformServices& services() override { return m_Services; }
    Files& files() override { return SystemFiles(); }
    // Nothing is drawn ahead here: the last list is kept for those who look.
    void PrepareAhead(const DrawList& list) override { m_Ahead = list; }
    const DrawList& aheadList() const { return m_Ahead; }

    // One frame: the clocks move 1/60 s, platform callbacks due now run, then the engine's frame.
    // Returns whether the picture may have changed.
    bool Step(Engine& engine);
    void Run(Engine& engine, long frames);
    long frames() const { return m_Frames; }
    // Called after each frame, where a window would draw it (tests look at every frame there).
    void SetFrameObserver(std::function<void(Engine&)> observer) { m_AfterFrame = std::move(observer); }
    RecordingAudioDevice& recordedAudio() { return m_Audio; }

private:
    PlatformServices& m_Services;
    LocalDateTime m_Start;
    RecordingAudioDevice m_Audio;
    long m_Frames = 0;
    std::function<void(Engine&)> m_AfterFrame;
    DrawList m_Ahead;
};

}  // namespace Tolm
