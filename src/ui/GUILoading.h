// The loading screen: a logo that pulses while a bar fills towards the end of loading.
#pragma once
#include <functional>

#include "engine/Tween.h"
#include "base/BaseBehaviour.h"

namespace Tolm {

class GameObject;
class Image;

class GUILoading final : public BaseBehaviour {
public:
    static constexpr const char* UPDATE_PROGRESS_ID = "loading_update_progress";
    static constexpr const char* HIGHLIGHT_LOGO_ID = "loading_highlight_logo";

    struct References {
        GameObject* container = nullptr;
        Image* logoImage = nullptr;
        Image* progressImage = nullptr;  // a filled image
    };
    // Scene assembly.
    void SetReferences(const References& references) { m_References = references; }

    void Configure();
    void HighlightLogo();
    // Fills the bar from where it is to `progress` over progress × duration seconds.
    void UpdateProgress(float progress, float duration, std::function<void()> onCompleted = {});
    // The logo's pulse is kept but paused: an endless tween on a hidden screen would keep the
    // window drawing frames that show nothing new.
    void Hide();

protected:
    void ReleaseReferences() override;

private:
    void KillProgress();

    References m_References;
    SequenceHandle m_LogoPulse;
};

}  // namespace Tolm
