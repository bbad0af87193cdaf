// The sound device: SDL_mixer channels playing the game's generated clips, overlapping.
#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Audio.h"

struct Mix_Chunk;
struct SDL_Thread;

namespace Tolm {

class SdlAudioDevice final : public AudioDevice {
public:
    SdlAudioDevice() = default;
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    // Opens the sound card, or SDL's silent "dummy" driver when there is none, so the game runs
    // either way. `info` says which one is in use, or why neither opened (then Play does nothing).
    bool Open(std::string& info);
    // Open on a thread of its own: finding that there is no sound card can take a tenth of a
    // second, which the frames need not wait for. Until it is done, isOpen is false and Play
    // does nothing; the next Idle, Play or Close after it takes the result (and logs it).
    void OpenInBackground();
    bool isOpening() const { return m_Opener != nullptr; }
    void Close();
    void Play(const std::shared_ptr<const AudioClip>& clip, float volume) override;
    // Called by the loop each pass. SDL's silent driver mixes on a thread that wakes for every
    // buffer: after SILENT_SECONDS with nothing playing it is closed, and the next Play opens it
    // again. A real device stays open, so that no sound waits for it to start. The close waits for
    // that thread's sleep (up to two buffers, ~50 ms), so it is done on a thread of its own.
    void Idle(double nowSeconds);
    // Closed for silence and opened again by the next Play.
    bool isSuspended() const { return m_Suspended; }
    // The silence close still running on its thread; Play, Open and Close wait for it.
    bool isClosing() const { return m_Closer != nullptr; }

    bool isOpen() const { return m_Open; }
    const std::string& driverName() const { return m_Driver; }
    // Channels sounding right now.
    int playingCount() const;

    static constexpr int CHANNELS = 16;
    static constexpr double SILENT_SECONDS = 2.0;

private:
    struct CachedChunk {
        std::shared_ptr<const AudioClip> clip;  // held so the key's address cannot be reused
        std::vector<unsigned char> pcm;         // in the device's format; the chunk points into it
        Mix_Chunk* chunk = nullptr;
    };
    bool OpenMixer(std::string& error);
    // The rest of Open once the first try is known: the silent driver if it failed, then the
    // device format and channels read back.
    bool FinishOpen(bool opened, const std::string& firstError, std::string& info);
    // Takes the background open's result when it is done, or (wait) once it is.
    void TakeOpened(bool wait);
    // Closes the mixer and forgets the converted clips, which are in its format.
    void CloseMixer();
    // Stops the channels and frees the clips (the quick part of CloseMixer), then closes the
    // device on a thread, or here where there are no threads.
    void CloseMixerInBackground();
    // Waits for the background close, if one is running or done.
    void TakeClosed(bool wait);
    void ForgetChunks();
    bool Resume();
    Mix_Chunk* ChunkFor(const std::shared_ptr<const AudioClip>& clip);
    Mix_Chunk* Remember(const std::shared_ptr<const AudioClip>& clip, std::vector<unsigned char> pcm);

    bool m_Open = false;
    bool m_Suspended = false;
    double m_SilentSince = -1;
    std::string m_Driver;
    int m_Frequency = 0;
    unsigned short m_Format = 0;
    int m_Channels = 0;
    std::unordered_map<const AudioClip*, CachedChunk> m_Chunks;
    // The background open: the first try's outcome, written by the thread before `m_Tried`.
    SDL_Thread* m_Opener = nullptr;
    std::atomic<bool> m_Tried{false};
    bool m_TriedOpened = false;
    std::string m_TriedError;
    // The background close of a silent driver; `m_Closed` is set by the thread as it ends.
    SDL_Thread* m_Closer = nullptr;
    std::atomic<bool> m_Closed{false};
};

}  // namespace Tolm
