// A game panel on the screen manager: the manager decides when the panel shows and hides, the
// panel keeps its own operations and animations.
#pragma once
#include <functional>

#include "ui/ScreenManager.h"

namespace Tolm {

class PanelScreen final : public ScreenMgr::BaseScreen {
public:
    // The panel's own show; empty for a screen with nothing to show (the game in play).
    std::function<void()> show;
    // The panel's own hide, which calls `hidden` once the panel is gone (its fade ended); empty:
    // gone on the next frame.
    std::function<void(std::function<void()> hidden)> hide;

    // A hide's end that a new show overtook is not applied.
    void OnAnimationOutEnd() override;

protected:
    // A panel takes touches and hide requests from the frame it shows; its fade-in only looks.
    void OnAnimationIn() override;
    void OnAnimationOut() override;

private:
    // Counts the transitions, so the end of a hide that a new show overtook is not applied.
    int m_Transition = 0;
};

}  // namespace Tolm
