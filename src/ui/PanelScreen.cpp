#include "ui/PanelScreen.h"

#include <memory>

namespace Tolm {

void PanelScreen::OnAnimationIn() {
    ++m_Transition;
    isTransitioningOut = false;
    if (show) show();
    OnAnimationInEnd();
}

void PanelScreen::OnAnimationOut() {
    const int transition = ++m_Transition;
    if (!hide) {
        BaseScreen::OnAnimationOut();
        return;
    }
    // 0 while the hide call runs, 1 after it returned, 2 when it ended inside the call.
    auto phase = std::make_shared<int>(0);
    hide([self = HandleAs<PanelScreen>(), transition, phase] {
        if (!self || self->m_Transition != transition) return;
        if (*phase == 0) {
            *phase = 2;
            return;
        }
        self->OnAnimationOutEnd();
    });
    // A panel gone at once still ends on the next frame, after the manager's pass that hid it.
    if (*phase == 2)
        BaseScreen::OnAnimationOut();
    else
        *phase = 1;
}

void PanelScreen::OnAnimationOutEnd() {
    if (!isTransitioningOut) return;
    BaseScreen::OnAnimationOutEnd();
}

}  // namespace Tolm
