// The drag-and-place loop of the game controller: hover evaluation, release and the placement
// routine that fills, scores, clears lines outward and refills the tray.
#include <algorithm>
#include <array>

#include "core/Board.h"
#include "core/BoardState.h"
#include "core/GridElement.h"
#include "core/ScoreController.h"
#include "engine/Engine.h"
#include "engine/FrameCode.h"
#include "engine/Pool.h"
#include "flow/GameManager.h"
#include "flow/TutorialController.h"
#include "pieces/Block.h"
#include "pieces/PlayerInput.h"
#include "services/Consts.h"
#include "services/GlobalData.h"
#include "services/PrefsUtils.h"
#include "supply/BlockSetting.h"
#include "supply/BlockSpawner.h"
#include "ui/GameDisplay.h"
#include "ui/SoundManager.h"

namespace Tolm {

namespace {

constexpr float HOVER_SCALE_ON_BREAKING_LINE = 1.0f;
constexpr float HOVER_SCALE = 0.85f;
constexpr float SETTLE_TIME_WITH_LINES = 0.05f;
constexpr float SETTLE_TIME = 0.15f;
// Pieces have a handful of squares; a larger one would be looked up square by square.
constexpr size_t MOST_SQUARES_LOOKED_UP_AT_ONCE = 16;

bool Contains(const std::vector<GridElement*>& cells, const GridElement* cell) {
    return std::find(cells.begin(), cells.end(), cell) != cells.end();
}

bool CoversTutorialTargets(const std::vector<GridElement*>& cells,
                           const std::vector<GridCoordinate>& targets) {
    return cells.size() == targets.size() &&
           std::all_of(cells.begin(), cells.end(), [&](const GridElement* cell) {
               return std::find(targets.begin(), targets.end(), cell->coordinate) != targets.end();
           });
}

}  // namespace

bool GameManager::IsPendingClear(const GridElement* element) const {
    return Contains(m_PendingClearElements, element);
}

void GameManager::SelectBlock(int index, Vector3 worldPosition) {
    Block* block = m_Spawner->GetBlock(index);
    if (block && block->canMove()) {
        SoundManager::Instance()->PlayChooseBlock();
        block->SetBlockMovingOffsetX(block->gameObject().position().x - worldPosition.x);
        block->HandleSelected(worldPosition);
        block->SetOnHeldMoved([this](Block& held) { HandleHeldBlockMoved(held); });
        if (isOnTutorialMode() && m_Tutorial) m_Tutorial->HideAnimation();
        m_Spawner->HandleSeletedBlock();
    }
    // The list keeps its cells so that a failed drop can show them again.
    for (GridElement* cell : m_SuggestedElements) cell->UnhighlightSuggestion();
}

TOLM_FRAME_CODE void GameManager::MoveBlock(int index, Vector3 worldPosition) {
    Block* block = m_Spawner->GetBlock(index);
    if (block && block->canMove()) HandleMovingBlock(block, worldPosition);
}

void GameManager::HandleMovingBlock(Block* block, Vector3 worldPosition) {
    // The piece moves toward the new target after the updates; the preview follows it there.
    block->HandleMoving(worldPosition);
}

TOLM_FRAME_CODE void GameManager::HandleHeldBlockMoved(Block& block) {
    // Every frame, finger resting or not: the preview shows what a release now would do.
    const auto& squares = block.elements();
    if (!m_PlacingBlock) {
        CalculateBreakingElements(&block);
        // The evaluation has just found the cell under each square (a legal drop) or previews no
        // line at all: the squares need not be looked up on the board a second time.
        const bool legal = m_CheckingElements.size() == squares.size() && !m_WillBreakElements.empty();
        for (size_t i = 0; i < squares.size(); ++i) {
            const bool onBreakingLine = legal && Contains(m_WillBreakElements, m_CheckingElements[i]);
            block.ScaleSingleChild(int(i), onBreakingLine ? HOVER_SCALE_ON_BREAKING_LINE : HOVER_SCALE);
        }
        return;
    }
    for (size_t i = 0; i < squares.size(); ++i) {
        const GridElement* cell = m_Board->GetElementByWorldPosition(squares[i]->position());
        const bool onBreakingLine = cell && Contains(m_WillBreakElements, cell);
        block.ScaleSingleChild(int(i), onBreakingLine ? HOVER_SCALE_ON_BREAKING_LINE : HOVER_SCALE);
    }
}

TOLM_FRAME_CODE void GameManager::CalculateBreakingElements(Block* block) {
    m_CheckingElements.clear();
    m_WillBreakElements.clear();
    m_WillBreakElementsContainOnPlacedBlock.clear();
    m_CanPlaceBlock = false;

    // Finding the cell under a square is most of a hover's cost: the first square off the board,
    // over a filled cell or over another square's cell already makes the drop illegal.
    const auto& squares = block->elements();
    const Board::CellLookup lookup(*m_Board, squares.empty() ? nullptr : squares.front()->parent());
    std::array<GridElement*, MOST_SQUARES_LOOKED_UP_AT_ONCE> under;
    const bool atOnce = squares.size() <= under.size();
    if (atOnce) lookup.UnderEach(squares, under.data());
    CellBits covered = 0;  // each cell is the board's own, at its own coordinate
    uint32_t rows = 0, columns = 0;
    for (size_t i = 0, count = squares.size(); i < count; ++i) {
        GridElement* cell = atOnce ? under[i] : lookup.Under(*squares[i]);
        const CellBits bit = cell ? cell->boardBit() : 0;
        if (!cell || cell->isFilled() || (covered & bit)) {
            m_Board->UnhighlightAllElements();
            return;
        }
        covered |= bit;
        rows |= 1u << cell->coordinate.y;
        columns |= 1u << cell->coordinate.x;
        m_CheckingElements.push_back(cell);
    }
    // In the tutorial only the step's targets take the piece; the shadow still shows where it is.
    if (isOnTutorialMode() &&
        !CoversTutorialTargets(m_CheckingElements, m_CurrentTutorialData->targetPositions)) {
        m_Board->HighlightDropPreview(m_CheckingElements, {}, block->typeData());
        return;
    }

    // The last hover's preview changes only where this one differs.
    const auto& breaking = m_Board->PreviewDrop(m_CheckingElements, covered, uint16_t(rows),
                                                uint16_t(columns), block->typeData(), m_BrokenLines);
    m_WillBreakElements.assign(breaking.begin(), breaking.end());
    // A legal drop has one checking cell per square, in square order: the cell under each square.
    if (!m_WillBreakElements.empty())
        for (GridElement* cell : m_CheckingElements)
            if (Contains(m_WillBreakElements, cell)) m_WillBreakElementsContainOnPlacedBlock.push_back(cell);
    m_CanPlaceBlock = true;
}

void GameManager::HighlightCheckingElements(const GridElementTypeData& typeData) {
    for (GridElement* cell : m_CheckingElements) cell->Highlight(typeData);
}

void GameManager::UnhighlightCheckingElements() {
    for (GridElement* cell : m_CheckingElements) cell->Unhighlight();
}

void GameManager::UnselectBlock(int index, Vector3, bool hasCanceled) {
    Block* block = m_Spawner->GetBlock(index);
    if (!block || !block->canMove()) return;
    if (!m_PlacingBlock) CalculateBreakingElements(block);
    block->HandleRelease();
    if (m_CanPlaceBlock && !m_PlacingBlock && !hasCanceled && !m_CheckingElements.empty()) {
        ++m_PlacedBlockCount;
        m_CanPlaceBlock = false;
        m_PlacingBlock = true;
        m_RoutineRunner->StartTask(DoPlaceBlock(index));
        if (isOnTutorialMode() && m_Tutorial) m_Tutorial->Hide();
        return;
    }
    SoundManager::Instance()->PlayPlacedFailed();
    UnhighlightCheckingElements();
    // A cancelled legal drop also previewed its lines; they must not keep the piece's colour.
    if (!m_PlacingBlock) m_Board->UnhighlightAllElements();
    block->MoveBack();
    m_CanPlaceBlock = false;
    m_BrokenLines = 0;
    if (isOnTutorialMode())
        ShowTutorialHint();
    else
        for (GridElement* cell : m_SuggestedElements) cell->HighlightSuggestion(true);
}

Task GameManager::DoPlaceBlock(int index) {
    std::vector<GridElement*> checking = m_CheckingElements;
    std::vector<GridElement*> breaking = m_WillBreakElements;
    m_CheckingElements.clear();
    m_WillBreakElements.clear();
    const int lines = m_BrokenLines;
    m_BrokenLines = 0;
    for (GridElement* cell : checking) cell->Unhighlight();

    Block* block = m_Spawner->GetBlock(index);
    m_Spawner->RemoveBlock(index);
    m_PlacingPiece = block->HandleAs<Block>();
    const GridElementTypeData colour = block->typeData();
    for (GridElement* cell : checking) cell->FillWithData(colour);
    m_Score->AddScore(int(block->relativeGridCoordinates().size()));
    // From here until the bonus is added, a save writes the game as it will stand afterwards.
    m_PendingClearElements = breaking;
    m_PendingBonus = breaking.empty() ? 0 : ScoreController::GetScoreByBrokenRowColCount(lines);

    const Vector3 target = block->gameObject().position() + (checking.front()->gameObject().position() -
                                                             block->elements().front()->position());
    Completion placed;
    block->PlaceBlock(target, placed.Callback());
    co_await placed;

    if (breaking.empty()) SoundManager::Instance()->PlayPlacedBlock();
    Completion settled;
    block->ScaleWithChildren(1, 1, breaking.empty() ? SETTLE_TIME : SETTLE_TIME_WITH_LINES,
                             settled.Callback());
    co_await settled;

    for (GridElement* cell : checking) cell->FillDisplay();
    for (GridElement* cell : breaking) cell->ClearData();
    // While steps remain each brings its own pieces; after the last one the game's first tray.
    const bool stepsLeft = isOnTutorialMode() && m_Tutorial && m_Tutorial->tutorialLeftCount() > 0;
    if (isOnTutorialMode() && !stepsLeft) {
        ReturnTrayPieces();
        m_Spawner->SpawnAllNewBlocks();
    } else if (!isOnTutorialMode() && !m_Spawner->AnyBlockLeft()) {
        m_Spawner->SpawnAllNewBlocks();
    }
    ResetTutorialTargetSortingOrders();
    const bool available = stepsLeft || CheckAvailableSpaceForBlocks();
    checking.clear();
    block->Reset();
    engine().pool().Despawn(&block->gameObject());
    m_PlacingPiece = nullptr;
    if (available) m_PlacingBlock = false;

    if (!breaking.empty()) {
        SoundManager::Instance()->PlayBreakMultipleBlocks(m_BrokenSessionCount);
        ++m_BrokenSessionCount;
        m_Score->AddScore(m_PendingBonus);
        m_PendingBonus = 0;
        m_PendingClearElements.clear();
        const Rect rect = BlockUtils::CalculateRect(m_WillBreakElementsContainOnPlacedBlock);
        const Vector3 centre{rect.x, rect.y, 0};
        if (m_Display)
            m_Display->ShowFloatingScore(ScoreController::GetScoreByBrokenRowColCount(lines), centre,
                                         colour.type);
        for (GridElement* cell : breaking) {
            Vector3 position = cell->gameObject().position();
            position.z = 0;
            cell->SetBreakingTime(Vector3::Distance(position, centre) * GlobalData::BREAK_TIME_STEP);
        }
        std::stable_sort(breaking.begin(), breaking.end(), [](const GridElement* a, const GridElement* b) {
            return a->breakingTime() < b->breakingTime();
        });
        float clock = breaking.front()->breakingTime();
        for (GridElement* cell : breaking) {
            while (clock <= cell->breakingTime()) {
                co_await NextFrame();
                clock += Time::deltaTime();
            }
            cell->Break(colour);
        }
        co_await WaitSeconds(GlobalData::BREAK_BLOCK_SCALE_TIME + 0.05f);
    }
    m_Spawner->CheckAndHighlightSuggestions();
    co_await NextFrame();
    HighlightLastBlock();
    if (!available) {
        Lose();
        if (m_Input) m_Input->EnableTouch(false);
    }
    HandleTutorial();
}

void GameManager::HighlightLastBlock() {
    if (!m_SuggestedElements.empty()) {
        for (GridElement* cell : m_SuggestedElements) cell->UnhighlightSuggestion();
        m_SuggestedElements.clear();
    }
    int count = 0;
    Block* last = nullptr;
    for (int slot = 0; slot < BlockSpawner::SLOT_COUNT; ++slot)
        if (Block* block = m_Spawner->GetBlock(slot)) {
            ++count;
            last = block;
        }
    const auto& spawnerSuggestions = m_Spawner->suggestedElements();
    if (!spawnerSuggestions.empty() && PrefsUtils::GetBool(Consts::PREFS_FIT_WITH_SUGGESTION)) {
        for (GridElement* cell : spawnerSuggestions) cell->HighlightSuggestion(true);
    } else if (count == 1 && m_Board->CheckIfAvailableOnlyOneSlotForBlock(*last, m_SuggestedElements)) {
        for (GridElement* cell : m_SuggestedElements) cell->HighlightSuggestion(true);
    }
}

bool GameManager::CheckAvailableSpaceForBlocks() {
    bool available = false;
    for (int slot = 0; slot < BlockSpawner::SLOT_COUNT; ++slot) {
        Block* block = m_Spawner->GetBlock(slot);
        if (!block) continue;
        if (m_Board->CheckIfAvailableForBlock(*block)) {
            available = true;
            block->EnableForTouch(true);
        } else {
            block->MoveBack();
            block->EnableForTouch(false);
        }
    }
    return available;
}

void GameManager::MoveBackBlock(int index) {
    if (Block* block = m_Spawner->GetBlock(index)) block->MoveBack();
}

void GameManager::MoveBackAllBlocks() {
    UnhighlightCheckingElements();
    // The lines a returned piece would have cleared lose its colour too.
    for (GridElement* cell : m_WillBreakElements) cell->Unhighlight();
    m_CheckingElements.clear();
    m_WillBreakElements.clear();
    m_CanPlaceBlock = false;
    m_BrokenLines = 0;
    for (int slot = 0; slot < BlockSpawner::SLOT_COUNT; ++slot) MoveBackBlock(slot);
}

}  // namespace Tolm
