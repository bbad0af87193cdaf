// The game controller's side of the tutorial: it advances the steps, sets each one up on the
// board and the tray, and turns the target cells into the overlay's frame.
#include <algorithm>

#include "core/Board.h"
#include "core/GridElement.h"
#include "engine/Engine.h"
#include "engine/Logger.h"
#include "engine/Pool.h"
#include "engine/Render.h"
#include "engine/ScreenSize.h"
#include "engine/Ui.h"
#include "flow/GameManager.h"
#include "flow/TutorialController.h"
#include "pieces/Block.h"
#include "services/AnalyticsHelper.h"
#include "services/Consts.h"
#include "services/PrefsUtils.h"
#include "supply/BlockSpawner.h"
#include "ui/CanvasResize.h"
#include "ui/GameDisplay.h"

namespace Tolm {

namespace {

// The tray, the bottom inset and the score, which the step's line keeps clear of.
TutorialController::MessageRoom MessageRoomOf(const BlockSpawner& spawner, const Camera* camera,
                                              const GameDisplay* display, const Screen& screen) {
    TutorialController::MessageRoom room;
    room.tray = spawner.RestingTrayBounds();
    // Without a camera there is no way to get world heights, so just the tray is filled in and the
    // other fields keep their defaults.
    if (!camera) return room;
    CanvasResize::Anchors anchors;
    // The anchor is a fraction of the screen height: 0.05 on a 2000 pixel screen puts the bottom
    // at 100 pixels. If no anchors can be worked out, the screen's own lower edge is used.
    const float bottom =
        CanvasResize::SafeAreaAnchors(screen.safeArea, {float(screen.width), float(screen.height)}, anchors)
            ? anchors.min.y * float(screen.height)
            : 0;
    room.safeBottom = camera->ScreenToWorldPoint({0, bottom}).y;
    if (display && display->references().scoreRect) {
        Vector3 corners[4];
        display->references().scoreRect->GetWorldCorners(corners);
        // The corner is taken as a screen point, so it goes through the camera to reach the same
        // world units as the safe bottom.
        room.headerBottom = camera->ScreenToWorldPoint(corners[0].xy()).y;
    }
    return room;
}

}  // namespace

// DoPlaceBlock calls this at the end of each placement. It does nothing once the tutorial is
// marked as shown, and otherwise brings up the next step or closes the tutorial.
void GameManager::HandleTutorial() {
    if (PrefsUtils::GetBool(Consts::PREFS_SHOWN_TUTORIAL)) return;
    // The old targets lose their highlight first, since their coordinates are gone once the next
    // step replaces the data.
    if (m_CurrentTutorialData)
        for (GridCoordinate target : m_CurrentTutorialData->targetPositions)
            if (GridElement* cell = m_Board->GetElement(target.x, target.y)) cell->UnhighlightSuggestion();

    // Each pass asks for a step and leaves the loop with one that can be played. Skipping relies
    // on GetTutorial moving on from call to call.
    for (;;) {
        m_CurrentTutorialData = m_Tutorial ? m_Tutorial->GetTutorial() : std::nullopt;
        if (!m_CurrentTutorialData) {
            if (PrefsUtils::GetBool(Consts::PREFS_CAN_SHOW_TUTORIAL)) {
                AnalyticsHelper::LogEvent("tut_step3_finish");
                AnalyticsHelper::LogEvent("finish_tutorial");
            }
            if (m_Tutorial) m_Tutorial->Hide();
            // Stored so that later calls return at the top. The current step is empty by now,
            // which also turns the sorting order methods into no-ops.
            PrefsUtils::SetBool(Consts::PREFS_SHOWN_TUTORIAL, true);
            PrefsUtils::Save();
            AnalyticsHelper::LogEvent("first_play_game");
            return;
        }
        // A step that brings no board is played on the cells as they stand after the one before.
        if (m_CurrentTutorialData->shouldUpdateBoard) {
            m_Board->LoadBoardDataByJsonNode(m_CurrentTutorialData->boardData);
            // The spawner balances colours by these counts once the game goes on from here.
            m_Board->ConfigureTypeCountCollection();
        }
        // Board and pieces must both be loaded before the check below, which tests these pieces
        // against this board.
        m_Spawner->LoadBlocksByJsonNode(m_CurrentTutorialData->blockData);
        m_Spawner->ShowBlocks();
        // A step no piece can finish would hold the player forever.
        if (CanPlayTutorialStep()) break;
        Logger::LogError("Tutorial: a step whose pieces cannot cover its targets on this board is skipped");
    }

    m_CheckingElements.clear();
    m_WillBreakElements.clear();
    const Rect rect = GetTutorialTargetUnitRect();
    // The rectangle is in the board's local units with x and y at its centre, so this point is the
    // middle of the targets in world space.
    const Vector3 target = m_Board->gameObject().TransformPoint({rect.x, rect.y, 0});
    const Vector2 piece = m_Spawner->GetTutorialBlockWorldPosition();
    m_Tutorial->Show(target.xy(), piece, UnitToPixel(rect.width), UnitToPixel(rect.height),
                     m_CurrentTutorialData->text,
                     MessageRoomOf(*m_Spawner, m_Camera, m_Display, engine().screen()));
    // The list now holds the step's targets, so ShowTutorialHint can light them again after
    // SelectBlock has put them out.
    m_SuggestedElements.clear();
    for (GridCoordinate coordinate : m_CurrentTutorialData->targetPositions) {
        GridElement* cell = m_Board->GetElement(coordinate.x, coordinate.y);
        cell->HighlightSuggestion(false);
        m_SuggestedElements.push_back(cell);
    }
    m_Tutorial->ShowAnimation(piece);
    // DoPlaceBlock undoes this through ResetTutorialTargetSortingOrders while the step is still
    // current.
    SetTutorialTargetSortingOrders();
}

// One fitting piece in the tray is enough, as a single drop has to cover all the targets.
bool GameManager::CanPlayTutorialStep() const {
    for (int slot = 0; slot < BlockSpawner::SLOT_COUNT; ++slot)
        if (const Block* block = m_Spawner->GetBlock(slot))
            if (CanCoverTargets(m_Board->state(), block->relativeGridCoordinates(),
                                m_CurrentTutorialData->targetPositions))
                return true;
    return false;
}

// Gives the box around the targets as centre and size. Cells at x 0 and x BLOCK_SIZE span from
// -0.5 to 1.5 block sizes, so the centre is 0.5 and the width 2. Without targets the result is an
// empty rectangle.
Rect GameManager::GetTutorialTargetUnitRect() const {
    if (!m_CurrentTutorialData || m_CurrentTutorialData->targetPositions.empty()) return {};
    Vector2 lo{}, hi{};
    bool first = true;
    for (GridCoordinate coordinate : m_CurrentTutorialData->targetPositions) {
        const GridElement* cell = m_Board->GetElement(coordinate.x, coordinate.y);
        const Vector2 at = cell->gameObject().localPosition().xy();
        const Vector2 cellLo{at.x - BLOCK_SIZE / 2, at.y - BLOCK_SIZE / 2};
        const Vector2 cellHi{at.x + BLOCK_SIZE / 2, at.y + BLOCK_SIZE / 2};
        // The first cell sets the box outright. Comparing it with the initial zeros would stretch
        // the box to the board's origin.
        lo = first ? cellLo : Vector2{std::min(lo.x, cellLo.x), std::min(lo.y, cellLo.y)};
        hi = first ? cellHi : Vector2{std::max(hi.x, cellHi.x), std::max(hi.y, cellHi.y)};
        first = false;
    }
    return {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, hi.x - lo.x, hi.y - lo.y};
}

float GameManager::UnitToPixel(float unit) const {
    const Camera* camera = m_Camera ? m_Camera : Camera::main();
    if (!camera) return 0;
    // Width over aspect is the view height in pixels, and the orthographic size is half that
    // height in units. With a width of 1080, aspect 0.5 and size 10, the half height is 1080
    // pixels, so one unit is 108.
    return (float(SCREEN_WIDTH) / camera->aspect()) * 0.5f * unit / camera->orthographicSize();
}

void GameManager::SetTutorialTargetSortingOrders() {
    if (!m_CurrentTutorialData) return;
    for (GridCoordinate coordinate : m_CurrentTutorialData->targetPositions)
        if (GridElement* cell = m_Board->GetElement(coordinate.x, coordinate.y))
            cell->ChangeSortingOrderForTutorial();
}

// Must run before HandleTutorial replaces the step, because the cells are found through its target
// positions.
void GameManager::ResetTutorialTargetSortingOrders() {
    if (!m_CurrentTutorialData) return;
    for (GridCoordinate coordinate : m_CurrentTutorialData->targetPositions)
        if (GridElement* cell = m_Board->GetElement(coordinate.x, coordinate.y))
            cell->ChangeSortingOrderForNormal();
}

void GameManager::ShowTutorialHint() {
    // While a step's piece is being placed its overlay is down until the next step comes up.
    if (!isOnTutorialMode() || !m_Tutorial || !m_Tutorial->isShown()) return;
    m_Tutorial->ShowAnimation(m_Spawner->GetTutorialBlockWorldPosition());
    for (GridElement* cell : m_SuggestedElements) cell->HighlightSuggestion(true);
}

// Empties the tray after the last step, so that DoPlaceBlock can spawn the game's first full set
// into free slots.
void GameManager::ReturnTrayPieces() {
    for (int slot = 0; slot < BlockSpawner::SLOT_COUNT; ++slot) {
        Block* block = m_Spawner->GetBlock(slot);
        if (!block) continue;
        // The slot lets go of the piece before the pool takes it back, so the tray does not keep a
        // despawned piece.
        m_Spawner->RemoveBlock(slot);
        block->Reset();
        engine().pool().Despawn(&block->gameObject());
    }
}

}  // namespace Tolm
