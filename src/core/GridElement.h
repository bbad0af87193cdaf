// One board cell: its game data (colour, line-check role, break delay) and its two sprite layers.
#pragma once
#include <optional>
#include <string>

#include "base/BaseBehaviour.h"
#include "core/BoardState.h"
#include "core/GridTypes.h"
#include "engine/Handle.h"
#include "engine/Math.h"

namespace Tolm {

class Board;
class SpriteRenderer;
class TweenHandle;
using SpritePtr = std::shared_ptr<const Sprite>;

class GridElement final : public BaseBehaviour {
public:
    static constexpr int NORMAL_BACKGROUND_ORDER = 10;
    static constexpr int NORMAL_FOREGROUND_ORDER = 11;
    static constexpr int TUTORIAL_BACKGROUND_ORDER = 60;
    static constexpr int TUTORIAL_FOREGROUND_ORDER = 61;

    // Scene assembly: the layers live on child objects of the cell, so the foreground's scale and
    // rotation animate apart from the cell's position.
    void Configure(SpriteRenderer* backgroundRenderer, SpriteRenderer* foregroundRenderer,
                   SpritePtr highlightSprite);
    // One-time set-up by the board, which from then on hears of every change of the cell's data
    // and preview. A cell without a board (tests) keeps them to itself.
    void Configure(GridCoordinate gridCoordinate, Board* board = nullptr);

    bool isFilled() const { return typeData.has_value(); }
    // Draws the suggestion mark: its foreground shows the mark sprite.
    bool showsSuggestion() const { return m_ShowsSuggestion; }
    GridElementState state() const { return m_State; }
    float breakingTime() const { return m_BreakingTime; }
    void SetBreakingTime(float seconds) { m_BreakingTime = seconds; }
    SpriteRenderer* backgroundRenderer() const { return m_BackgroundRenderer; }
    SpriteRenderer* foregroundRenderer() const { return m_ForegroundRenderer; }
    const std::string& lastHighlightAnimationId() const { return m_LastHighlightAnimationId; }
    const std::string& foregroundScaleAnimationId() const { return m_ForegroundScaleAnimationId; }

    void FillWithData(const GridElementTypeData& data);
    void FillDisplay();
    void FillDataAndUpdateDisplay(const GridElementTypeData& data);
    void ClearData();
    void ResetRender();
    void Highlight(const GridElementTypeData& data);
    void Unhighlight();
    void HighlightSuggestion(bool useAnimation);
    void UnhighlightSuggestion();
    void Break(const GridElementTypeData& data);
    void HandleLose(const SpritePtr& icon);
    void ChangeSortingOrderForNormal();
    void ChangeSortingOrderForTutorial();

    // Set = filled. Change it only through the operations above, which keep the look in step.
    std::optional<GridElementTypeData> typeData;
    GridCoordinate coordinate;
    BrokenElementState brokenState = BrokenElementState::NONE;

protected:
    void ReleaseReferences() override;

private:
    friend class Board;
    static constexpr Color m_WhiteColor{1, 1, 1, 1};
    static constexpr Color m_TransparentColor{1, 1, 1, 0};
    static constexpr Color m_HalfTransparentColor{1, 1, 1, 0.5f};

    // The drag preview runs over every cell on each finger movement: unchanged values must not
    // mark the picture as changed.
    void SetForegroundSprite(const SpritePtr& sprite);
    // Sprite and colour in one step; true when the suggestion mark came or went with the sprite.
    bool ShowForeground(const SpritePtr& sprite, Color color);
    // The looks of Highlight and Unhighlight, the state set; true when the mark came or went.
    bool ApplyHighlight(const SpritePtr& icon);
    bool ApplyUnhighlight();
    // The drag preview as its board drives it, over many cells at once: the board keeps the
    // preview bits itself, so only a change of the mark is reported. Shown: false without a layer.
    bool ShowPreview(const SpritePtr& icon);
    void EndPreview();
    void SetLayerOrders(int background, int foreground);
    // The board hears of each change: of the data (the rules value) or of the preview or mark.
    void ReportDataToBoard() const;
    void ReportLookToBoard() const;
    TweenHandle FadeForeground(float alpha, float duration);

    SpriteRenderer* m_BackgroundRenderer = nullptr;  // child layers of this cell, live as long as it
    SpriteRenderer* m_ForegroundRenderer = nullptr;
    SpritePtr m_HighlightSprite;
    Handle<Board> m_Board;
    CellBits m_BoardBit = 0;  // its bit on the board whose cell it is at its coordinate, else 0
    GridElementState m_State = GridElementState::NORMAL;
    bool m_ShowsSuggestion = false;
    float m_BreakingTime = -1;
    std::string m_LastHighlightAnimationId;
    std::string m_ForegroundScaleAnimationId;
};

}  // namespace Tolm
