// Touches that end without a release, and presses that hit something other than a slot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Board.h"
#include "core/GridElement.h"
#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "flow/GameManager.h"
#include "pieces/Block.h"
#include "pieces/PlayerInput.h"
#include "platform/headless/HeadlessPlatform.h"
#include "supply/BlockSpawner.h"
#include "support/GameFixture.h"

namespace Tolm::Testing {
namespace {

constexpr Piece DOT{1, BlockAngle::ANGLE_0, GridElementType::Red};
const std::vector<std::string> EMPTY_BOARD(GRID_SIZE, "..........");

class PlayerInputTest : public GameTest {
protected:
    long Plays(const std::string& clip) {
        long count = 0;
        for (const auto& play : Platform().recordedAudio().plays()) count += play.clip == clip;
        return count;
    }
    bool RestsInItsSlot(int slot) const {
        const Block* piece = SlotPiece(slot);
        return piece && piece->gameObject().position() == piece->originalPosition() && !piece->isMoving();
    }
    // Touch goes off while the finger is down and comes back after it was lifted: the platform
    // never reports the release to the input.
    void LoseTheTouch(Vector2 at) {
        Game().input()->EnableTouch(false);
        Up(at);
        Game().input()->EnableTouch(true);
        Frames(2);
    }
};

TEST_F(PlayerInputTest, OnlyALostTouchThatHoldsAPieceCancelsADrop) {
    const struct {
        const char* what;
        bool pressOnSlot;
        bool cancels;
    } cases[] = {
        {"a touch that holds the piece", true, true},
        {"a touch on the board that picked nothing up", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetBoard(EMPTY_BOARD);
        SetTray({DOT, DOT, DOT});
        // An earlier pick-up of slot 0 that went back.
        Down(SlotOnScreen(0));
        Up(SlotOnScreen(0));
        Seconds(0.5);
        const long failedBefore = Plays("placed_failed");
        const Vector2 at = c.pressOnSlot ? SlotOnScreen(0) : CellOnScreen(4, 4);
        Down(at);
        Move({at.x, at.y - 300});
        LoseTheTouch({at.x, at.y - 300});
        Seconds(0.5);
        EXPECT_EQ(Plays("placed_failed") - failedBefore, c.cancels ? 1 : 0);
        EXPECT_TRUE(RestsInItsSlot(0));
        EXPECT_EQ(BoardRows(), EMPTY_BOARD);
    }
}

// Only the slots' selection areas pick pieces up; any other collider is no slot.
TEST_F(PlayerInputTest, APressOnAColliderThatIsNoSlotPicksNothingUp) {
    SetBoard(EMPTY_BOARD);
    SetTray({DOT, DOT, DOT});
    Down(SlotOnScreen(0));
    Up(SlotOnScreen(0));
    Seconds(0.5);
    GameObject* sign = E().CreateObject("Sign");
    sign->SetPosition(TheBoard().GetElement(4, 4)->gameObject().position());
    sign->AddComponent<BoxCollider2D>()->SetSize({2, 2});
    const long chosenBefore = Plays("choose_block");

    Down(CellOnScreen(4, 4));
    Move(CellOnScreen(2, 2));
    Seconds(0.3);
    Up(CellOnScreen(2, 2));
    Seconds(1);
    EXPECT_EQ(Plays("choose_block"), chosenBefore);
    EXPECT_TRUE(RestsInItsSlot(0));
    EXPECT_EQ(BoardRows(), EMPTY_BOARD);
}

}  // namespace
}  // namespace Tolm::Testing
