/*
 * Drives the engine frame by frame on a clock computed from m_Frames, and logs sounds under the
 * frame that played them. Step counts the frame first, so callbacks and engine already see the new
 * time.
 */
#include "platform/headless/HeadlessPlatform.h"

#include "engine/Engine.h"
#include "engine/FrameCode.h"
#include "engine/Services.h"

namespace Tolm {

void RecordingAudioDevice::Play(const std::shared_ptr<const AudioClip>& clip, float volume) {
    if (!clip) return;
    if (m_Plays.size() >= MAX_KEPT) m_Plays.pop_front();
    m_Plays.push_back({clip->name, m_Frame, volume});
    ++m_PlayCount;
}

void RecordingAudioDevice::Clear() {
    m_Plays.clear();
    m_PlayCount = 0;
}

HeadlessPlatform::HeadlessPlatform(PlatformServices& services, LocalDateTime start)
    : m_Services(services), m_Start(start) {}

TOLM_FRAME_CODE bool HeadlessPlatform::Step(Engine& engine) {
    ++m_Frames;
    // One past the clock's count, since Frame has not run yet.
    m_Audio.SetFrame(engine.clock().frameCount + 1);
    m_Services.Pump();
    const bool changed = engine.Frame(FRAME_SECONDS);
    if (m_AfterFrame) m_AfterFrame(engine);
    return changed;
}

void HeadlessPlatform::Run(Engine& engine, long frames) {
    // A quit requested earlier runs no frame.
    for (long i = 0; i < frames && !engine.quitRequested(); ++i) Step(engine);
}

}  // namespace Tolm
