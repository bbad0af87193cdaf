/*
 * Opens and closes the mixer, on the calling thread or a helper thread, and plays clips converted
 * to the device's format. A helper thread reports through an atomic flag, and TakeOpened and
 * TakeClosed join it before the device is used or opened again. Play converts a clip the first
 * time and caches it by address, and closing the mixer empties that cache because the samples fit
 * just that device. Idle suspends a dummy driver that has gone quiet, and the next Play resumes
 * it.
 */
#include "platform/sdl/SdlAudio.h"

#include <cmath>

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include "engine/Logger.h"

namespace Tolm {

SdlAudioDevice::~SdlAudioDevice() {
    Close();
}

// Leaves nothing open on failure: if the mixer does not open, the subsystem is given back, so the
// caller can simply try again with another driver. It also runs on the opener thread, so it
// touches no member except through `error`.
bool SdlAudioDevice::OpenMixer(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return false;
    }
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        error = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

bool SdlAudioDevice::Open(std::string& info) {
    Close();
    std::string firstError;
    const bool opened = OpenMixer(firstError);
    return FinishOpen(opened, firstError, info);
}

void SdlAudioDevice::OpenInBackground() {
    Close();
    // Reset before the thread exists, or a true left from an earlier open would pass for this
    // one's result.
    m_Tried = false;
    // Only the first try runs there: the fallback sets SDL hints, which the main thread reads. An
    // SDL thread, so that SDL frees what it keeps per thread (its error text) when it ends.
    m_Opener = SDL_CreateThread(
        [](void* self) {
            auto* device = static_cast<SdlAudioDevice*>(self);
            device->m_TriedOpened = device->OpenMixer(device->m_TriedError);
            device->m_Tried.store(true, std::memory_order_release);
            return 0;
        },
        "tolm-audio-open", this);
    if (!m_Opener) {
        // No threads (the browser build) or none to be had: open here.
        std::string info;
        Open(info);
    }
}

void SdlAudioDevice::TakeOpened(bool wait) {
    // Without `wait` an unfinished open returns at once, so a frame does not block on it. The
    // acquire pairs with the thread's release, which makes the outcome and its error text readable
    // here.
    if (!m_Opener || (!wait && !m_Tried.load(std::memory_order_acquire))) return;
    SDL_WaitThread(m_Opener, nullptr);
    m_Opener = nullptr;
    std::string info;
    FinishOpen(m_TriedOpened, m_TriedError, info);
}

bool SdlAudioDevice::FinishOpen(bool opened, const std::string& firstError, std::string& info) {
    if (!opened) {
        // No sound card (or no sound server): the silent driver keeps timing and mixing working.
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        std::string dummyError;
        opened = OpenMixer(dummyError);
        // Lifted whether or not the dummy opened, so that a later Open looks for a real sound card
        // again.
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        if (!opened) {
            info = "audio: no device (" + firstError + "), and the dummy driver failed too (" + dummyError +
                   "); sounds are off";
            Logger::LogError(info);
            return false;
        }
        Logger::Log("audio: no sound device (" + firstError + "); using the silent dummy driver");
    }
    Mix_QuerySpec(&m_Frequency, &m_Format, &m_Channels);
    Mix_AllocateChannels(CHANNELS);
    const char* driver = SDL_GetCurrentAudioDriver();
    m_Driver = driver ? driver : "unknown";
    m_Open = true;
    info = "audio: " + m_Driver + " driver, " + std::to_string(m_Frequency) + " Hz, " +
           std::to_string(m_Channels) + " channels";
    Logger::Log(info);
    return true;
}

void SdlAudioDevice::ForgetChunks() {
    // Channels stop first because they read the samples in the cache. Mix_FreeChunk leaves the
    // borrowed pcm alone; clearing the map afterwards frees it.
    Mix_HaltChannel(-1);
    for (auto& [key, cached] : m_Chunks)
        if (cached.chunk) Mix_FreeChunk(cached.chunk);
    m_Chunks.clear();
}

void SdlAudioDevice::CloseMixer() {
    ForgetChunks();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioDevice::CloseMixerInBackground() {
    ForgetChunks();
    m_Closed = false;
    // Nothing else touches the mixer or the audio subsystem until TakeClosed has joined it.
    m_Closer = SDL_CreateThread(
        [](void* self) {
            Mix_CloseAudio();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            static_cast<SdlAudioDevice*>(self)->m_Closed.store(true, std::memory_order_release);
            return 0;
        },
        "tolm-audio-close", this);
    // m_Closer stays null here, so TakeClosed has nothing to wait for.
    if (!m_Closer) {
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void SdlAudioDevice::TakeClosed(bool wait) {
    if (!m_Closer || (!wait && !m_Closed.load(std::memory_order_acquire))) return;
    SDL_WaitThread(m_Closer, nullptr);
    m_Closer = nullptr;
}

void SdlAudioDevice::Close() {
    // An open still running is joined and its result taken first, so that a device it got is
    // closed below rather than leaked. A suspended device has already given up its mixer and
    // subsystem, which must not be released twice.
    TakeOpened(true);
    TakeClosed(true);
    if (m_Open && !m_Suspended) CloseMixer();
    m_Open = false;
    m_Suspended = false;
    m_SilentSince = -1;
    m_Driver.clear();
}

int SdlAudioDevice::playingCount() const {
    return m_Open && !m_Suspended ? Mix_Playing(-1) : 0;
}

void SdlAudioDevice::Idle(double nowSeconds) {
    TakeOpened(false);
    TakeClosed(false);
    if (!m_Open || m_Suspended || m_Driver != "dummy") return;
    if (Mix_Playing(-1) > 0) {
        m_SilentSince = -1;
        return;
    }
    // The first quiet call starts the clock: silence noticed at 10.0 s suspends the device on the
    // first call at 12.0 s or later, unless a sound resets it to -1.
    if (m_SilentSince < 0) m_SilentSince = nowSeconds;
    if (nowSeconds - m_SilentSince < SILENT_SECONDS) return;
    CloseMixerInBackground();
    m_Suspended = true;
}

bool SdlAudioDevice::Resume() {
    TakeClosed(true);
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, m_Driver.c_str(), SDL_HINT_OVERRIDE);
    std::string error;
    const bool opened = OpenMixer(error);
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    m_SilentSince = -1;
    if (!opened) {
        Logger::LogError("audio: cannot open the " + m_Driver + " driver again (" + error +
                         "); sounds are off");
        // m_Suspended is still true, so Close clears the state without closing a mixer that did
        // not open.
        Close();
        return false;
    }
    Mix_QuerySpec(&m_Frequency, &m_Format, &m_Channels);
    Mix_AllocateChannels(CHANNELS);
    m_Suspended = false;
    return true;
}

Mix_Chunk* SdlAudioDevice::ChunkFor(const std::shared_ptr<const AudioClip>& clip) {
    auto found = m_Chunks.find(clip.get());
    if (found != m_Chunks.end()) return found->second.chunk;

    if (clip->sampleRate <= 0 || clip->sampleRate > 384000 || clip->samples.empty()) {
        Logger::LogError("audio: clip '" + clip->name + "' has no samples or a bad sample rate (" +
                         std::to_string(clip->sampleRate) + "); not played");
        return Remember(clip, {});
    }
    SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_S16SYS, 1, clip->sampleRate, SDL_AudioFormat(m_Format),
                                                 Uint8(m_Channels), m_Frequency);
    if (!stream) {
        Logger::LogError("audio: cannot convert clip '" + clip->name + "': " + SDL_GetError());
        return Remember(clip, {});
    }
    std::vector<unsigned char> pcm;
    SDL_AudioStreamPut(stream, clip->samples.data(), int(clip->samples.size() * sizeof(int16_t)));
    // Without the flush the stream holds back its last samples, and the sound would lose its end.
    SDL_AudioStreamFlush(stream);
    pcm.resize(size_t(SDL_AudioStreamAvailable(stream)));
    const int got = SDL_AudioStreamGet(stream, pcm.data(), int(pcm.size()));
    SDL_FreeAudioStream(stream);
    pcm.resize(got > 0 ? size_t(got) : 0);
    return Remember(clip, std::move(pcm));
}

// Caches the converted samples, or the failure, so a bad clip is reported once, not per play.
Mix_Chunk* SdlAudioDevice::Remember(const std::shared_ptr<const AudioClip>& clip,
                                    std::vector<unsigned char> pcm) {
    CachedChunk& cached = m_Chunks[clip.get()];
    cached.clip = clip;
    cached.pcm = std::move(pcm);
    // The chunk borrows the buffer, so it is made after the move into the map, whose entries stay
    // put when it grows. Empty pcm leaves the chunk null, which Play takes as nothing to play.
    if (!cached.pcm.empty()) cached.chunk = Mix_QuickLoad_RAW(cached.pcm.data(), Uint32(cached.pcm.size()));
    return cached.chunk;
}

void SdlAudioDevice::Play(const std::shared_ptr<const AudioClip>& clip, float volume) {
    TakeOpened(false);
    if (!m_Open || !clip) return;
    if (m_Suspended && !Resume()) return;
    m_SilentSince = -1;
    Mix_Chunk* chunk = ChunkFor(clip);
    if (!chunk) return;
    const float level = std::isfinite(volume) ? std::fmin(std::fmax(volume, 0.0f), 1.0f) : 0.0f;
    // A free channel, or the oldest one when all sixteen are busy: a new sound wins over an old one.
    int channel = Mix_GroupAvailable(-1);
    if (channel < 0) channel = Mix_GroupOldest(-1);
    if (channel < 0) return;
    // A level of 0.5 gives 64 of SDL_mixer's 128 steps. It is set for every sound, as the channel
    // keeps the volume of the one before.
    Mix_Volume(channel, int(std::lround(level * MIX_MAX_VOLUME)));
    if (Mix_PlayChannel(channel, chunk, 0) < 0)
        Logger::LogError("audio: cannot play '" + clip->name + "': " + Mix_GetError());
}

}  // namespace Tolm
