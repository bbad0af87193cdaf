/*
 * Drives the loading bar and the logo's pulse with tweens. Configure empties the bar and starts
 * the pulse, UpdateProgress replaces the running fill with a new one, and Hide stops the fill and
 * pauses the pulse.
 */
#include "ui/GUILoading.h"

#include "engine/Engine.h"
#include "engine/Tween.h"
#include "engine/Ui.h"

namespace Tolm {

void GUILoading::Configure() {
    m_References.progressImage->SetFillAmount(0);
    m_References.container->SetActive(true);
    HighlightLogo();
}

void GUILoading::HighlightLogo() {
    // An earlier pulse loops endlessly, or sits paused after Hide, so it is dropped before a new
    // one takes its handle.
    m_LogoPulse.Kill();
    Image* logo = m_References.logoImage;
    GameObject* target = &logo->gameObject();
    auto fade = [logo, target](float to) {
        return Tweens::ToFloat(
            target, [logo] { return logo->alpha(); }, [logo](float a) { logo->SetAlpha(a); }, to, 1.0f);
    };
    m_LogoPulse = Tweens::CreateSequence();
    m_LogoPulse.Append(fade(0.5f))
        .Append(fade(1.0f))
        .SetLoops(-1, LoopType::Restart)
        .SetId(HIGHLIGHT_LOGO_ID)
        .SetTarget(target);
}

void GUILoading::UpdateProgress(float progress, float duration, std::function<void()> onCompleted) {
    Image* bar = m_References.progressImage;
    KillProgress();
    // The fill starts at the current amount, but its time depends on the target alone: a progress
    // of 0.5 with a duration of 4 takes 2 seconds from wherever the bar stands.
    TweenHandle fill = Tweens::ToFloat(
        &bar->gameObject(), [bar] { return bar->fillAmount(); }, [bar](float f) { bar->SetFillAmount(f); },
        progress, progress * duration);
    fill.SetId(UPDATE_PROGRESS_ID);
    if (onCompleted) fill.OnComplete(std::move(onCompleted));
}

void GUILoading::Hide() {
    StopAllTasks();
    m_References.container->SetActive(false);
    KillProgress();
    m_LogoPulse.Pause();
}

void GUILoading::KillProgress() {
    // Only this screen's bar: the boot's screen and the game's share the id, and each must keep
    // filling while the other is driven.
    Tweens::Kill(&m_References.progressImage->gameObject());
}

void GUILoading::ReleaseReferences() {
    BaseBehaviour::ReleaseReferences();
    ReleaseFields(m_References, m_LogoPulse);
}

}  // namespace Tolm
