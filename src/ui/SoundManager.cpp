/*
 * The named Play methods hand their clip to one private Play, which checks the stored switch
 * before it starts the clip on the configured source. Until Configure has supplied that source, a
 * request ends there without a sound.
 */
#include "ui/SoundManager.h"

#include "engine/Audio.h"
#include "services/Consts.h"
#include "services/PrefsUtils.h"

namespace Tolm {

void SoundManager::Configure(AudioSource* sfxSource, Clips clips) {
    m_SFXSource = sfxSource ? sfxSource->HandleAs<AudioSource>() : Handle<AudioSource>();
    m_Clips = std::move(clips);
}

bool SoundManager::IsSoundOn() const {
    return PrefsUtils::GetBool(Consts::PREFS_SOUND_SWITCH);
}

void SoundManager::SwitchSound() {
    PrefsUtils::SetBool(Consts::PREFS_SOUND_SWITCH, !IsSoundOn());
    PrefsUtils::Save();
}

void SoundManager::Play(const AudioClipPtr& clip) {
    if (!IsSoundOn()) return;
    if (AudioSource* source = m_SFXSource.get()) source->PlayOneShot(clip);
}

void SoundManager::PlayClick() {
    Play(m_Clips.click);
}
void SoundManager::PlayPlacedBlock() {
    Play(m_Clips.placedBlock);
}
void SoundManager::PlayPlacedFailed() {
    Play(m_Clips.placedFailed);
}
void SoundManager::PlayLose() {
    Play(m_Clips.lose);
}
void SoundManager::PlayChooseBlock() {
    Play(m_Clips.chooseBlock);
}
void SoundManager::PlayHighscore() {
    Play(m_Clips.highscore);
}
void SoundManager::PlaySpin() {
    Play(m_Clips.spin);
}

// With a cycle of five, counts 0 and 5 both give index 0, 7 gives 2 and -1 gives 4.
void SoundManager::PlayBreakMultipleBlocks(int brokenSessionCount) {
    // Euclidean remainder: a negative count must not index before the array.
    const int index = (brokenSessionCount % BREAK_CLIP_CYCLE + BREAK_CLIP_CYCLE) % BREAK_CLIP_CYCLE;
    // A list shorter than the cycle leaves its missing places silent instead of being read past
    // the end.
    if (size_t(index) < m_Clips.breakMultipleBlocks.size()) Play(m_Clips.breakMultipleBlocks[size_t(index)]);
}

void SoundManager::ReleaseReferences() {
    Singleton<SoundManager>::ReleaseReferences();
    ReleaseFields(m_SFXSource, m_Clips);
}

}  // namespace Tolm
