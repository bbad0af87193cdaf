// Where the board sits on the screen: clear of the header in every safe area the command line
// accepts.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/Board.h"
#include "core/GridElement.h"
#include "engine/Object.h"
#include "engine/Ui.h"
#include "flow/GameManager.h"
#include "support/GameFixture.h"
#include "ui/CanvasResize.h"
#include "ui/GameDisplay.h"

namespace Tolm::Testing {
namespace {

using BoardLayoutTest = GameTest;

TEST_F(BoardLayoutTest, TheBoardStaysBelowTheScoreAndTheHeaderBelowTheInsetInEverySafeArea) {
    const struct {
        const char* what;
        Rect safeArea;  // of the 720 x 1280 screen, origin bottom left
    } cases[] = {
        {"the whole screen", {0, 0, 720, 1280}},           {"the largest top inset", {0, 0, 720, 1120}},
        {"the largest bottom inset", {0, 120, 720, 1160}}, {"both", {0, 120, 720, 1000}},
        {"side insets and a notch", {60, 40, 600, 1120}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetSafeArea(c.safeArea);
        Restart();
        Vector3 corners[4];
        Game().display()->references().scoreRect->GetWorldCorners(corners);
        const float scoreBottom = corners[0].y;                  // screen pixels from the bottom
        const Vector2 topCell = CellOnScreen(0, GRID_SIZE - 1);  // pixels from the top
        const float boardTop = 1280 - (topCell.y - PixelsPerUnit() / 2);
        EXPECT_GE(scoreBottom, boardTop) << "the score reaches down onto the board";
        const Vector2 bottomCell = CellOnScreen(0, 0);
        EXPECT_LT(bottomCell.y + PixelsPerUnit() / 2, SlotOnScreen(0).y - PixelsPerUnit())
            << "the board reaches down onto the tray";

        // The header hangs from the safe area's top edge (raised with a bottom inset), on screen.
        const float raise = c.safeArea.y > 0 ? CanvasResize::BOTTOM_INSET_EXTRA : 0;
        const float safeTop = c.safeArea.y + raise + c.safeArea.height;
        for (RectTransform* rect :
             {Game().display()->references().pauseButtonRect, Game().display()->references().highscoreRect}) {
            rect->GetWorldCorners(corners);
            const float top = corners[1].y;
            EXPECT_LE(top, std::min(safeTop, 1280.0f))
                << rect->gameObject().name() << " is under the inset or off screen";
            EXPECT_GE(top, safeTop - 60)
                << rect->gameObject().name() << " does not follow the safe area's top edge";
        }
    }
}

}  // namespace
}  // namespace Tolm::Testing
