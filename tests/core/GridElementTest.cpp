/*
 * Drives one board cell and reads back what a player would see: the sprite, colour, scale and
 * rotation of its foreground, and the tweens behind them. The fixture takes the cell at (3, 4)
 * from the board of BoardTest, and the tests call the cell directly. Cell data and picture change
 * in separate steps, so several tests look at the moment between them. Animated tests advance time
 * with StepSeconds, check the picture midway, then check what is left at the end.
 */
#include <gtest/gtest.h>

#include "core/BoardFixture.h"
#include "engine/Tween.h"
#include "services/GlobalData.h"

namespace Tolm::Testing {
namespace {

class GridElementTest : public BoardTest {
protected:
    // The member initializers below run before this body but after the BoardTest base is built,
    // which is why cell can already be looked up through board.
    GridElementTest() { GlobalData::ResetToDefaults(); }

    SpriteRenderer& Foreground() { return *cell->foregroundRenderer(); }
    GameObject& ForegroundObject() { return cell->foregroundRenderer()->gameObject(); }

    GridElement* cell = board->GetElement(3, 4);
    const GridElementTypeData own = Data(GridElementType::Red);
    const GridElementTypeData piece = Data(GridElementType::Green);
    const Color half{1, 1, 1, 0.5f};
};

TEST_F(GridElementTest, FilledDataShowsOnlyOnceDisplayed) {
    cell->FillWithData(own);
    EXPECT_TRUE(cell->isFilled());
    EXPECT_EQ(cell->state(), GridElementState::FILLED);
    EXPECT_EQ(Foreground().sprite(), nullptr) << "the piece is still gliding in";
    cell->FillDisplay();
    EXPECT_EQ(Foreground().sprite(), own.icon);
    EXPECT_EQ(Foreground().color(), Color::White());
}

TEST_F(GridElementTest, PreviewShowsThePieceAndEndsOnTheCellsOwnLook) {
    const struct {
        const char* name;
        bool filled;
        GridElementState previewState;
        Color previewColor;
        // Sprite expected once the preview has ended: none for the empty cell, its own icon for
        // the filled one.
        SpritePtr after;
    } cases[] = {
        {"empty cell under the piece", false, GridElementState::EMPTY_HIGHLIGHT, half, nullptr},
        {"filled cell of a line", true, GridElementState::FILLED_HIGHLIGHT, Color::White(), own.icon},
    };
    for (const auto& c : cases) {
        // Both cases share one cell, so its data and its picture are each put back before the next
        // case.
        cell->ClearData();
        cell->ResetRender();
        if (c.filled) cell->FillDataAndUpdateDisplay(own);
        cell->Highlight(piece);
        EXPECT_EQ(cell->state(), c.previewState) << c.name;
        EXPECT_EQ(Foreground().sprite(), piece.icon) << c.name;
        EXPECT_EQ(Foreground().color(), c.previewColor) << c.name;
        cell->Unhighlight();
        // NORMAL is expected for the filled cell too, so after a preview state() does not tell
        // whether a cell is filled.
        EXPECT_EQ(cell->state(), GridElementState::NORMAL) << c.name;
        EXPECT_EQ(Foreground().sprite(), c.after) << c.name;
        EXPECT_EQ(Foreground().color(), Color::White()) << c.name;
    }
}

TEST_F(GridElementTest, UnhighlightWithoutPreviewKeepsTheSpriteAndWhitens) {
    cell->FillDataAndUpdateDisplay(own);
    // Changes the renderer behind the cell's back. With no preview to end, Unhighlight whitens the
    // colour but does not bring back the cell's own icon.
    Foreground().SetSprite(piece.icon);
    Foreground().SetColor(half);
    cell->Unhighlight();
    EXPECT_EQ(Foreground().sprite(), piece.icon);
    EXPECT_EQ(Foreground().color(), Color::White());
}

TEST_F(GridElementTest, PreviewThatChangesNothingLeavesThePictureAlone) {
    board->UnhighlightAllElements();
    cell->Highlight(piece);
    const uint64_t before = E().visualVersion();
    cell->Highlight(piece);
    EXPECT_EQ(E().visualVersion(), before) << "same preview again";
    cell->Unhighlight();
    const uint64_t afterPreview = E().visualVersion();
    // Shows that the version does move on a real change, which gives the two equality checks their
    // meaning.
    EXPECT_GT(afterPreview, before);
    board->UnhighlightAllElements();
    EXPECT_EQ(E().visualVersion(), afterPreview) << "a board without previews";
}

TEST_F(GridElementTest, AnimatedSuggestionPulsesUntilRemoved) {
    cell->HighlightSuggestion(true);
    EXPECT_EQ(Foreground().sprite(), highlightSprite);
    EXPECT_EQ(Foreground().alpha(), 0.0f);
    StepSeconds(0.5f);
    const float rising = Foreground().alpha();
    EXPECT_GT(rising, 0.5f);
    StepSeconds(1.5f);
    EXPECT_LT(Foreground().alpha(), rising) << "fading out again";
    StepSeconds(1.0f);
    EXPECT_TRUE(Tweens::IsTweening(cell->lastHighlightAnimationId())) << "loops without end";

    // Marks the cell again while the first pulse still runs. A pulse left over would go on
    // changing the alpha, so the colour is checked half a second after the removal.
    cell->HighlightSuggestion(true);
    cell->UnhighlightSuggestion();
    StepSeconds(0.5f);
    EXPECT_FALSE(Tweens::IsTweening(cell->lastHighlightAnimationId())) << "a second mark left a pulse behind";
    EXPECT_EQ(Foreground().sprite(), nullptr);
    EXPECT_EQ(Foreground().color(), Color::White());
}

TEST_F(GridElementTest, SuggestionLeavesAFilledCellAlone) {
    cell->FillDataAndUpdateDisplay(own);
    cell->HighlightSuggestion(true);
    EXPECT_EQ(Foreground().sprite(), own.icon);
    EXPECT_FALSE(Tweens::IsTweening(cell->lastHighlightAnimationId()));
    cell->UnhighlightSuggestion();
    EXPECT_EQ(Foreground().sprite(), own.icon);

    GridElement* empty = board->GetElement(0, 0);
    empty->HighlightSuggestion(false);
    EXPECT_EQ(empty->foregroundRenderer()->color(), Color::White()) << "a still mark is opaque";
}

TEST_F(GridElementTest, BreakSpinsTheTileAwayTheLongWay) {
    cell->FillDataAndUpdateDisplay(own);
    cell->Break(own);
    EXPECT_TRUE(cell->isFilled()) << "a filled cell does not break";
    EXPECT_FALSE(Tweens::IsTweening(cell->foregroundScaleAnimationId()));

    // Clears the data only; the sprite stays drawn, and that is what Break animates.
    cell->ClearData();
    cell->SetBreakingTime(0.2f);
    cell->Break(own);
    EXPECT_EQ(cell->breakingTime(), -1.0f);
    StepSeconds(GlobalData::BREAK_BLOCK_SCALE_TIME * 0.75f);
    EXPECT_LT(ForegroundObject().localScale().x, 0.9f);
    // An even turn would stand at 270 * 0.75 = 202.5 here. Going back by 90 would give -67.5, or
    // 292.5 counted upward, outside the window.
    const float rotation = ForegroundObject().localRotationZ();
    EXPECT_GT(rotation, 150.0f) << "turning through 270, not back by 90";
    EXPECT_LT(rotation, 250.0f);
    EXPECT_EQ(Foreground().sprite(), own.icon) << "the tile still drawn is what spins";

    // The remaining quarter plus a small margin, so the end of the animation has run and left the
    // foreground ready for another tile.
    StepSeconds(GlobalData::BREAK_BLOCK_SCALE_TIME * 0.25f + 0.05f);
    EXPECT_EQ(Foreground().sprite(), nullptr);
    EXPECT_EQ(ForegroundObject().localScale(), Vector3::one());
    EXPECT_EQ(ForegroundObject().localRotationZ(), 0.0f);
}

TEST_F(GridElementTest, PlacingOnABreakingCellShowsTheTileUpright) {
    cell->FillDataAndUpdateDisplay(own);
    cell->ClearData();
    cell->Break(own);
    StepSeconds(GlobalData::BREAK_BLOCK_SCALE_TIME / 2);
    // Makes sure the break is really caught mid-turn; otherwise the upright check at the end would
    // prove nothing.
    ASSERT_NE(ForegroundObject().localRotationZ(), 0.0f);

    cell->FillWithData(piece);
    cell->FillDisplay();
    // Long enough for the old break to have reached its end, where it would have removed the
    // sprite, now the new piece's.
    StepSeconds(GlobalData::BREAK_BLOCK_SCALE_TIME);
    EXPECT_TRUE(cell->isFilled());
    EXPECT_EQ(Foreground().sprite(), piece.icon);
    EXPECT_EQ(ForegroundObject().localScale(), Vector3::one());
    EXPECT_EQ(ForegroundObject().localRotationZ(), 0.0f);
}

}  // namespace
}  // namespace Tolm::Testing
