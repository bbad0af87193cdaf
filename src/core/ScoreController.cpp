#include "core/ScoreController.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "core/PendingClear.h"
#include "engine/Ui.h"
#include "services/Consts.h"
#include "services/PrefsUtils.h"

namespace Tolm {

void ScoreController::Configure(Text* currentScoreText, Text* highScoreText) {
    m_CurrentScoreText = currentScoreText;
    m_HighScoreText = highScoreText;
}

void ScoreController::LoadSavedData() {
    // A score is never negative; a stored one that is reads as 0.
    m_CurrentScore = std::max(0, PrefsUtils::GetInt(Consts::PREFS_LAST_SCORE));
    m_HighScore = std::max(0, PrefsUtils::GetInt(Consts::PREFS_HIGH_SCORE));
    m_GotHighScore = false;
    m_Loaded = true;
    UpdateGUI();
}

void ScoreController::AddScore(int bonusScore) {
    // A stored score near the int limit must not wrap into a negative one.
    const int64_t sum = int64_t(m_CurrentScore) + bonusScore;
    m_CurrentScore =
        int(std::clamp<int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    if (m_CurrentScore > m_HighScore) {
        m_HighScore = m_CurrentScore;
        m_GotHighScore = true;
    }
    UpdateGUI();
}

int ScoreController::GetScoreByBrokenRowColCount(int brokenRowColCount) {
    switch (brokenRowColCount) {
        case 1:
            return 10;
        case 2:
            return 30;
        case 3:
            return 60;
        case 4:
            return 100;
        case 5:
            return 150;
        default:
            return brokenRowColCount >= 6 ? 40 * brokenRowColCount : 0;
    }
}

void ScoreController::Reset() {
    m_CurrentScore = 0;
    m_GotHighScore = false;
    m_HighScore = std::max(0, PrefsUtils::GetInt(Consts::PREFS_HIGH_SCORE));
    UpdateGUI();
    PrefsUtils::SetInt(Consts::PREFS_LAST_SCORE, 0);
    PrefsUtils::Save();
}

void ScoreController::HandleLose() {
    m_CurrentScore = 0;
    PrefsUtils::SetInt(Consts::PREFS_LAST_SCORE, 0);
    PrefsUtils::SetInt(Consts::PREFS_HIGH_SCORE, m_HighScore);
    PrefsUtils::Save();
}

void ScoreController::UpdateGUI() {
    if (m_CurrentScoreText) m_CurrentScoreText->SetText(std::to_string(m_CurrentScore));
    if (m_HighScoreText) m_HighScoreText->SetText(std::to_string(m_HighScore));
}

void ScoreController::OnApplicationFocus(bool hasFocus) {
    // Before start-up has read the stored scores, these zeros would overwrite them.
    if (hasFocus || !m_Loaded) return;
    // A score made inside the tutorial is not a game to come back to.
    if (!PrefsUtils::GetBool(Consts::PREFS_SHOWN_TUTORIAL)) m_CurrentScore = 0;
    // The bonus of lines still being cleared belongs to the saved game, whose board has them empty.
    const PendingClear* clearing = m_PendingClear.get();
    const int pending = m_CurrentScore > 0 && clearing ? clearing->pendingBonus() : 0;
    const int saved = m_CurrentScore + pending;
    PrefsUtils::SetInt(Consts::PREFS_LAST_SCORE, saved);
    PrefsUtils::SetInt(Consts::PREFS_HIGH_SCORE, std::max(m_HighScore, saved));
    PrefsUtils::Save();
}

void ScoreController::ReleaseReferences() {
    BaseBehaviour::ReleaseReferences();
    ReleaseFields(m_CurrentScoreText, m_HighScoreText, m_PendingClear, m_Loaded, m_CurrentScore, m_HighScore,
                  m_GotHighScore);
}

}  // namespace Tolm
