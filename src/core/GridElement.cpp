/*
 * Runs one cell of the board: its colour data, its two sprite layers and its animations. Data
 * changes and look changes (preview or suggestion mark) are reported to the Board separately, so
 * its bit sets follow the cell without scanning the grid. Data and display are separate steps too:
 * FillWithData blanks the layers until FillDisplay shows the icon, and ClearData leaves the old
 * tile visible for Break to shrink. Running tweens are found by per-cell ids and stopped before
 * something else takes over the foreground.
 */
#include "core/GridElement.h"

#include <cassert>

#include "core/Board.h"
#include "engine/Engine.h"
#include "engine/Logger.h"
#include "engine/Random.h"
#include "engine/Render.h"
#include "engine/Tween.h"
#include "services/GlobalData.h"

namespace Tolm {

namespace {
constexpr float BACKGROUND_SCALE = 0.98f;
constexpr float BREAK_TARGET_ROTATION = 270.0f;
}  // namespace

void GridElement::Configure(SpriteRenderer* backgroundRenderer, SpriteRenderer* foregroundRenderer,
                            SpritePtr highlightSprite) {
    assert(backgroundRenderer && foregroundRenderer && "a cell needs both sprite layers");
    // Break scales and turns the foreground's object and ResetRender rescales both layers, which
    // would distort the cell itself if a layer sat on it.
    assert(&backgroundRenderer->gameObject() != &gameObject() &&
           &foregroundRenderer->gameObject() != &gameObject() &&
           "the cell's layers belong on child objects: the cell's own transform places it on the board");
    m_BackgroundRenderer = backgroundRenderer;
    m_ForegroundRenderer = foregroundRenderer;
    m_HighlightSprite = std::move(highlightSprite);
    SetLayerOrders(NORMAL_BACKGROUND_ORDER, NORMAL_FOREGROUND_ORDER);
}

// The board must already hold this cell in its grid at that coordinate; otherwise m_BoardBit stays
// 0 and look changes go unreported. The bit is set before ResetRender because dropping a mark
// sprite there may already report.
void GridElement::Configure(GridCoordinate gridCoordinate, Board* board) {
    coordinate = gridCoordinate;
    m_Board = board ? board->HandleAs<Board>() : Handle<Board>();
    // The board's own cells only: worked out once, as a preview reports on every look change.
    m_BoardBit = board && board->GetElement(coordinate.x, coordinate.y) == this
                     ? Cells::Bit(coordinate.x, coordinate.y)
                     : CellBits(0);
    m_BreakingTime = -1;
    brokenState = BrokenElementState::NONE;
    typeData.reset();
    m_State = GridElementState::NORMAL;
    ResetRender();
    // The coordinate makes the ids distinct within a board, as in "highlight_last_slot_3_7", so
    // killing one cell's tween leaves its neighbours' running.
    const std::string suffix = std::to_string(coordinate.x) + "_" + std::to_string(coordinate.y);
    m_LastHighlightAnimationId = "highlight_last_slot_" + suffix;
    m_ForegroundScaleAnimationId = "foreground_scale_down_" + suffix;
    ReportDataToBoard();
    ReportLookToBoard();
}

void GridElement::ReportDataToBoard() const {
    if (Board* board = m_Board.get()) board->SyncCellData(*this);
}

void GridElement::ReportLookToBoard() const {
    if (!m_BoardBit) return;
    if (Board* board = m_Board.get()) {
        const bool previewed =
            m_State == GridElementState::EMPTY_HIGHLIGHT || m_State == GridElementState::FILLED_HIGHLIGHT;
        board->SyncCellLook(m_BoardBit, previewed, m_ShowsSuggestion);
    }
}

// Undoes what highlights, breaks and the lose effect do to the layers, but leaves the data alone:
// a filled cell looks empty afterwards until FillDisplay runs.
void GridElement::ResetRender() {
    if (!m_BackgroundRenderer || !m_ForegroundRenderer) return;
    m_BackgroundRenderer->SetSprite(nullptr);
    SetForegroundSprite(nullptr);
    m_ForegroundRenderer->SetColor(m_WhiteColor);
    m_BackgroundRenderer->gameObject().SetLocalScale({BACKGROUND_SCALE, BACKGROUND_SCALE, BACKGROUND_SCALE});
    GameObject& foreground = m_ForegroundRenderer->gameObject();
    foreground.SetLocalScale(Vector3::one());
    foreground.SetLocalRotationZ(0);
}

void GridElement::FillWithData(const GridElementTypeData& data) {
    typeData = data;
    // Set before the reports, so that filling a previewed cell also takes it out of the board's
    // preview set.
    m_State = GridElementState::FILLED;
    ReportDataToBoard();
    ReportLookToBoard();
    // A break still shrinking this cell stops where it is; the reset below shows the tile upright.
    Tweens::Kill(m_ForegroundScaleAnimationId);
    ResetRender();
}

void GridElement::FillDisplay() {
    // A suggestion fade left running would keep changing the alpha of the tile shown below.
    Tweens::Kill(m_LastHighlightAnimationId);
    if (!typeData || !m_ForegroundRenderer) return;
    SetForegroundSprite(typeData->icon);
    m_ForegroundRenderer->SetColor(m_WhiteColor);
}

void GridElement::FillDataAndUpdateDisplay(const GridElementTypeData& data) {
    FillWithData(data);
    FillDisplay();
}

void GridElement::ClearData() {
    typeData.reset();
    m_State = GridElementState::NORMAL;
    m_BreakingTime = -1;
    brokenState = BrokenElementState::NONE;
    ReportDataToBoard();
    ReportLookToBoard();
}

// Repeating the highlight on a cell already in that state reports nothing, even with another icon,
// unless the suggestion mark changed with it.
void GridElement::Highlight(const GridElementTypeData& data) {
    if (!m_ForegroundRenderer) return;
    const GridElementState before = m_State;
    const bool markChanged = ApplyHighlight(data.icon);
    if (m_State != before || markChanged) ReportLookToBoard();
}

void GridElement::Unhighlight() {
    if (!m_ForegroundRenderer) return;
    const GridElementState before = m_State;
    const bool markChanged = ApplyUnhighlight();
    if (before == GridElementState::EMPTY_HIGHLIGHT || before == GridElementState::FILLED_HIGHLIGHT ||
        markChanged)
        ReportLookToBoard();
}

void GridElement::ToggleSuggestionMark() {
    m_ShowsSuggestion = !m_ShowsSuggestion;
    ReportLookToBoard();
}

// Returns whether the suggestion mark changed and leaves reporting to the caller, so that a state
// change and a mark change go out as one report. A filled cell shows the icon in full, an empty
// one half transparent.
bool GridElement::ApplyHighlight(const SpritePtr& icon) {
    const bool filled = typeData.has_value();
    m_State = filled ? GridElementState::FILLED_HIGHLIGHT : GridElementState::EMPTY_HIGHLIGHT;
    return ShowForeground(icon, filled ? m_WhiteColor : m_HalfTransparentColor);
}

bool GridElement::ApplyUnhighlight() {
    return ShowForeground(EndHighlightState(), m_WhiteColor);
}

void GridElement::HighlightSuggestion(bool useAnimation) {
    if (typeData || !m_ForegroundRenderer) return;
    // A second mark on a marked cell would leave two endless fades fighting over one alpha.
    Tweens::Kill(m_LastHighlightAnimationId);
    SetForegroundSprite(m_HighlightSprite);
    m_ForegroundRenderer->SetColor(useAnimation ? m_TransparentColor : m_WhiteColor);
    m_ForegroundRenderer->gameObject().SetLocalScale(Vector3::one());
    if (!useAnimation) return;
    // Fades in over 1 second and out over 1.2, so a cycle takes 2.2 seconds. It repeats until
    // killed by its id, which is why FillDisplay and UnhighlightSuggestion both start with that
    // kill.
    Tweens::CreateSequence()
        .Append(FadeForeground(1.0f, 1.0f).SetEase(Ease::OutCubic))
        .Append(FadeForeground(0.0f, 1.2f).SetEase(Ease::InCubic))
        .SetLoops(-1, LoopType::Restart)
        .SetId(m_LastHighlightAnimationId);
}

void GridElement::UnhighlightSuggestion() {
    Tweens::Kill(m_LastHighlightAnimationId);
    if (!m_ForegroundRenderer) return;
    if (!typeData) SetForegroundSprite(nullptr);
    m_ForegroundRenderer->gameObject().SetLocalScale(Vector3::one());
    // The killed fade may have stopped at any alpha, so the colour is put back for whatever is
    // shown next.
    m_ForegroundRenderer->SetColor(m_WhiteColor);
}

// Animates only a cell whose data has been cleared beforehand; one that still has data, or was
// filled again in the meantime, is left untouched. The foreground sprite still shows the old tile,
// and that is what shrinks.
void GridElement::Break(const GridElementTypeData& /*data*/) {
    if (typeData || !m_ForegroundRenderer) return;
    ClearData();
    GameObject* foreground = &m_ForegroundRenderer->gameObject();
    const float duration = GlobalData::BREAK_BLOCK_SCALE_TIME;
    Tweens::CreateSequence()
        .Append(Tweens::Scale(foreground, 0.0f, duration).SetEase(Ease::InBack))
        .Join(Tweens::LocalRotateZ(foreground, BREAK_TARGET_ROTATION, duration, RotateMode::Full)
                  .SetEase(Ease::Linear))
        .SetId(m_ForegroundScaleAnimationId)
        .OnComplete([this] { ResetRender(); });
}

void GridElement::HandleLose(const SpritePtr& icon) {
    if (!m_BackgroundRenderer || !m_ForegroundRenderer) return;
    m_BackgroundRenderer->gameObject().SetLocalScale({BACKGROUND_SCALE, BACKGROUND_SCALE, BACKGROUND_SCALE});
    // The tile's sprite moves to the background before the icon replaces it in front; the other
    // way round, both layers would show the icon. The data stays, so the cell still counts as
    // filled.
    m_BackgroundRenderer->SetSprite(m_ForegroundRenderer->sprite());
    SetForegroundSprite(icon);
    m_ForegroundRenderer->SetColor(m_HalfTransparentColor);
    Random& random = engine().random();
    const float alpha = random.Range(0.8f, 1.0f);
    const float duration = random.Range(0.2f, 0.4f);
    // Each cell draws its own alpha and duration, so the fades do not run in step. This tween gets
    // no id, so the kills by id in this class do not reach it.
    FadeForeground(alpha, duration);
}

void GridElement::ChangeSortingOrderForNormal() {
    SetLayerOrders(NORMAL_BACKGROUND_ORDER, NORMAL_FOREGROUND_ORDER);
}

void GridElement::ChangeSortingOrderForTutorial() {
    SetLayerOrders(TUTORIAL_BACKGROUND_ORDER, TUTORIAL_FOREGROUND_ORDER);
}

TweenHandle GridElement::FadeForeground(float alpha, float duration) {
    SpriteRenderer* foreground = m_ForegroundRenderer;
    return Tweens::ToAlpha(
        &foreground->gameObject(), [foreground] { return foreground->color(); },
        [foreground](Color color) { foreground->SetColor(color); }, alpha, duration);
}

// The null test on `sprite` matters: without it, clearing a cell that has no highlight sprite
// would count as showing the mark.
void GridElement::SetForegroundSprite(const SpritePtr& sprite) {
    if (m_ForegroundRenderer->sprite() == sprite) return;
    m_ForegroundRenderer->SetSprite(sprite);
    // Whatever replaces the mark sprite ends the mark; the board keeps the list of marked cells.
    const bool marked = sprite && sprite == m_HighlightSprite;
    if (marked == m_ShowsSuggestion) return;
    m_ShowsSuggestion = marked;
    ReportLookToBoard();
}

bool GridElement::ShowForeground(const SpritePtr& sprite, Color color) {
    // Compared before the set, since afterwards the two would be equal. The colour is applied in
    // any case: the same icon may need another alpha.
    const bool spriteChanged = m_ForegroundRenderer->sprite() != sprite;
    m_ForegroundRenderer->SetSpriteAndColor(sprite, color);
    if (!spriteChanged) return false;
    const bool marked = sprite && sprite == m_HighlightSprite;
    if (marked == m_ShowsSuggestion) return false;
    m_ShowsSuggestion = marked;
    return true;
}

// Does nothing while a layer is missing, so Configure stores both renderers before calling it.
void GridElement::SetLayerOrders(int background, int foreground) {
    if (!m_BackgroundRenderer || !m_ForegroundRenderer) return;
    m_BackgroundRenderer->SetSortingOrder(background);
    m_ForegroundRenderer->SetSortingOrder(foreground);
}

void GridElement::ReleaseReferences() {
    BaseBehaviour::ReleaseReferences();
    ReleaseFields(m_BackgroundRenderer, m_ForegroundRenderer, m_HighlightSprite, m_SpareSprite, m_Board,
                  m_BoardBit, typeData, coordinate, brokenState, m_State, m_ShowsSuggestion, m_BreakingTime,
                  m_LastHighlightAnimationId, m_ForegroundScaleAnimationId);
}

}  // namespace Tolm
