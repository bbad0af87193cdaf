#include "ui/GameDisplay.h"

#include <string>

#include "engine/Engine.h"
#include "engine/Ui.h"

namespace Tolm {

void GameDisplay::Configure(const References& references) {
    m_References = references;
}

void GameDisplay::UpdateLoadingProgress(float, float) {}

void GameDisplay::HideLoading() {}

Task GameDisplay::DoFade(float from, float to, float duration, std::function<void()> onDone) {
    Image* image = m_References.transition;
    if (image) {
        image->gameObject().SetActive(true);
        for (float t = 0; t < duration; t += Time::deltaTime()) {
            image->SetAlpha(Mathf::Lerp(from, to, duration > 0 ? t / duration : 1));
            co_await NextFrame();
        }
        image->SetAlpha(to);
        if (to <= 0) image->gameObject().SetActive(false);
    } else {
        co_await WaitSeconds(duration);
    }
    if (onDone) onDone();
}

void GameDisplay::ShowTransition(float duration, std::function<void()> onShown) {
    StartTask(DoFade(0, 1, duration, std::move(onShown)));
}

void GameDisplay::HideTransition(float duration) {
    StartTask(DoFade(1, 0, duration, nullptr));
}

void GameDisplay::ShowWaiting() {
    if (m_References.waiting) m_References.waiting->gameObject().SetActive(true);
}

void GameDisplay::HideWaiting() {
    if (m_References.waiting) m_References.waiting->gameObject().SetActive(false);
}

void GameDisplay::ShowGameOver(int score, int highScore, bool gotHighScore) {
    m_GameOverShown = true;
    if (m_References.gameOverScore) m_References.gameOverScore->SetText(std::to_string(score));
    if (m_References.gameOverHighScore)
        m_References.gameOverHighScore->SetText((gotHighScore ? "New best " : "Best ") +
                                                std::to_string(highScore));
    if (m_References.gameOver) m_References.gameOver->gameObject().SetActive(true);
}

void GameDisplay::HideGameOver() {
    m_GameOverShown = false;
    if (m_References.gameOver) m_References.gameOver->gameObject().SetActive(false);
}

void GameDisplay::ShowFloatingScore(int, Vector3, GridElementType) {}

void GameDisplay::HandleLose() {}

void GameDisplay::ReleaseReferences() {
    ReleaseFields(m_References, m_GameOverShown);
}

}  // namespace Tolm
