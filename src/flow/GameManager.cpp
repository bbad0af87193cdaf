#include "flow/GameManager.h"

#include "core/Board.h"
#include "core/GridElement.h"
#include "core/SavedGame.h"
#include "core/ScoreController.h"
#include "engine/Engine.h"
#include "engine/FrameCode.h"
#include "engine/Json.h"
#include "engine/Logger.h"
#include "engine/Numbers.h"
#include "engine/Pool.h"
#include "engine/Render.h"
#include "engine/Resources.h"
#include "flow/IntroController.h"
#include "flow/TutorialController.h"
#include "pieces/Block.h"
#include "pieces/PlayerInput.h"
#include "services/AdmobManager.h"
#include "services/AnalyticsHelper.h"
#include "services/Consts.h"
#include "services/NotificationManager.h"
#include "services/PrefsUtils.h"
#include "services/RemoteConfigure.h"
#include "supply/BlockSetting.h"
#include "supply/BlockSpawner.h"
#include "ui/CanvasResize.h"
#include "ui/CrossPromotionController.h"
#include "ui/GameDisplay.h"
#include "ui/ScreenAspect.h"
#include "ui/SoundManager.h"

namespace Tolm {

namespace {

constexpr float TRANSITION_TIME = 0.2f;
constexpr float INTERSTITIAL_REQUEST_LIMIT = 3.0f;
// The rating prompt waits for the game-over screen's score to count up.
constexpr float RATING_DELAY = 1.5f;

// Owns the routines a new game must be able to stop on their own.
class GameRoutineRunner final : public Component {};

void LogAnalyticsEvent(const char* name) {
    AnalyticsHelper::LogEvent(name);
}

// The board document of a preset game, or none (logged when it is not a board document).
std::optional<nlohmann::ordered_json> ReadPresetBoard(Resources& resources, PreloadGameType type) {
    const char* name = type == PreloadGameType::MASTER3   ? "Board_Master_3"
                       : type == PreloadGameType::MASTER4 ? "Board_Master_4"
                       : type == PreloadGameType::MASTER6 ? "Board_Master_6"
                       : type == PreloadGameType::MASTER7 ? "Board_Master_7"
                                                          : "Board_Master_2";
    const std::optional<std::string> text = resources.LoadText(name);
    if (!text) return std::nullopt;
    std::string error;
    std::optional<nlohmann::ordered_json> root = ParseJson(*text, {}, &error);
    if (!root) Logger::LogError(std::string("Preset board ") + name + " is not a board document: " + error);
    return root;
}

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
    m_State = GameState::StartUp;
    m_TaskState = TaskState::Idle;
    m_RoutineRunner = e.CreateObject("GameRoutines", &gameObject())->AddComponent<GameRoutineRunner>();
    int resultCode = 0;
    if (IsPlayServicesAvailable(resultCode)) InitFirebase();
}

void GameManager::Start() {
    CountStart();
    ConfigureAds();
    ConfigureBoardPositions();
    if (m_Display) {
        m_Display->Configure();
        m_Display->ConfigureHeaderPositionByScreen();
    }
}

TOLM_FRAME_CODE void GameManager::Update() {
    if (m_State == GameState::Lose)
        Losing();
    else if (m_State == GameState::StartUp)
        StartUp();
}

void GameManager::StartUp() {
    if (m_TaskState == TaskState::Idle) StartTask(DoStartUp());
}

void GameManager::Losing() {
    if (m_TaskState == TaskState::Idle) m_RoutineRunner->StartTask(DoLosing());
}

void GameManager::Lose() {
    m_State = GameState::Lose;
    m_TaskState = TaskState::Idle;
}

bool GameManager::Replay(PreloadGameType type) {
    if (m_State == GameState::Replaying || isOnTutorialMode()) return false;
    StartTask(DoReplay(type));
    return true;
}

void GameManager::ReplayAfterGameOver() {
    if (m_State == GameState::Replaying) return;
    StartTask(DoReplayAfterGameOver());
}

void GameManager::PreloadGameByMasterType(PreloadGameType type) {
    m_Board->ClearElements();
    if (const std::optional<nlohmann::ordered_json> root = ReadPresetBoard(engine().resources(), type))
        m_Board->LoadBoardDataByJsonNode(*root);
}

void GameManager::ConfigureBoardPositions() {
    if (!m_Board || !m_Camera) return;
    const float aspect = m_Camera->aspect();
    const bool top = PrefsUtils::GetInt(Consts::PREFS_BANNER_ADS_POSITION) == Consts::BANNER_POSITION_TOP;
    const BoardLayout layout = BoardLayoutFor(aspect, top);
    m_Board->gameObject().SetLocalPosition({0, layout.boardY - HeaderDropBySafeArea(), 0});
    if (m_Spawner) m_Spawner->gameObject().SetLocalPosition({0, layout.trayY, 0});
}

float GameManager::HeaderDropBySafeArea() const {
    // The header hangs from the safe area's top edge: an inset at the top moves it down by the
    // inset, and the board must move down with it to stay clear of the score.
    const Screen& screen = engine().screen();
    const Vector2 pixels{float(screen.width), float(screen.height)};
    CanvasResize::Anchors anchors;
    if (!CanvasResize::SafeAreaAnchors(screen.safeArea, pixels, anchors)) return 0;
    const float dropPixels = (1 - anchors.max.y) * pixels.y;
    if (!(dropPixels > 0)) return 0;
    return dropPixels * 2 * m_Camera->orthographicSize() / pixels.y;
}

void GameManager::CleanBoard() {
    if (m_Board) m_Board->ClearElements();
}

Task GameManager::DoTransition(float duration) {
    if (!m_Display) co_return;
    Completion shown;
    m_Display->ShowTransition(duration, shown.Callback());
    co_await shown;
}

void GameManager::ConfigureAds() {
    AdmobManager* ads = AdmobManager::Instance();
    ads->Configure();
    // An ad taking the screen is why focus is lost next: the focus handler counts it as a click.
    ads->onAdOpening = [this](AdmobManager::AdKind kind) {
        m_ScreenType = kind == AdmobManager::AdKind::Banner ? ScreenType::CLICKED_BANNER_ADS
                                                            : ScreenType::CLICKED_INTERSTITIAL_ADS;
    };
}

void GameManager::RequestFirstBanner() {
    AdmobManager* ads = AdmobManager::Instance();
    if (isOnTutorialMode() || PrefsUtils::GetInt(Consts::PREFS_OPENED_GAME_TIME) < 2)
        ads->RequestBannerWithDelay(
            float(Consts::DELAY_SHOWING_BANNER_ON_FIRST_TIME - Time::realtimeSinceStartup()));
    else
        ads->RequestBanner();
}

Task GameManager::DoStartUp() {
    m_TaskState = TaskState::Running;
    const float limit = PrefsUtils::GetFloat(Consts::PREFS_LOADING_TIME);
    if (m_Display) m_Display->UpdateLoadingProgress(1, limit);

    Completion boardReady;
    m_Board->Initialize(boardReady.Callback());
    co_await boardReady;

    m_CheckingElements.clear();
    m_WillBreakElements.clear();
    m_WillBreakElementsContainOnPlacedBlock.clear();
    m_SuggestedElements.clear();
    m_BrokenLines = 0;
    m_PlacedBlockCount = 0;
    m_BrokenSessionCount = 0;
    m_Score->LoadSavedData();

    while (!IsRemoteAndAdsReady() && Time::realtimeSinceStartup() <= limit) co_await NextFrame();

    RemoteConfigure* remote = RemoteConfigure::Instance();
    remote->FetchBlockSpawningData();
    AnalyticsHelper::SetUserProperty("pr_spawn_roadmap", std::to_string(remote->spawnRuleId));
    remote->FetchRatingRule();
    // Each start schedules the reminders again from the latest contents, replacing the last set.
    NotificationManager::Instance()->SetupNotifications();
    if (m_CrossPromotionController) m_CrossPromotionController->LoadConfigs();
    m_Spawner->Initialize();

    const int diamond = PrefsUtils::GetInt(Consts::PREFS_DIAMOND_BLOCK_TYPE);
    m_GridElementSettingVer = diamond == 0   ? GridElementSettingVer::VER_1
                              : diamond == 1 ? GridElementSettingVer::VER_2
                                             : GridElementSettingVer::VER_3;

    if (m_Tutorial) m_Tutorial->Configure();
    HandleTutorial();
    if (!isOnTutorialMode()) {
        m_Board->LoadBoardData();
        m_Spawner->LoadSavedBlocks();
    }
    RequestFirstBanner();

    if (Time::realtimeSinceStartup() < limit) {
        if (m_Display) m_Display->UpdateLoadingProgress(1, 0.5f);
        co_await WaitSeconds(0.5f);
    }
    co_await DoTransition(TRANSITION_TIME);
    // The boot's loading screen lies over this one and goes under the same cover: lifting the
    // cover before it is gone would show it again, and the boot's own fade would then stay up.
    if (IntroController* boot = engine().FindObjectOfType<IntroController>(true)) {
        const Handle<IntroController> intro = boot->HandleAs<IntroController>();
        while (!m_IsCompletelyLoaded && intro && !intro->isDone()) co_await NextFrame();
    }
    if (m_Display) {
        m_Display->HideLoading();
        m_Display->HideTransition(TRANSITION_TIME);
    }
    // Not before: a piece dragged under a loading screen would be placed unseen.
    if (m_Input) m_Input->Configure();
    m_Spawner->ShowBlocks();

    bool available = true;
    if (!isOnTutorialMode()) {
        available = CheckAvailableSpaceForBlocks();
        HighlightLastBlock();
        // Only over a game that goes on: a restored game that is already over goes to its end.
        if (available && m_CrossPromotionController && m_CrossPromotionController->CanShowCrossPromotion()) {
            m_CrossPromotionController->Show();
            if (m_Input) m_Input->EnableTouch(false);
        }
    }
    m_State = GameState::Playing;
    m_TaskState = TaskState::Idle;
    // A restored game with no piece that fits is over: nothing else would end it.
    if (!available) {
        m_PlacingBlock = true;
        if (m_Input) m_Input->EnableTouch(false);
        Lose();
    }
}

bool GameManager::IsRemoteAndAdsReady() const {
    const bool remote = RemoteConfigure::s_InstanceExists() && RemoteConfigure::Instance()->hasFetched();
    return remote && AdmobManager::s_InstanceExists() && AdmobManager::Instance()->isInitialized();
}

Task GameManager::DoLazyLoadAndShowInterstitial() {
    AdmobManager* ads = AdmobManager::Instance();
    if (!ads->IsInterstitialLoaded()) {
        auto requesting = std::make_shared<bool>(true);
        ads->RequestInterstitial(INTERSTITIAL_REQUEST_LIMIT, [requesting](bool) { *requesting = false; });
        if (m_Display) m_Display->ShowWaiting();
        while (*requesting) co_await NextFrame();
    }
    if (ads->IsInterstitialLoaded()) co_await ads->DoShowInterstitialUntilClosed();
    if (m_Display) m_Display->HideWaiting();
}

Task GameManager::DoLosing() {
    m_TaskState = TaskState::Running;
    const double start = Time::timeSinceLevelLoad();
    AdmobManager* ads = AdmobManager::Instance();
    if (!ads->IsInterstitialLoaded()) ads->RequestInterstitial(INTERSTITIAL_REQUEST_LIMIT);
    SoundManager::Instance()->PlayLose();

    const int losed = SaturatingAdd(PrefsUtils::GetInt(Consts::PREFS_LOSED_GAME_TIME), 1);
    PrefsUtils::SetInt(Consts::PREFS_LOSED_GAME_TIME, losed);
    PrefsUtils::SetInt(Consts::PREFS_RATING_LOSED_GAME_TIME,
                       SaturatingAdd(PrefsUtils::GetInt(Consts::PREFS_RATING_LOSED_GAME_TIME), 1));
    PrefsUtils::Save();
    Logger::SetCustomKey("losed_time", std::to_string(losed));
    if (losed <= 1)
        LogAnalyticsEvent("first_game_over");
    else
        LogEventGameOver(m_Spawner->spawnedCount(), m_Spawner->GetBlockIdsInString());
    if (m_Score->gotHighScore())
        AnalyticsHelper::SetUserProperty("pr_high_score", std::to_string(m_Score->highScore()));

    MoveBackAllBlocks();
    if (m_Input) m_Input->EnableEventSystem(true);

    const int finalScore = m_Score->currentScore();
    m_Score->HandleLose();
    m_Spawner->HandleLose();
    if (m_Display) m_Display->HandleLose();

    Completion grayed;
    m_Board->HandleLose(grayed.Callback());
    co_await grayed;

    co_await DoTransition(TRANSITION_TIME);
    auto waiting = [ads, start] {
        return !ads->IsInterstitialLoaded() &&
               Time::timeSinceLevelLoad() - start < INTERSTITIAL_REQUEST_LIMIT;
    };
    if (waiting() && m_Display) m_Display->ShowWaiting();
    while (waiting()) co_await NextFrame();
    if (ads->IsInterstitialLoaded()) co_await ads->DoShowInterstitialUntilClosed();

    if (m_Display) {
        m_Display->HideWaiting();
        m_Display->HideTransition(TRANSITION_TIME);
        m_Display->ShowGameOver(finalScore, m_Score->highScore(), m_Score->gotHighScore());
        m_Display->ShowRatingWithDelay(RATING_DELAY);
    }
}

void GameManager::StopGameRoutines() {
    m_RoutineRunner->StopAllTasks();
    // The board greys itself on its own task; once built, that is the only task it runs.
    if (m_Board && m_Board->isInitialized()) m_Board->StopAllTasks();
    if (Block* piece = m_PlacingPiece.get()) {
        piece->Reset();
        engine().pool().Despawn(&piece->gameObject());
    }
    m_PlacingPiece = nullptr;
    m_PendingClearElements.clear();
    m_PendingBonus = 0;
    // The previous game's last-piece hint must not come back on the new board.
    for (GridElement* cell : m_SuggestedElements) cell->UnhighlightSuggestion();
    m_SuggestedElements.clear();
    if (m_Display) m_Display->HideWaiting();
}

Task GameManager::DoReplay(PreloadGameType type) {
    if (m_Input) m_Input->EnableTouch(false);
    m_State = GameState::Replaying;
    StopGameRoutines();
    PrefsUtils::SetInt(Consts::PREFS_PLAYED_TIME_IN_SECOND_LAST_SESSION, 0);
    Logger::Log("Replay - Played Time: " +
                std::to_string(PrefsUtils::GetInt(Consts::PREFS_PLAYED_TIME_IN_SECOND_LAST_SESSION)));
    LogEventReplayPause();

    // The reset re-reads the stored high score, so one reached in this game is stored first.
    if (m_Score->highScore() > PrefsUtils::GetInt(Consts::PREFS_HIGH_SCORE)) {
        PrefsUtils::SetInt(Consts::PREFS_HIGH_SCORE, m_Score->highScore());
        PrefsUtils::Save();
    }
    // The saved game is replaced as a whole by the new one: a board left stored would come back
    // beside the new game's score and first tray, and a quit before the preset is laid out
    // would bring back an empty board.
    std::string presetBoard;
    if (type != PreloadGameType::NONE)
        if (const std::optional<nlohmann::ordered_json> root = ReadPresetBoard(engine().resources(), type))
            presetBoard = WriteBoardDocument(BoardDocumentFromJson(*root));
    PrefsUtils::SetString(Consts::PREFS_BOARD_SAVED_DATA, presetBoard);
    m_Spawner->Reset();
    m_Score->Reset();
    if (PrefsUtils::GetInt(Consts::PREFS_LOSED_GAME_TIME) >=
        PrefsUtils::GetInt(Consts::PREFS_LOSED_COUNT_FOR_SHOWING_ADS))
        co_await DoLazyLoadAndShowInterstitial();

    m_Spawner->LoadSavedBlocks();
    m_Spawner->SaveBlocks();
    m_Spawner->ShowBlocks();
    co_await DoTransition(TRANSITION_TIME);
    // Under the cover: a game over asked to be replaced stays up until the screen is black.
    if (m_Display) m_Display->HideGameOver();
    m_Board->ClearElements();
    if (type != PreloadGameType::NONE) PreloadGameByMasterType(type);

    m_CanPlaceBlock = true;
    m_PlacingBlock = false;
    m_BrokenLines = 0;
    m_PlacedBlockCount = 0;
    m_BrokenSessionCount = 0;
    if (m_Display) {
        m_Display->HideTransition(TRANSITION_TIME);
        m_Display->HideWaiting();
    }
    if (m_Input) m_Input->EnableTouch(true);
    m_State = GameState::Playing;
    m_TaskState = TaskState::Idle;
}

Task GameManager::DoReplayAfterGameOver() {
    m_State = GameState::Replaying;
    SoundManager::Instance()->PlayClick();
    StopGameRoutines();
    PrefsUtils::SetInt(Consts::PREFS_PLAYED_TIME_IN_SECOND_LAST_SESSION, 0);
    const int replays = PrefsUtils::GetInt(Consts::PREFS_TOTAL_REPLAY_GAME_OVER_TIME_COUNT);
    PrefsUtils::SetInt(Consts::PREFS_TOTAL_REPLAY_GAME_OVER_TIME_COUNT, SaturatingAdd(replays, 1));
    if (replays == 0)
        LogAnalyticsEvent("first_replay_game");
    else
        LogEventReplayGameOver();

    m_Board->ClearElements();
    m_Spawner->Reset();
    m_Score->Reset();
    co_await DoTransition(TRANSITION_TIME);
    if (m_Display) {
        m_Display->HideGameOver();
        m_Display->HideTransition(TRANSITION_TIME);
    }
    if (m_Input) m_Input->EnableTouch(true);
    m_CanPlaceBlock = true;
    m_PlacingBlock = false;
    m_BrokenLines = 0;
    m_PlacedBlockCount = 0;
    m_BrokenSessionCount = 0;
    m_Spawner->LoadSavedBlocks();
    m_Spawner->ShowBlocks();
    m_State = GameState::Playing;
    m_TaskState = TaskState::Idle;
}

void GameManager::SaveGameInProgress() {
    // The last piece of a tray is on its way to the board: the tray it would leave empty is
    // dealt now, so the saved game keeps its turn and shape counters, and for the board as the
    // placement leaves it, so it is the tray the placement itself would deal.
    // The tutorial deals its own trays and, after its last step, the first one of the game.
    if (m_PlacingPiece && !isOnTutorialMode() && !m_Spawner->AnyBlockLeft())
        m_Spawner->SpawnAllNewBlocks(m_PendingClearElements);
    m_Board->SaveBoardData();
    m_Spawner->SaveBlocks();
    PrefsUtils::Save();
}

void GameManager::ReleaseReferences() {
    BaseBehaviour::ReleaseReferences();
    ReleaseFields(m_Board, m_Spawner, m_Input, m_Score, m_Tutorial, m_Display, m_Camera,
                  m_GridElementTypeSettingVer1, m_GridElementTypeSettingVer2, m_GridElementTypeSettingVer3,
                  m_FloatingScoreColorSetting, m_HighlightTextEffectColorSetting, m_IsCompletelyLoaded,
                  m_IsRemoteFetched, m_GridElementSettingVer, m_ScreenType, m_CheckingElements,
                  m_WillBreakElements, m_WillBreakElementsContainOnPlacedBlock, m_SuggestedElements,
                  m_BrokenLines, m_CanPlaceBlock, m_PlacingBlock, m_PlacedBlockCount, m_BrokenSessionCount,
                  m_CurrentTutorialData, m_State, m_TaskState, m_RoutineRunner, m_PlacingPiece,
                  m_PendingClearElements, m_PendingBonus, m_PlayedTimeCountedUntil);
    ReleaseFields(m_CrossPromotionController);
}

}  // namespace Tolm
