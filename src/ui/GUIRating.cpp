/*
 * Plays the rating prompt's entrance and exit, either through the screen manager or directly. With
 * a manager, Show and Hide only ask it, and it comes back through the hooks set in Start to
 * PlayEntrance and PlayExit. The entrance blocks the board's touches and remembers their former
 * state for the exit to restore. When the entrance ends, or would have ended,
 * HandleShowedCompletely resets the two counters that are kept in the preferences.
 */
#include "ui/GUIRating.h"

#include "engine/Engine.h"
#include "engine/Links.h"
#include "engine/Object.h"
#include "engine/Services.h"
#include "engine/SystemBridge.h"
#include "engine/Tween.h"
#include "engine/Ui.h"
#include "pieces/PlayerInput.h"
#include "services/Consts.h"
#include "services/PrefsUtils.h"
#include "ui/PanelScreen.h"
#include "ui/ScreenManager.h"
#include "ui/SoundManager.h"

namespace Tolm {

namespace {

TweenHandle MoveY(RectTransform* rect, float y, float duration) {
    return Tweens::AnchorPosY(
        &rect->gameObject(), [rect] { return rect->anchoredPosition(); },
        [rect](Vector2 p) { rect->SetAnchoredPosition(p); }, y, duration);
}

TweenHandle FadeTo(Image* image, float alpha, float duration) {
    return Tweens::ToAlpha(
        &image->gameObject(), [image] { return image->color(); }, [image](Color c) { image->SetColor(c); },
        alpha, duration);
}

}  // namespace

void GUIRating::SetReferences(References references) {
    m_References = std::move(references);
}

void GUIRating::Start() {
    Configure();
    if (PanelScreen* screen = m_References.screen) {
        // The hooks hold a handle rather than this, so a call that comes after the prompt is gone
        // does nothing.
        const Handle<GUIRating> self = HandleAs<GUIRating>();
        screen->show = [self] {
            if (self) self->PlayEntrance();
        };
        screen->hide = [self](std::function<void()> hidden) {
            if (self) self->PlayExit(std::move(hidden));
        };
    }
}

void GUIRating::Configure() {
    const References& r = m_References;
    if (r.containerRectTrans) r.containerRectTrans->SetAnchoredPosition({0, HIDDEN_Y});
    if (r.likeButtonRectTrans) r.likeButtonRectTrans->gameObject().SetLocalScale({0, 0, 0});
    if (r.starContainerRectTrans) r.starContainerRectTrans->gameObject().SetLocalScale({0, 0, 0});
    // The cup keeps its full height and starts with no width, so it opens sideways, while the
    // stars and the button grow from a point.
    if (r.cupRectTrans) r.cupRectTrans->gameObject().SetLocalScale({0, 1, 0});
    if (r.shadowImage) {
        r.shadowImage->SetColor(Color{0, 0, 0, 0});
        r.shadowImage->SetEnabled(false);
    }
}

void GUIRating::Show() {
    ScreenMgr::ScreenManager* screens = m_References.screen ? m_References.screen->screenManager : nullptr;
    if (screens) {
        // A prompt already on the stack is not pushed a second time.
        if (!screens->IsOnStack(m_References.screen)) screens->ShowScreen(m_References.screen, true);
        return;
    }
    PlayEntrance();
}

void GUIRating::PlayEntrance() {
    m_Shown = true;
    if (PlayerInput* input = m_References.input) {
        // Has to be read before touches are switched off, or the exit would restore the blocked
        // state.
        m_TouchBeforeShow = input->canTouch();
        input->EnableTouch(false);
    }
    // Back to the hidden pose, as an earlier showing leaves the parts at full scale.
    Configure();
    const References& r = m_References;
    if (r.shadowImage) {
        r.shadowImage->SetEnabled(true);
        FadeTo(r.shadowImage, SHADOW_ALPHA, 0.1f);
    }
    if (!r.containerRectTrans || !r.cupRectTrans || !r.starContainerRectTrans || !r.likeButtonRectTrans)
        return;
    // A reference to the member, so the tweens added below belong to the sequence PlayExit can cut
    // short. The panel moves from 0 to 0.4 seconds, the cup grows from 0.3 to 0.7, the stars from
    // 0.7 to 1.1 and the button from 0.8 to 1.2, where the whole sequence ends.
    SequenceHandle& entrance = m_Entrance = Tweens::CreateSequence();
    entrance.Append(MoveY(r.containerRectTrans, 0, 0.4f).From(Vector2{0, HIDDEN_Y}).SetEase(Ease::OutBack));
    entrance.Insert(0.3f, Tweens::Scale(&r.cupRectTrans->gameObject(), 1.0f, 0.4f).SetEase(Ease::OutBack));
    entrance.Insert(
        0.7f, Tweens::Scale(&r.starContainerRectTrans->gameObject(), 1.0f, 0.4f).SetEase(Ease::OutBack));
    entrance.Insert(0.8f,
                    Tweens::Scale(&r.likeButtonRectTrans->gameObject(), 1.0f, 0.4f).SetEase(Ease::OutBack));
    // The sequence lives on its own: an early hide does not stop it, and its end still counts.
    entrance.OnComplete([self = HandleAs<GUIRating>()] {
        if (self) self->HandleShowedCompletely();
    });
}

void GUIRating::HandleShowedCompletely() {
    if (RectTransform* like = m_References.likeButtonRectTrans) {
        GameObject* button = &like->gameObject();
        // An endless pulse of two seconds a round, which PlayExit finds and kills by its id.
        Tweens::CreateSequence()
            .Append(Tweens::Scale(button, 1.1f, 1.0f))
            .Append(Tweens::Scale(button, 1.0f, 1.0f))
            .SetLoops(-1)
            .SetId(LIKE_BUTTON_SEQUENCE_ID);
    }
    PrefsUtils::SetInt(Consts::PREFS_RATING_OPENED_GAME_TIME, 0);
    PrefsUtils::SetInt(Consts::PREFS_RATING_LOSED_GAME_TIME, 0);
    PrefsUtils::Save();
}

void GUIRating::Hide() {
    ScreenMgr::ScreenManager* screens = m_References.screen ? m_References.screen->screenManager : nullptr;
    // A prompt that was shown without the manager is not on its stack and plays its exit directly.
    if (screens && screens->IsOnStack(m_References.screen)) {
        screens->Hide(m_References.screen);
        return;
    }
    PlayExit({});
}

void GUIRating::PlayExit(std::function<void()> hidden) {
    const References& r = m_References;
    // Touches are restored only by the first exit after an entrance; a further one must not
    // overwrite what the game has set since.
    if (m_Shown)
        if (PlayerInput* input = r.input) input->EnableTouch(m_TouchBeforeShow);
    m_Shown = false;
    Tweens::Kill(LIKE_BUTTON_SEQUENCE_ID);
    // Left running, the entrance would pull the panel back into view under the exit.
    if (m_Entrance.IsActive()) {
        // An exit 0.5 seconds into the 1.2 second entrance leaves 0.7 seconds for the task to
        // wait.
        const float remaining = m_Entrance.Duration() - m_Entrance.Elapsed();
        m_Entrance.Kill();
        StartTask(DoFinishEntrance(remaining));
    }
    // The callback waits for the panel to leave the view; with no panel to move it runs at once,
    // so the caller is not left waiting.
    if (r.containerRectTrans) {
        TweenHandle exit = MoveY(r.containerRectTrans, HIDDEN_Y, 0.3f).SetEase(Ease::InBack);
        if (hidden) exit.OnComplete(std::move(hidden));
    } else if (hidden) {
        hidden();
    }
    // The shadow is switched off only when its fade has ended, as it would vanish at once
    // otherwise.
    if (Image* shadow = r.shadowImage)
        FadeTo(shadow, 0, 0.1f).OnComplete([shadow] { shadow->SetEnabled(false); });
}

Task GUIRating::DoFinishEntrance(float seconds) {
    co_await WaitSeconds(seconds);
    HandleShowedCompletely();
}

void GUIRating::OpenRate() {
    SoundManager::Instance()->PlayClick();
    // Told before the link opens, so the game already knows about the trip to the store when focus
    // changes.
    if (m_References.onOpeningStore) m_References.onOpeningStore();
    const PlatformServices& services = engine().services();
    const std::string id = services.system ? services.system->applicationIdentifier() : std::string();
    if (services.links) services.links->OpenUrl(STORE_PAGE_PREFIX + id);
    // Records the press itself, whether or not there is a links service to open the page.
    PrefsUtils::SetInt(Consts::PREFS_CLICKED_RATE, 1);
    PrefsUtils::Save();
    Hide();
}

void GUIRating::ReleaseReferences() {
    BaseBehaviour::ReleaseReferences();
    ReleaseFields(m_References, m_Shown, m_TouchBeforeShow, m_Entrance);
}

}  // namespace Tolm
