// Plays the game's sound effects on one source, under the player's sound switch.
#pragma once
#include <memory>
#include <vector>

#include "engine/Handle.h"
#include "base/Singleton.h"

namespace Tolm {

struct AudioClip;
class AudioSource;

using AudioClipPtr = std::shared_ptr<const AudioClip>;

class SoundManager final : public Singleton<SoundManager> {
public:
    static constexpr int BREAK_CLIP_CYCLE = 5;

    struct Clips {
        AudioClipPtr click;
        AudioClipPtr placedFailed;
        AudioClipPtr highscore;
        AudioClipPtr lose;
        AudioClipPtr spin;
        AudioClipPtr replay;  // kept with the others; nothing in the game flow plays it
        std::vector<AudioClipPtr> breakMultipleBlocks;  // at least BREAK_CLIP_CYCLE
        AudioClipPtr placedBlock;
        AudioClipPtr chooseBlock;
    };

    void Configure(AudioSource* sfxSource, Clips clips);

    // Read from the preference store at every call, so a switch made elsewhere counts at once.
    bool IsSoundOn() const;
    // Stored and saved at once: the choice survives a crash right after it.
    void SwitchSound();

    void PlayClick();
    void PlayPlacedBlock();
    void PlayPlacedFailed();
    // The clear count of this game picks the clip, cycling through five.
    void PlayBreakMultipleBlocks(int brokenSessionCount);
    void PlayLose();
    void PlayChooseBlock();
    void PlayHighscore();
    void PlaySpin();

protected:
    void ReleaseReferences() override;

private:
    void Play(const AudioClipPtr& clip);

    Handle<AudioSource> m_SFXSource;
    Clips m_Clips;
};

}  // namespace Tolm
