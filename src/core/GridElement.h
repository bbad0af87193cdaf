// One board cell: its game data (colour, line-check role, break delay) and its two sprite layers.
#pragma once
#include <cstring>
#include <optional>
#include <string>

#include "base/BaseBehaviour.h"
#include "core/BoardState.h"
#include "core/GridTypes.h"
#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/Render.h"

namespace Tolm {

class Board;
class TweenHandle;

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
    // Its bit on the board whose cell it is at its coordinate; 0 for a cell of no board.
    CellBits boardBit() const { return m_BoardBit; }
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
    static inline const SpritePtr m_NoSprite;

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
    // Most cells of a hover keep the look of the last one, so that case is settled here inline.
    bool ShowPreview(const SpritePtr& icon) {
        if (!m_ForegroundRenderer) return false;
        const bool filled = typeData.has_value();
        m_State = filled ? GridElementState::FILLED_HIGHLIGHT : GridElementState::EMPTY_HIGHLIGHT;
        ShowPreviewLook(icon, filled ? m_WhiteColor : m_HalfTransparentColor);
        return true;
    }
    void EndPreview() {
        if (m_ForegroundRenderer) ShowPreviewLook(EndHighlightState(), m_WhiteColor);
    }
    // Back to NORMAL; the foreground's sprite after a highlight: an empty cell shows nothing again,
    // a filled one its own tile, any other state keeps its sprite. Needs the foreground layer.
    const SpritePtr& EndHighlightState() {
        const SpritePtr* sprite = &m_ForegroundRenderer->sprite();
        if (m_State == GridElementState::EMPTY_HIGHLIGHT)
            sprite = &m_NoSprite;
        else if (m_State == GridElementState::FILLED_HIGHLIGHT)
            sprite = typeData ? &typeData->icon : &m_NoSprite;
        m_State = GridElementState::NORMAL;
        return *sprite;
    }
    // ShowForeground for the preview, the board told when the mark came or went with the sprite.
    void ShowPreviewLook(const SpritePtr& sprite, Color color) {
        SpriteRenderer* layer = m_ForegroundRenderer;
        if (layer->sprite() == sprite) {
            // The preview's colours have no zero or NaN, so equal bits are exactly equal colours.
            const Color shown = layer->color();
            if (std::memcmp(&shown, &color, sizeof color) != 0) layer->SetColor(color);
            return;
        }
        // The layer trades sprites with the one this cell kept from its last change, so once a
        // preview has come and gone here its sprites change hands without reference counting.
        if (m_SpareSprite != sprite) m_SpareSprite = sprite;
        layer->SwapSpriteAndSetColor(m_SpareSprite, color);
        if ((sprite && sprite == m_HighlightSprite) != m_ShowsSuggestion) ToggleSuggestionMark();
    }
    void ToggleSuggestionMark();
    void SetLayerOrders(int background, int foreground);
    // The board hears of each change: of the data (the rules value) or of the preview or mark.
    void ReportDataToBoard() const;
    void ReportLookToBoard() const;
    TweenHandle FadeForeground(float alpha, float duration);

    SpriteRenderer* m_BackgroundRenderer = nullptr;  // child layers of this cell, live as long as it
    SpriteRenderer* m_ForegroundRenderer = nullptr;
    SpritePtr m_HighlightSprite;
    SpritePtr m_SpareSprite;  // the foreground's sprite before the preview's last change of it
    Handle<Board> m_Board;
    CellBits m_BoardBit = 0;  // its bit on the board whose cell it is at its coordinate, else 0
    GridElementState m_State = GridElementState::NORMAL;
    bool m_ShowsSuggestion = false;
    float m_BreakingTime = -1;
    std::string m_LastHighlightAnimationId;
    std::string m_ForegroundScaleAnimationId;
};

}  // namespace Tolm
