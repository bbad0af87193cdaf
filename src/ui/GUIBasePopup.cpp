/*
 * Slides a popup's content between two positions while an image behind it fades, and raises the
 * frame rate for the motion. When the content's tween completes it calls the matching end method,
 * which sets the resting frame rate and also runs BaseScreen's own end step. A popup with no
 * content leaves the animation itself to BaseScreen but still fades its shadow.
 */
#include "ui/GUIBasePopup.h"

#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/Tween.h"
#include "engine/Ui.h"

namespace Tolm::ScreenMgr {
namespace {

void FadeShadow(Engine& engine, Image* shadow, float alpha, float seconds) {
    engine.tweens().ToAlpha(
        &shadow->gameObject(), [shadow] { return shadow->color(); },
        [shadow](Color c) { shadow->SetColor(c); }, alpha, seconds);
}

}  // namespace

void GUIBasePopup::OnAnimationIn() {
    Engine& e = engine();
    e.screen().targetFrameRate = 60;
    // The tween completes later, so it holds a handle and checks it: a popup destroyed in the
    // meantime gets no call.
    Handle<BaseScreen> self = HandleAs<BaseScreen>();
    if (popupContent) {
        RectTransform* content = popupContent;
        content->SetAnchoredPosition(configures.startPos);
        e.tweens()
            .ToVector2(
                &content->gameObject(), [content] { return content->anchoredPosition(); },
                [content](Vector2 p) { content->SetAnchoredPosition(p); }, configures.endPos,
                configures.animInTime)
            .SetEase(configures.animInEase)
            .OnComplete([self] {
                if (self) self->OnAnimationInEnd();
            });
    } else {
        BaseScreen::OnAnimationIn();
    }
    if (!m_backgroundShadow) {
        m_backgroundShadow = gameObject().GetComponent<Image>();
        // Read only when the image is first found, before the lines below set its alpha to 0. On a
        // later show the image has already been faded out, and reading it then could make 0 the
        // target.
        if (m_backgroundShadow) m_normalShadowAlpha = m_backgroundShadow->color().a;
    }
    if (m_backgroundShadow) {
        Color c = m_backgroundShadow->color();
        c.a = 0;
        m_backgroundShadow->SetColor(c);
        FadeShadow(e, m_backgroundShadow, m_normalShadowAlpha, configures.animInTime);
    }
}

void GUIBasePopup::OnAnimationInEnd() {
    BaseScreen::OnAnimationInEnd();
    engine().screen().targetFrameRate = 30;
}

void GUIBasePopup::OnAnimationOut() {
    Engine& e = engine();
    e.screen().targetFrameRate = 60;
    Handle<BaseScreen> self = HandleAs<BaseScreen>();
    if (popupContent) {
        RectTransform* content = popupContent;
        e.tweens()
            .ToVector2(
                &content->gameObject(), [content] { return content->anchoredPosition(); },
                [content](Vector2 p) { content->SetAnchoredPosition(p); }, configures.startPos,
                configures.animOutTime)
            .SetEase(configures.animOutEase)
            .OnComplete([self] {
                if (self) self->OnAnimationOutEnd();
            });
    }
    if (!m_backgroundShadow) m_backgroundShadow = gameObject().GetComponent<Image>();
    // The shadow fades over the in time, so it is still dimming when the content has left.
    if (m_backgroundShadow) FadeShadow(e, m_backgroundShadow, 0, configures.animInTime);
    if (!popupContent) BaseScreen::OnAnimationOut();
}

void GUIBasePopup::OnAnimationOutEnd() {
    Scene* scene = engine().scenes().activeScene();
    // Only the scene named Home goes back to 30; another scene, or no active scene, gets 60.
    engine().screen().targetFrameRate = scene && scene->name() == "Home" ? 30 : 60;
    BaseScreen::OnAnimationOutEnd();
}

}  // namespace Tolm::ScreenMgr
