/*
 * Plays the points text through one tween sequence, then hands its object back to the pool. Show
 * sets position, text and transparency afresh because the object is reused; the sequence's end
 * calls HandleShowCompleted, which resets and despawns it.
 */
#include "ui/FloatingScore.h"

#include <string>

#include "engine/Engine.h"
#include "engine/Pool.h"
#include "engine/Render.h"
#include "engine/Tween.h"

namespace Tolm {

void FloatingScore::Show(Vector3 position, int score, GridElementType) {
    GameObject& self = gameObject();
    self.SetPosition(position);
    m_ScoreText->SetText(std::to_string(score));
    m_ScoreText->SetAlpha(0);

    TextMesh* text = m_ScoreText;
    auto alpha = [text, &self](float to, float duration) {
        return Tweens::ToFloat(
            &self, [text] { return text->alpha(); }, [text](float a) { text->SetAlpha(a); }, to, duration);
    };
    // InBack first moves against its direction, so the text rises a little before dropping to 5
    // below its start. The fades run inside that 0.8 s move: in from 0 to 0.05 s, out from 0.7 to
    // 0.8 s.
    Tweens::CreateSequence()
        .Append(Tweens::MoveY(&self, position.y - FALL_DISTANCE, RISE_AND_FALL_TIME).SetEase(Ease::InBack))
        .Insert(0, alpha(1, 0.05f))
        .Insert(0.7f, alpha(0, 0.1f))
        .SetId(SHOW_SEQUENCE_ID)
        .SetTarget(&self)
        .OnComplete([this] { HandleShowCompleted(); });
}

void FloatingScore::HandleShowCompleted() {
    m_ScoreText->SetText("");
    m_ScoreText->SetAlpha(1);
    gameObject().SetPosition(CACHED_ROOT_POSITION);
    engine().pool().Despawn(&gameObject());
}

void FloatingScore::OnDestroy() {
    BaseBehaviour::OnDestroy();
    // The id is shared: every floating score still showing stops here, before its end step.
    Tweens::Kill(SHOW_SEQUENCE_ID);
}

void FloatingScore::ReleaseReferences() {
    BaseBehaviour::ReleaseReferences();
    ReleaseFields(m_ScoreText);
}

}  // namespace Tolm
