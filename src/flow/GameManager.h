// The game controller: owns the state machine and the start-up, losing and new-game routines.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/GridTypes.h"
#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/Task.h"
#include "core/GameTypes.h"
#include "base/Singleton.h"
#include "core/PendingClear.h"
#include "flow/TutorialData.h"
#include "pieces/PlacementLoop.h"
#include "ui/GameSession.h"

namespace Tolm {

class Block;
class BlockSpawner;
class Board;
class Camera;
class CrossPromotionController;
class GameDisplay;
class GridElement;
class GridElementTypeSetting;
class PlayerInput;
class ScoreController;
class TutorialController;
struct FloatingScoreColorSetting;
struct HighlightTextEffectColorSetting;

class GameManager final : public Singleton<GameManager>,
                          public GameSession,
                          public PlacementLoop,
                          public PendingClear {
public:
    // Scene references, set by the scene assembly before Awake.
    struct References {
        Board* board = nullptr;
        BlockSpawner* spawner = nullptr;
        PlayerInput* input = nullptr;
        ScoreController* score = nullptr;
        TutorialController* tutorial = nullptr;
        GameDisplay* display = nullptr;
        Camera* camera = nullptr;
        CrossPromotionController* crossPromotion = nullptr;  // may be null
        const GridElementTypeSetting* gridElementTypeSettingVer1 = nullptr;
        const GridElementTypeSetting* gridElementTypeSettingVer2 = nullptr;
        const GridElementTypeSetting* gridElementTypeSettingVer3 = nullptr;
        const FloatingScoreColorSetting* floatingScoreColorSetting = nullptr;
        const HighlightTextEffectColorSetting* highlightTextEffectColorSetting = nullptr;
    };
    void Configure(const References& references);

    Board* board() const { return m_Board; }
    BlockSpawner* spawner() const { return m_Spawner; }
    GameDisplay* display() const { return m_Display; }
    CrossPromotionController* crossPromotion() const { return m_CrossPromotionController; }
    PlayerInput* input() const override { return m_Input; }
    ScoreController* score() const { return m_Score; }
    TutorialController* tutorial() const { return m_Tutorial; }
    bool isCompletelyLoaded() const { return m_IsCompletelyLoaded; }
    void SetIsCompletelyLoaded(bool value) { m_IsCompletelyLoaded = value; }
    bool isRemoteFetched() const { return m_IsRemoteFetched; }
    void SetIsRemoteFetched(bool value) { m_IsRemoteFetched = value; }
    GridElementSettingVer gridElementSettingVer() const override { return m_GridElementSettingVer; }
    void SetGridElementSettingVer(GridElementSettingVer ver) override { m_GridElementSettingVer = ver; }
    const FloatingScoreColorSetting* floatingScoreColorSetting() const { return m_FloatingScoreColorSetting; }
    const HighlightTextEffectColorSetting* highlightTextEffectColorSetting() const {
        return m_HighlightTextEffectColorSetting;
    }
    ScreenType screenType() const { return m_ScreenType; }
    void SetScreenType(ScreenType type) { m_ScreenType = type; }
    int placedBlockCount() const { return m_PlacedBlockCount; }
    GameState state() const override { return m_State; }
    const GridElementTypeSetting& gridElementTypeSetting() const;
    int blockTypeCount() const;
    bool isOnTutorialMode() const override { return m_CurrentTutorialData.has_value(); }
    const std::optional<TutorialData>& currentTutorialData() const { return m_CurrentTutorialData; }

    void StartUp();
    void Losing();
    void Lose();
    // False when refused: a new game is already starting, or the tutorial runs.
    bool Replay(PreloadGameType type) override;
    void ReplayAfterGameOver();
    void PreloadGameByMasterType(PreloadGameType type);
    void ConfigureBoardPositions();
    void CleanBoard();

    // The drag-and-place loop, driven by touch input with a tray slot and a world position.
    void SelectBlock(int index, Vector3 worldPosition) override;
    void MoveBlock(int index, Vector3 worldPosition) override;
    void HandleMovingBlock(Block* block, Vector3 worldPosition);
    void HandleHeldBlockMoved(Block& block);
    void CalculateBreakingElements(Block* block);
    void HighlightCheckingElements(const GridElementTypeData& typeData);
    void UnhighlightCheckingElements();
    void UnselectBlock(int index, Vector3 worldPosition, bool hasCanceled) override;
    void HighlightLastBlock();
    bool CheckAvailableSpaceForBlocks();
    void MoveBackBlock(int index);
    void MoveBackAllBlocks();

    // The tutorial: the next step set up on the board and tray, or the tutorial ended.
    void HandleTutorial();
    // The targets' bounds in the board's local units; x and y are the centre.
    Rect GetTutorialTargetUnitRect() const;
    float UnitToPixel(float unit) const;
    void SetTutorialTargetSortingOrders();
    void ResetTutorialTargetSortingOrders();

    // The board and score as they will stand once the running placement has cleared its lines.
    bool IsPendingClear(const GridElement* element) const override;
    int pendingBonus() const override { return m_PendingBonus; }
    // The last drop evaluation: whether the drop is legal and how many lines it completes.
    bool canPlaceBlock() const { return m_CanPlaceBlock; }
    int brokenLines() const { return m_BrokenLines; }
    bool isPlacingBlock() const { return m_PlacingBlock; }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationFocus(bool hasFocus) override;
    void ReleaseReferences() override;

private:
    Task DoStartUp();
    Task DoLosing();
    Task DoReplay(PreloadGameType type);
    Task DoReplayAfterGameOver();
    Task DoPlaceBlock(int index);
    Task DoLazyLoadAndShowInterstitial();
    void ConfigureAds();
    // The first banner of a first run or a tutorial waits until the player has settled in.
    void RequestFirstBanner();
    Task DoTransition(float duration);
    bool IsRemoteAndAdsReady() const;
    // World units the safe area moves the header down (0 when it moves up or not at all).
    float HeaderDropBySafeArea() const;
    // A new game stops the placement and losing routines of the old one and takes back what
    // they hold, so they cannot deal, score or end the new game.
    void StopGameRoutines();
    void SaveGameInProgress();
    // Whether one of the tray's pieces can cover the current step's targets.
    bool CanPlayTutorialStep() const;
    // After a refused drop or a return to the game: the hand and the blinking targets again.
    void ShowTutorialHint();
    // The last step's leftover pieces go back to the pool before the first tray of the game.
    void ReturnTrayPieces();
    // The start counters and first-play date, before the first frame.
    void CountStart();
    void LogEventOpenGame();
    void LogEventGameOver(int spawnedCount, const std::string& blockIds);
    void LogEventReplayGameOver();
    void LogEventReplayPause();
    // Whole real seconds of play not yet added to the stored played time.
    int64_t PlayedSecondsSinceLastCount() const;
    void HandleFocusGained();
    void HideBannerAtClickLimit();
    bool IsPlayServicesAvailable(int& resultCode);
    int GetVersionCode();
    void InitFirebase();

    Board* m_Board = nullptr;
    BlockSpawner* m_Spawner = nullptr;
    PlayerInput* m_Input = nullptr;
    ScoreController* m_Score = nullptr;
    TutorialController* m_Tutorial = nullptr;
    GameDisplay* m_Display = nullptr;
    Camera* m_Camera = nullptr;
    CrossPromotionController* m_CrossPromotionController = nullptr;
    const GridElementTypeSetting* m_GridElementTypeSettingVer1 = nullptr;
    const GridElementTypeSetting* m_GridElementTypeSettingVer2 = nullptr;
    const GridElementTypeSetting* m_GridElementTypeSettingVer3 = nullptr;
    const FloatingScoreColorSetting* m_FloatingScoreColorSetting = nullptr;
    const HighlightTextEffectColorSetting* m_HighlightTextEffectColorSetting = nullptr;
    bool m_IsCompletelyLoaded = false;
    bool m_IsRemoteFetched = false;
    GridElementSettingVer m_GridElementSettingVer = GridElementSettingVer::VER_1;
    ScreenType m_ScreenType = ScreenType::NORMAL;
    std::vector<GridElement*> m_CheckingElements;
    std::vector<GridElement*> m_WillBreakElements;
    std::vector<GridElement*> m_WillBreakElementsContainOnPlacedBlock;
    std::vector<GridElement*> m_SuggestedElements;
    int m_BrokenLines = 0;
    bool m_CanPlaceBlock = false;
    bool m_PlacingBlock = false;
    int m_PlacedBlockCount = 0;
    int m_BrokenSessionCount = 0;
    // Held by value: the queue it came from has let go of it.
    std::optional<TutorialData> m_CurrentTutorialData;
    GameState m_State = GameState::StartUp;
    TaskState m_TaskState = TaskState::Idle;
    // Runs the placement and losing routines apart from the controller's own, so a new game can
    // stop them alone.
    Component* m_RoutineRunner = nullptr;
    Handle<Block> m_PlacingPiece;
    std::vector<GridElement*> m_PendingClearElements;
    int m_PendingBonus = 0;
    // Real seconds since start up to which played time was last added (at a focus loss).
    double m_PlayedTimeCountedUntil = 0;
};

}  // namespace Tolm
