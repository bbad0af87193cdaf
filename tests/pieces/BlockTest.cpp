/*
 * Drives a piece through pick-up, drag, release and what follows, and checks its position, scale,
 * colour and the squares it covers. The tests build a template from grid squares, spawn it through
 * the pool under a common container and configure it to an angle. A release is then followed by a
 * placement, a return or a swap, each moving at its own speed. Glides and tweens advance as frames
 * are stepped, so the checks compare the state before and after a known number of frames or
 * seconds.
 */
#include "pieces/Block.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "engine/Engine.h"
#include "engine/Pool.h"
#include "engine/Preferences.h"
#include "engine/Render.h"
#include "engine/Tween.h"
#include "services/Consts.h"
#include "services/GlobalData.h"
#include "supply/BlockSetting.h"
#include "support/EngineFixture.h"

namespace Tolm {
namespace {

using Coords = std::vector<GridCoordinate>;

class BlockTest : public Testing::EngineTest {
protected:
    // GlobalData's tunables outlive a single test, and one test below slows the return speed.
    // Without the reset that speed would carry over into the tests that run after it.
    ~BlockTest() override { GlobalData::ResetToDefaults(); }

    // The template is stored before the spawn, so m_Templates.back() is the one the latest piece
    // came from; the pool test spawns from it again. The name uses the current count, which keeps
    // it unique within a test: Piece 0, Piece 1 and so on.
    Block* Spawn(const Coords& squares, BlockAngle angle = BlockAngle::ANGLE_0) {
        m_Templates.push_back(MakeBlockTemplate("Piece " + std::to_string(m_Templates.size()), squares));
        return Spawn(m_Templates.back(), angle);
    }
    // Configure has to follow the spawn, because it is what turns the squares to the wanted angle.
    Block* Spawn(const ObjectTemplate& prefab, BlockAngle angle) {
        GameObject* piece = E().pool().Spawn(prefab, container, {});
        auto* block = piece->GetComponent<Block>();
        block->Configure(angle);
        return block;
    }
    static float Gap(Vector3 a, Vector3 b) { return Vector3::Distance(a, b); }
    // A tween's time plus a frame, so sums of frame times that fall just short still finish it.
    void Settle(float seconds) { StepSeconds(seconds + FRAME); }

