/*
 * Dims the screen behind a message that is rewritten once a second until hidden. Show and Hide
 * both stop the message task and force a running fade to its end before starting their own fade,
 * so a fade starts from a settled state. Configure sets the hidden state that Hide's end restores.
 */
#include "ui/GUIWaiting.h"

#include "engine/Engine.h"
#include "engine/Tween.h"
#include "engine/Ui.h"

namespace Tolm {

namespace {

TweenHandle FadeShadow(Image* shadow, float to) {
    return Tweens::ToFloat(
        &shadow->gameObject(), [shadow] { return shadow->alpha(); },
        [shadow](float a) { shadow->SetAlpha(a); }, to, GUIWaiting::FADE_TIME);
}

}  // namespace

Canvas* GUIWaiting::canvas() {
    if (!m_References.canvas) m_References.canvas = gameObject().GetComponent<Canvas>();
    return m_References.canvas;
}

void GUIWaiting::Configure() {
    canvas()->SetEnabled(false);
    m_References.shadowImage->SetColor(Color{0, 0, 0, 0});
}

// A fade still running ends at once, callbacks included, so a late end of a hide cannot switch
// off the canvas of a show that follows it.
void GUIWaiting::FinishFade() {
    Tweens::Kill(&m_References.shadowImage->gameObject(), true);
}

void GUIWaiting::Show() {
    FinishFade();
    StopAllTasks();
    canvas()->SetEnabled(true);
    FadeShadow(m_References.shadowImage, SHADOW_ALPHA);
    StartTask(DoShowMessage());
}

void GUIWaiting::Hide(std::function<void()> onCompleted) {
    StopAllTasks();
    FinishFade();
    Image* shadow = m_References.shadowImage;
    Canvas* shown = canvas();
    // The canvas is off before the caller's callback runs. If Show or Hide is called during this
    // fade, FinishFade runs the callback at once.
    FadeShadow(shadow, 0).OnComplete([shadow, shown, onCompleted = std::move(onCompleted)] {
        shown->SetEnabled(false);
        shadow->SetColor(Color{0, 0, 0, 0});
        if (onCompleted) onCompleted();
    });
}

std::string GUIWaiting::MessageFor(int update) {
    static constexpr const char* MESSAGES[] = {"Loading.", "Loading..", "Loading..."};
    // Updates wrap around: update 4 gives 4 % 3 = 1, "Loading..". The index must not be negative.
    return MESSAGES[update % 3];
}

Task GUIWaiting::DoShowMessage() {
    for (int update = 0;; ++update) {
        m_References.messageText->SetText(MessageFor(update));
        co_await WaitSeconds(1.0f);
    }
}

}  // namespace Tolm
