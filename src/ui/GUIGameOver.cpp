/*
 * Runs the game-over screen as a coroutine: Show starts DoShow, which switches the panel on, waits
 * for AnimateScore to count the score up and, for a new best, goes on to the sound, the badge and
 * the crown. The count and what follows it run in tasks of this behaviour, so Hide cuts them short
 * by stopping its tasks.
 */
#include "ui/GUIGameOver.h"

#include <algorithm>
#include <string>

#include "engine/Engine.h"
#include "engine/Tween.h"
#include "engine/Ui.h"
#include "ui/SoundManager.h"

namespace Tolm {

void GUIGameOver::Show(int currentScore, int highScore, bool isHighScore) {
    StartTask(DoShow(currentScore, highScore, isHighScore));
}

bool GUIGameOver::isShown() const {
    return m_References.container && m_References.container->activeSelf();
}

Task GUIGameOver::DoShow(int currentScore, int highScore, bool isHighScore) {
    m_References.container->SetActive(true);
    m_References.backgroundImage->SetEnabled(true);
    m_References.highScoreText->SetText(std::to_string(highScore));
    m_References.currentScoreText->SetText("0");
    // The badge may still be on from an earlier new best.
    if (m_References.newBestBadge) m_References.newBestBadge->SetActive(false);

    co_await AnimateScore(currentScore);

    if (isHighScore) {
        SoundManager::Instance()->PlayHighscore();
        if (m_References.newBestBadge) m_References.newBestBadge->SetActive(true);
        AnimateCrown();
    }
}

Task GUIGameOver::AnimateScore(int score) {
    Text* text = m_References.currentScoreText;
    // A score of 0 would make the step 0 / 0: nothing to count, so show it and stop.
    if (score <= 0) {
        text->SetText("0");
        co_return;
    }
    float shown = 0;
    const float duration = std::clamp(float(score) / 1000.0f, 0.0f, MAX_COUNT_UP_TIME);
    // Up to 2000 points the count takes score / 1000 seconds, which makes the step 20; above that
    // the time stays at 2 seconds and the step grows, so 5000 counts by 50.
    const float step = float(score) / duration * COUNT_UP_TICK;
    for (int count = 0; shown <= float(score); ++count) {
        text->SetText(std::to_string(int(shown)));
        shown += step;
        if (count % 2 == 1) SoundManager::Instance()->PlaySpin();
        co_await WaitSeconds(COUNT_UP_TICK);
    }
    // The loop shows only multiples of the step, so a score of 510 gets as far as 500 before this
    // line.
    text->SetText(std::to_string(score));
}

void GUIGameOver::AnimateCrown() {
    RectTransform* crown = m_References.crownRect;
    GameObject* object = &crown->gameObject();
    // Read before the tweens start, because the second half brings the crown back to this height.
    const float y0 = crown->anchoredPosition().y;
    auto get = [crown] { return crown->anchoredPosition(); };
    auto set = [crown](Vector2 p) { crown->SetAnchoredPosition(p); };
    Tweens::CreateSequence()
        .Insert(0, Tweens::Scale(object, 0.9f, 0.25f))
        .Insert(0, Tweens::AnchorPosY(object, get, set, y0 + 5, 0.25f))
        .Insert(0, Tweens::ShakeRotation(object, 1.2f, 1000, 40, 2, true))
        .Insert(1, Tweens::Scale(object, 0.7f, 0.25f))
        .Insert(1, Tweens::AnchorPosY(object, get, set, y0, 0.25f))
        .SetTarget(object);
}

void GUIGameOver::Hide() {
    StopAllTasks();
    m_References.container->SetActive(false);
    m_References.backgroundImage->SetEnabled(false);
}

void GUIGameOver::ReleaseReferences() {
    BaseBehaviour::ReleaseReferences();
    ReleaseFields(m_References);
}

}  // namespace Tolm
