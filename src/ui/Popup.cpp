#include "ui/Popup.h"

#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/Tween.h"
#include "engine/Ui.h"

namespace Tolm::ScreenMgr {

void Popup::OnShow() {
    if (textMessage) textMessage->SetText(Message);
}

void Popup::OnAnimationIn() {
    const auto& children = gameObject().children();
    if (children.size() < 2) {
        BaseScreen::OnAnimationIn();
        return;
    }
    // The second child is the body; the first is the backdrop behind it.
    GameObject* body = children[1];
    body->SetLocalScale(Vector3{0, 0, 1});
    Handle<BaseScreen> self = HandleAs<BaseScreen>();
    engine().tweens().Scale(body, 1.0f, POP_SECONDS).OnComplete([self] {
        if (self) self->OnAnimationInEnd();
    });
}

}  // namespace Tolm::ScreenMgr
