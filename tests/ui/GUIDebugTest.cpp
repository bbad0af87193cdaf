// The tuning panel in the running game: what its fields show, how they write back every frame,
// and what a piece does with a value typed in.
#include "ui/GUIDebug.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Time.h"
#include "engine/Ui.h"
#include "pieces/Block.h"
#include "services/GlobalData.h"
#include "support/GameFixture.h"

namespace Tolm {
namespace {

class TuningPanelTest : public Testing::GameTest {
protected:
    InputField& Field(const std::string& name) {
        GameObject* object = E().FindObject(name);
        EXPECT_NE(object, nullptr) << name;
        return *object->GetComponent<InputField>();
    }
    GUIDebug& Panel() { return *E().FindObject("Tuning")->GetComponent<GUIDebug>(); }
    void Type(const std::string& name, const std::string& text) {
        ASSERT_EQ(Script("type " + name + " " + text + "\n"), 0) << name;
    }
    // Lets go a little off the cells (nearly half a cell right of them), so the piece glides there.
    void DropOffCentre() {
        const Vector2 at = Drag(0, 4, 4);
        const float cell = CellOnScreen(5, 4).x - CellOnScreen(4, 4).x;
        Move({at.x + cell * 0.45f, at.y});
        Frames(20);
        Up({at.x + cell * 0.45f, at.y});
    }
    void Open() {
        ASSERT_EQ(Script("tap TuningButton\n"), 0);
        ASSERT_TRUE(Panel().isShown());
    }
};

TEST_F(TuningPanelTest, FieldsShowTheValuesInTheirShortestForm) {
    Open();
    const std::pair<const char*, const char*> shown[] = {
        {"TimeScaleField", "1"},
        {"BlockMovingSpeedField", "2000"},
        {"BlockStartMovingSpeedField", "30"},
        {"BlockPlacedMovingSpeedField", "3.75"},
        {"BlockMovingBackSpeedField", "100"},
        {"BlockScaleWhenSelectedField", "0.05"},
        {"BreakTimeStepField", "0.09"},
        {"BreakBlockTargetScaleField", "0"},
        {"BreakBlockScaleTimeField", "0.3"},
        {"LimitSpawnBlockAmountField", "1"},
    };
    for (auto [name, text] : shown) EXPECT_EQ(Field(name).text(), text) << name;
    EXPECT_TRUE(E().FindObject("BreakEnableFadeOutToggle")->GetComponent<Toggle>()->isOn());
    // The texts read back as the values they show: nothing changes while nobody types.
    Frames(2);
    EXPECT_EQ(GlobalData::BLOCK_PLACED_MOVING_SPEED, 3.75f);
    EXPECT_EQ(GlobalData::BREAK_TIME_STEP, 0.09f);
    EXPECT_EQ(GlobalData::BLOCK_SCALE_WHEN_SELECTED, 0.05f);
}

// A piece let go over its cells glides there at the placed speed: per frame it moves that speed
// times the frame time, so the value typed is seen on the piece itself.
TEST_F(TuningPanelTest, TypingAPlacedSpeedChangesThePiecesGlideFromTheNextFrame) {
    Open();
    Type("BlockPlacedMovingSpeedField", "0.6");  // slow, so the glide lasts
    ASSERT_TRUE(Tap("TuningCloseButton"));       // the open panel covers the board
    Block* piece = SlotPiece(0);
    ASSERT_NE(piece, nullptr);
    DropOffCentre();
    Vector3 last = piece->gameObject().position();
    auto step = [&] {
        const Vector3 now = piece->gameObject().position();
        const float moved = Vector3::Distance(now, last);
        last = now;
        return moved;
    };
    std::vector<float> slow, fast;
    for (int k = 0; k < 3; ++k) {
        Frames(1);
        slow.push_back(step());
    }
    Open();
    Type("BlockPlacedMovingSpeedField", "4.5");
    step();
    for (int k = 0; k < 3; ++k) {
        Frames(1);
        fast.push_back(step());
    }
    EXPECT_EQ(GlobalData::BLOCK_PLACED_MOVING_SPEED, 4.5f);
    for (float moved : slow) EXPECT_NEAR(moved, 0.6f / 60, 1e-4f) << testing::PrintToString(slow);
    for (float moved : fast) EXPECT_NEAR(moved, 4.5f / 60, 1e-4f) << testing::PrintToString(fast);
}

// The fields are written back in order; one that does not parse stops that frame's write-back.
TEST_F(TuningPanelTest, AFirstFieldThatDoesNotParseKeepsEveryValueUntilItHoldsANumber) {
    Open();
    for (const char* bad : {"", "abc", "4,5", "-", "1e"}) {
        Type("BlockMovingSpeedField", bad);
        Type("BlockPlacedMovingSpeedField", "4.5");
        Type("LimitSpawnBlockAmountField", "3");
        Frames(2);
        EXPECT_EQ(GlobalData::BLOCK_MOVING_SPEED, 2000.0f) << '"' << bad << '"';
        EXPECT_EQ(GlobalData::BLOCK_PLACED_MOVING_SPEED, 3.75f) << '"' << bad << '"';
        EXPECT_EQ(GlobalData::LIMIT_SPAWN_BLOCK_AMOUNT, 1) << '"' << bad << '"';
    }
    Type("BlockMovingSpeedField", "2500");
    EXPECT_EQ(GlobalData::BLOCK_MOVING_SPEED, 2500.0f);
    EXPECT_EQ(GlobalData::BLOCK_PLACED_MOVING_SPEED, 4.5f);
    EXPECT_EQ(GlobalData::LIMIT_SPAWN_BLOCK_AMOUNT, 3);

    // A field further down stops only what follows it.
    Type("BreakTimeStepField", "x");
    Type("BlockStartMovingSpeedField", "40");
    Type("BreakBlockScaleTimeField", "0.5");
    EXPECT_EQ(GlobalData::BLOCK_START_MOVING_SPEED, 40.0f);
    EXPECT_EQ(GlobalData::BREAK_BLOCK_SCALE_TIME, 0.3f);
}

TEST_F(TuningPanelTest, TheTimeScaleFieldChangesNothing) {
    Open();
    Type("TimeScaleField", "0.25");
    Frames(10);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(Field("TimeScaleField").text(), "0.25");
    Type("BlockPlacedMovingSpeedField", "0.6");
    ASSERT_TRUE(Tap("TuningCloseButton"));
    Block* piece = SlotPiece(0);
    DropOffCentre();
    const Vector3 before = piece->gameObject().position();
    Frames(1);
    EXPECT_NEAR(Vector3::Distance(piece->gameObject().position(), before), 0.6f / 60, 1e-4f)
        << "the glide runs at full game speed";
}

TEST_F(TuningPanelTest, TheFieldsAreTheLiveSourceOfTheValuesEvenWhenClosed) {
    GlobalData::BREAK_TIME_STEP = 1;
    GlobalData::BREAK_ENABLE_FADE_OUT = false;
    Frames(1);
    EXPECT_EQ(GlobalData::BREAK_TIME_STEP, 0.09f);
    EXPECT_TRUE(GlobalData::BREAK_ENABLE_FADE_OUT);
    EXPECT_FALSE(Panel().isShown());
    Open();
    ASSERT_TRUE(Tap("BreakEnableFadeOutToggle"));
    EXPECT_FALSE(GlobalData::BREAK_ENABLE_FADE_OUT);
}

TEST_F(TuningPanelTest, TheTuningKeyOpensAndClosesThePanelAndKeysTypeIntoAField) {
    E().input().PushKey(Key::Tuning);
    Frames(1);
    ASSERT_TRUE(Panel().isShown());
    ASSERT_TRUE(Tap("BlockPlacedMovingSpeedField"));
    for (int k = 0; k < 4; ++k) E().input().PushKey(Key::Backspace);
    E().input().PushText("5");
    Frames(1);
    EXPECT_EQ(Field("BlockPlacedMovingSpeedField").text(), "5");
    EXPECT_EQ(GlobalData::BLOCK_PLACED_MOVING_SPEED, 5.0f);
    E().input().PushKey(Key::Tuning);
    Frames(1);
    EXPECT_FALSE(Panel().isShown());
    Open();
    ASSERT_TRUE(Tap("TuningCloseButton"));
    EXPECT_FALSE(Panel().isShown());
}

TEST_F(TuningPanelTest, TypingIntoWhatIsNotAnOpenFieldStopsTheScript) {
    EXPECT_EQ(Script("type BlockPlacedMovingSpeedField 4.5\n"), 2) << "the panel is closed";
    Open();
    EXPECT_EQ(Script("type TuningCloseButton 4.5\n"), 2);
    EXPECT_EQ(Script("type BlockPlacedMovingSpeedField 4.5 6\n"), 2);
}

}  // namespace
}  // namespace Tolm