    // GoogleTest builds a new fixture for each test, and the base class is constructed before this
    // member, so the engine is ready for the call and no container is carried from test to test.
    GameObject* container = E().CreateObject("Blocks");
    std::vector<ObjectTemplate> m_Templates;
};

const Coords LINE3{{0, 0}, {1, 0}, {2, 0}};
// Its ordered offsets differ at all four angles, so a wrong turn cannot pass unnoticed.
const Coords CORNER3{{0, 0}, {1, 0}, {0, 1}};

TEST(BlockRotation, SquarePositionsTurnByTheDifferenceOfAngles) {
    using A = BlockAngle;
    struct Case {
        A from, to;
        Vector2 in, out;
    };
    // The turn is the target angle minus the current one, with 360 added when that is negative.
    // Each clockwise quarter maps (x, y) to (y, -x). From 90 to 0 gives -90, so 270: three
    // quarters take (1, 0) through (0, -1) and (-1, 0) to (0, 1).
    const Case cases[] = {
        {A::ANGLE_270, A::ANGLE_0, {1, 0}, {0, -1}},  // -270 + 360 = a quarter turn clockwise
        {A::ANGLE_0, A::ANGLE_90, {1, 0}, {0, -1}},   {A::ANGLE_0, A::ANGLE_180, {1, 2}, {-1, -2}},
        {A::ANGLE_0, A::ANGLE_270, {1, 0}, {0, 1}},   {A::ANGLE_90, A::ANGLE_0, {1, 0}, {0, 1}},
        {A::ANGLE_180, A::ANGLE_180, {1, 2}, {1, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Block::GetChildLocalPositionByAngle(c.from, c.to, c.in), c.out)
            << int(c.from) << " -> " << int(c.to);
}

TEST_F(BlockTest, ConfigureGivesTheCatalogueOffsetsAtEveryAngle) {
    std::ifstream in(Testing::SourcePath("assets/blocks.json"));
    std::stringstream text;
    text << in.rdbuf();
    const auto setting = LoadBlockSetting(text.str());
    ASSERT_TRUE(setting);
    for (const NewBlockData& shape : setting->blocks) {
        const BlockSpawnData record = BlockSpawnData::FromCatalogue(shape, true);
        Block* block = Spawn(shape.pieceTemplate, BlockAngle::ANGLE_0);
        EXPECT_EQ(block->elements().size(), shape.squares.size());
        // Every angle in turn, then from the last (often 270) back to 0: the best-fit search
        // relies on a configured piece matching the catalogue's offsets.
        std::vector<BlockAngle> angles(record.availableAngles.begin(), record.availableAngles.end());
        angles.push_back(BlockAngle::ANGLE_0);
        for (BlockAngle angle : angles) {
            // The same piece is configured again and again without a respawn, so each turn starts
            // from the angle before it and an error in one would show in those after it.
            block->Configure(angle);
            EXPECT_EQ(block->blockAngle(), angle);
            // Vectors compare element by element, so the squares must come in the catalogue's
            // order as well as in the right places.
            EXPECT_EQ(block->relativeGridCoordinates(), record.GetChildrenCoordinatesByAngle(angle))
                << shape.name << " at " << int(angle);
        }
    }
}

TEST_F(BlockTest, Rotate90DegreeTurnsTheSquaresClockwise) {
    Block* block = Spawn(CORNER3);
    block->Rotate90Degree();
    EXPECT_EQ(block->blockAngle(), BlockAngle::ANGLE_90);
    // A clockwise quarter sends (1, 0) to (0, -1) and (0, 1) to (1, 0); the first square stays the
    // origin of the offsets.
    EXPECT_EQ(block->relativeGridCoordinates(), (Coords{{0, 0}, {0, -1}, {1, 0}}));
    // Three more quarters make 360 degrees, which must wrap to ANGLE_0 with the starting offsets.
    for (int i = 0; i < 3; ++i) block->Rotate90Degree();
    EXPECT_EQ(block->blockAngle(), BlockAngle::ANGLE_0);
    EXPECT_EQ(block->relativeGridCoordinates(), CORNER3);
}

TEST_F(BlockTest, FingerOffsetFollowsTheStoredTypeAndThePieceHeight) {
    struct Case {
        int squaresTall;  // a vertical bar
        int storedType;   // -1: nothing stored
        float offset;
    };
    // With nothing stored the height decides: up to two squares give 2.8, three give 3.0 and four
    // give 3.4. A stored 0 or 1 overrides it, so a single square gets 3.4 and a bar of four gets
    // 2.8. Values such as 5 and -7 also give 3.4; the three-square bar shows this, since its
    // height alone would give 3.0.
    const Case cases[] = {
        {1, -1, 2.8f}, {2, -1, 2.8f}, {3, -1, 3.0f}, {4, -1, 3.4f}, {5, 2, 3.4f},
        {1, 0, 3.4f},  {4, 1, 2.8f},  {1, 5, 3.4f},  {3, -7, 3.4f},
    };
    for (const Case& c : cases) {
        Coords bar;
        for (int y = 0; y < c.squaresTall; ++y) bar.push_back({0, y});
        Block* block = Spawn(bar);
        // The rectangle spans the centres of the outer squares, so a bar of four has height 3.
        EXPECT_EQ(block->blockRect().height, float(c.squaresTall - 1));
        // The preferences are shared by all cases of the loop, so a case with nothing stored
        // deletes the key and does not depend on the case before it.
        if (c.storedType == -1)
            E().prefs().DeleteKey(Consts::PREFS_BLOCK_MOVING_OFFSET_TYPE.key);
        else
            E().prefs().SetInt(Consts::PREFS_BLOCK_MOVING_OFFSET_TYPE.key, c.storedType);
        EXPECT_FLOAT_EQ(block->GetMovingOffsetY(), c.offset)
            << c.squaresTall << " tall, type " << c.storedType;
    }
}

TEST_F(BlockTest, PickUpKeepsTheHorizontalDistanceAndFloatsAboveTheFinger) {
    Block* block = Spawn(LINE3);
    block->SetBlockMovingOffsetX(-0.75f);
    block->HandleSelected({2, 1, 0});
    // x is the finger's 2 plus the offset of -0.75; y is 1 plus the 2.8 that a piece one square
    // tall gets.
    EXPECT_EQ(block->targetPosition(), (Vector3{1.25f, 3.8f, 0}));
    block->HandleMoving({3, 1, 0});
    EXPECT_EQ(block->targetPosition(), (Vector3{2.25f, 3.8f, 0}));
}

TEST_F(BlockTest, SpeedDependsOnWhatThePieceIsDoing) {
    struct Case {
        const char* phase;
        std::function<void(Block*)> start;  // the piece rests at the origin, its slot
        float stepInOneFrame;
    };
    const Vector3 far{0, -20, 0};  // with the 2.8 offset the target is 17.2 below
    const Case cases[] = {
        {"lifted", [&](Block* b) { b->HandleSelected(far); }, 30.0f / 60},
        {"dragged",
         [&](Block* b) {
             // The first target is 0.2 below the piece (-20 + 17 + 2.8), and the move then puts it
             // 17.2 below. Drag speed grows with the square of the distance, so the piece covers
             // all 17.2 in one frame.
             b->HandleSelected(far + Vector3{0, 17.0f, 0});
             b->HandleMoving(far);
         },
         17.2f},
        {"placing",
         [&](Block* b) {
             // No frame passes between these calls, so the piece is still at the origin when the
             // placement starts.
             b->HandleSelected({});
             b->HandleRelease();
             b->PlaceBlock({0, -10, 0}, nullptr);
         },
         3.75f / 60},
        {"returning",
         [&](Block* b) {
             b->HandleSelected({});
             b->HandleRelease();
             // Ten units are more than one frame covers at 100 units per second (about 1.67), so
             // arriving does not cut the measured step short.
             b->VTransform()->SetPosition({0, 10, 0});
             b->MoveBack();
         },
         100.0f / 60},
        {"swapping",
         [&](Block* b) {
             b->HandleSelected({});
             b->HandleRelease();
             b->VTransform()->SetPosition({0, 10, 0});
             b->MoveSwap();
         },
         20.0f / 60},
    };
    for (const Case& c : cases) {
        Block* block = Spawn({{0, 0}});
        block->SetAndApplyOriginalPosition({});
        c.start(block);
        // Read after the start action, because some of them set the piece down elsewhere first.
        const Vector3 before = block->VTransform()->position();
        Step();
        EXPECT_NEAR(Gap(block->VTransform()->position(), before), c.stepInOneFrame, 1e-3f) << c.phase;
    }
}

TEST_F(BlockTest, DraggedPieceSpeedGrowsWithTheSquareOfTheLag) {
    Block* block = Spawn({{0, 0}});
    block->SetAndApplyOriginalPosition({});
    block->SetBlockMovingOffsetX(0);
    // A finger 2.8 below the slot cancels the lift, so the target is the origin and the next move
    // leaves a purely horizontal lag of 30.
    block->HandleSelected({0, -2.8f, 0});
    block->HandleMoving({30, -2.8f, 0});
    Step();
    // 30 units behind: 900 × 2000 units per second, far more than the 30 units left.
    EXPECT_EQ(block->VTransform()->position(), (Vector3{30, 0, 0}));
}

TEST_F(BlockTest, ReturningPieceSnapsOntoItsSlot) {
    GlobalData::BLOCK_MOVE_BACK_MOVING_SPEED = 6;  // 0.1 per frame, so the last step falls short
    Block* block = Spawn(LINE3);
    block->SetAndApplyOriginalPosition({1.5f, -4, 0});
    const Vector3 slot = block->originalPosition();
    block->HandleSelected(slot);
    block->HandleRelease();
    block->VTransform()->SetPosition(slot + Vector3{0.65f, 0, 0});
    block->MoveBack();
    // Six frames cover 0.6 of the 0.65, and the remaining 0.05 is close enough to snap; after five
    // frames 0.15 is left and the piece still moves. The cap of 100 makes a piece that never
    // arrives fail the count.
    int frames = 0;
    while (block->isMoving() && frames < 100) Step(), ++frames;
    EXPECT_EQ(frames, 6);
    EXPECT_EQ(block->VTransform()->position(), slot);
}

TEST_F(BlockTest, PlacedPieceCallsBackOnceAndDoesNotSnap) {
    Block* block = Spawn(LINE3);
    block->SetAndApplyOriginalPosition({});
    block->HandleSelected({});
    block->HandleRelease();
    block->VTransform()->SetPosition({0, 0.3f, 0});
    int calls = 0;
    block->PlaceBlock({}, [&] { ++calls; });
    while (calls == 0) Step();
    // The callback comes while the piece is still gliding towards its cell, so code run from it
    // must not assume that the piece has arrived.
    EXPECT_GT(Gap(block->VTransform()->position(), {}), 0.1f);
    EXPECT_TRUE(block->isMoving());
    // The glide ends exactly on the target within this second, and arriving does not call back
    // again.
    StepSeconds(1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(block->VTransform()->position(), Vector3{});
}

TEST_F(BlockTest, ScaleSingleChildStartsNoTweenWhenTheScaleIsAlreadyThere) {
    Block* block = Spawn(LINE3);
    block->HandleSelected({});
    Settle(0.1f);
    GameObject* square = block->elements()[1];
    ASSERT_FLOAT_EQ(square->localScale().x, 0.85f);

    block->ScaleSingleChild(1, 0.85f);
    // Asking for the scale a square already has must not start a tween; index 1 is at 0.85 since
    // the pick-up.
    EXPECT_FALSE(E().tweens().IsTweening(square));
    block->ScaleSingleChild(1, 1.0f);
    EXPECT_TRUE(E().tweens().IsTweening(square));
    Settle(0.1f);
    EXPECT_FLOAT_EQ(square->localScale().x, 1.0f);
    EXPECT_FLOAT_EQ(block->elements()[0]->localScale().x, 0.85f);
}

TEST_F(BlockTest, PickUpAndReturnScaleThePieceAndRaiseItsSquares) {
    Block* block = Spawn(CORNER3);
    block->VTransform()->SetLocalScale({0.5f, 0.5f, 1});
    auto expectLook = [&](float pieceScale, float squareScale, int order, const char* when) {
        EXPECT_FLOAT_EQ(block->VTransform()->localScale().x, pieceScale) << when;
        for (size_t i = 0; i < block->elements().size(); ++i) {
            EXPECT_FLOAT_EQ(block->elements()[i]->localScale().x, squareScale) << when;
            EXPECT_EQ(block->elementRenderers()[i]->sortingOrder(), order) << when;
        }
    };
    expectLook(0.5f, 1, Block::SORTING_ORDER_RESTING, "in the tray");
    block->HandleSelected({});
    // BLOCK_SCALE_WHEN_SELECTED serves as a duration in seconds here, not as a scale factor.
    Settle(GlobalData::BLOCK_SCALE_WHEN_SELECTED);
    expectLook(1, 0.85f, Block::SORTING_ORDER_HELD, "held");
    block->HandleRelease();
    block->MoveBack();
    Settle(0.2f);
    expectLook(0.5f, 1, Block::SORTING_ORDER_RESTING, "sent back");
}

TEST_F(BlockTest, ScaleWithChildrenReplacesRunningTweensAndCallsBackOnce) {
    Block* block = Spawn(LINE3);
    int calls = 0;
    block->ScaleWithChildren(2, 2, 1.0f, [&] { ++calls; });
    Settle(0.1f);
    block->ScaleWithChildren(1, 0.85f, 0.2f, [&] { calls += 10; });
    // Long enough for the first tween's full second to have run out. A total of 10 shows that its
    // callback was dropped (11 otherwise) and that the second ran once (20 if twice).
    Settle(1.2f);
    EXPECT_EQ(calls, 10);
    EXPECT_FLOAT_EQ(block->VTransform()->localScale().x, 1);
    EXPECT_FLOAT_EQ(block->elements()[2]->localScale().x, 0.85f);
}

TEST_F(BlockTest, EnableForTouchGreysOutAndBack) {
    Block* block = Spawn(LINE3);
    block->EnableForTouch(false);
    // Checked before any frame passes: the piece is locked at once, while the grey fades in over
    // the following frames.
    EXPECT_FALSE(block->canMove());
    Settle(0.5f);
    EXPECT_EQ(block->elementRenderers()[0]->color(), (Color{0.6f, 0.6f, 0.6f, 1}));
    block->EnableForTouch(true);
    Settle(0.5f);
    EXPECT_TRUE(block->canMove());
    EXPECT_EQ(block->elementRenderers()[2]->color(), Color::White());
}

TEST_F(BlockTest, EntranceJumpsToTheOffsetAndSettlesInTheSlot) {
    Block* block = Spawn(LINE3);
    container->SetLocalPosition({0, -6, 0});
    // The slot is given relative to the container but kept as a world position, so the container
    // has to be moved first: (3, 0) under (0, -6) becomes (3, -6).
    block->SetAndApplyOriginalPosition({3, 0, 0});
    EXPECT_EQ(block->originalPosition(), (Vector3{3, -6, 0}));
    block->ForceMoveBy({-3, 0, 0});
    EXPECT_EQ(block->VTransform()->position(), (Vector3{0, -6, 0}));
    Settle(0.5f);
    EXPECT_EQ(block->VTransform()->position(), (Vector3{3, -6, 0}));
}

TEST_F(BlockTest, TemplateCentresTheSquaresAndPoolReuseKeepsTheirAngle) {
    Block* block = Spawn(CORNER3, BlockAngle::ANGLE_270);
    EXPECT_EQ(block->blockRect().x, 0);
    EXPECT_EQ(block->blockRect().y, 0);
    GameObject* piece = block->VTransform();
    E().pool().Despawn(piece);
    GameObject* again = E().pool().Spawn(m_Templates.back(), container, {});
    // The rest is about reuse, so it only means something if the pool hands back the same object.
    ASSERT_EQ(again, piece);
    // The reused squares are still turned by 270, so reaching 90 takes 90 - 270 + 360 = 180
    // degrees. A piece that took itself to be at 0 would turn by 90 and end up with the unturned
    // offsets.
    block->Configure(BlockAngle::ANGLE_90);
    EXPECT_EQ(block->relativeGridCoordinates(), (Coords{{0, 0}, {0, -1}, {1, 0}}));
}

}  // namespace
}  // namespace Tolm
