#include "flow/GameManager.h"

#include "core/Board.h"
#include "core/ScoreController.h"
#include "engine/Engine.h"
#include "engine/Logger.h"
#include "engine/Render.h"
#include "services/Consts.h"
#include "services/PrefsUtils.h"
#include "supply/BlockSpawner.h"
#include "supply/BlockSetting.h"

namespace Tolm {

namespace {
constexpr int BANNER_POSITION_TOP = 0;
}  // namespace

void GameManager::Configure(const References& r) {
    m_Board = r.board;
    m_Spawner = r.spawner;
    m_Input = r.input;
    m_Score = r.score;
    m_Tutorial = r.tutorial;
    m_Display = r.display;
    m_Camera = r.camera;
    m_CrossPromotionController = r.crossPromotion;
    m_GridElementTypeSettingVer1 = r.gridElementTypeSettingVer1;
    m_GridElementTypeSettingVer2 = r.gridElementTypeSettingVer2;
    m_GridElementTypeSettingVer3 = r.gridElementTypeSettingVer3;
    m_FloatingScoreColorSetting = r.floatingScoreColorSetting;
    m_HighlightTextEffectColorSetting = r.highlightTextEffectColorSetting;
}

const GridElementTypeSetting& GameManager::gridElementTypeSetting() const {
    const GridElementTypeSetting* setting =
        m_GridElementSettingVer == GridElementSettingVer::VER_1   ? m_GridElementTypeSettingVer1
        : m_GridElementSettingVer == GridElementSettingVer::VER_2 ? m_GridElementTypeSettingVer2
                                                                  : m_GridElementTypeSettingVer3;
    assert(setting && "the scene assembly gives the controller its three art sets");
    return *setting;
}

int GameManager::blockTypeCount() const {
    return gridElementTypeSetting().GetBlockTypeCount();
}

void GameManager::Awake() {
    Singleton<GameManager>::Awake();
    if (destroyed()) return;
    Engine& e = engine();
    e.screen().targetFrameRate = 60;
    // The screen is 720 pixels wide whatever the window; every pixel conversion assumes it.
    if (m_Camera) e.screen().height = int(720.0f / m_Camera->aspect());
    e.screen().width = 720;
    m_State = GameState::StartUp;
    m_TaskState = TaskState::Idle;
}

void GameManager::Start() {
    const int opened = PrefsUtils::GetInt(Consts::PREFS_OPENED_GAME_TIME, 0) + 1;
    const int ratingOpened = PrefsUtils::GetInt(Consts::PREFS_RATING_OPENED_GAME_TIME, 0) + 1;
    PrefsUtils::SetInt(Consts::PREFS_OPENED_GAME_TIME, opened);
    PrefsUtils::SetInt(Consts::PREFS_RATING_OPENED_GAME_TIME, ratingOpened);
    Logger::SetCustomKey("opened_time", std::to_string(opened));
    if (PrefsUtils::GetString(Consts::PREFS_FIRST_TIME_PLAY_DATE, "").empty())
        PrefsUtils::SetString(Consts::PREFS_FIRST_TIME_PLAY_DATE, Time::Now().DateText());
    ConfigureBoardPositions();
}

void GameManager::Update() {
    if (m_State == GameState::Lose)
        Losing();
    else if (m_State == GameState::StartUp)
        StartUp();
}

void GameManager::StartUp() {
    if (m_TaskState == TaskState::Idle) StartTask(DoStartUp());
}

void GameManager::Losing() {
    // The losing routine arrives with the placement loop.
}

void GameManager::Lose() {
    m_State = GameState::Lose;
    m_TaskState = TaskState::Idle;
}

void GameManager::ConfigureBoardPositions() {
    if (!m_Board || !m_Camera) return;
    const float aspect = m_Camera->aspect();
    const bool top = PrefsUtils::GetInt(Consts::PREFS_BANNER_ADS_POSITION, 1) == BANNER_POSITION_TOP;
    const bool wide = aspect >= 0.55f;
    const float boardY = top ? (wide ? -0.9f : -1.2f) : (wide ? 1.48f : 1.15f);
    const float trayY = wide ? -7.2f : -7.3f;
    m_Board->gameObject().SetLocalPosition({0, boardY, 0});
    if (m_Spawner) m_Spawner->gameObject().SetLocalPosition({0, trayY, 0});
}

void GameManager::CleanBoard() {
    if (m_Board) m_Board->ClearElements();
}

Task GameManager::DoStartUp() {
    m_TaskState = TaskState::Running;
    const float limit = PrefsUtils::GetFloat(Consts::PREFS_LOADING_TIME, 3);

    bool boardReady = false;
    m_Board->Initialize([&boardReady] { boardReady = true; });
    while (!boardReady) co_await NextFrame();

    m_CheckingElements.clear();
    m_WillBreakElements.clear();
    m_WillBreakElementsContainOnPlacedBlock.clear();
    m_SuggestedElements.clear();
    m_BrokenLines = 0;
    m_PlacedBlockCount = 0;
    m_BrokenSessionCount = 0;
    m_Score->LoadSavedData();

    // The remote configuration and the ads stand in as ready at once until their services exist.
    while (!IsRemoteAndAdsReady() && Time::realtimeSinceStartup() <= limit) co_await NextFrame();

    engine().input().SetMultiTouchEnabled(false);

    const int diamond = PrefsUtils::GetInt(Consts::PREFS_DIAMOND_BLOCK_TYPE, 0);
    m_GridElementSettingVer = diamond == 0   ? GridElementSettingVer::VER_1
                              : diamond == 1 ? GridElementSettingVer::VER_2
                                             : GridElementSettingVer::VER_3;

    if (Time::realtimeSinceStartup() < limit) co_await WaitSeconds(0.5f);

    m_State = GameState::Playing;
    m_TaskState = TaskState::Idle;
}

bool GameManager::IsRemoteAndAdsReady() const {
    return true;
}

void GameManager::ReleaseReferences() {
    ReleaseFields(m_Board, m_Spawner, m_Input, m_Score, m_Tutorial, m_Display, m_Camera,
                  m_CrossPromotionController, m_GridElementTypeSettingVer1, m_GridElementTypeSettingVer2,
                  m_GridElementTypeSettingVer3, m_FloatingScoreColorSetting,
                  m_HighlightTextEffectColorSetting, m_IsCompletelyLoaded, m_IsRemoteFetched,
                  m_GridElementSettingVer, m_ScreenType, m_CheckingElements, m_WillBreakElements,
                  m_WillBreakElementsContainOnPlacedBlock, m_SuggestedElements, m_BrokenLines,
                  m_CanPlaceBlock, m_PlacingBlock, m_PlacedBlockCount, m_BrokenSessionCount,
                  m_CurrentTutorialData, m_State, m_TaskState);
}

}  // namespace Tolm
