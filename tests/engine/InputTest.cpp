/*
 * Queues raw finger events on an Input object and checks the touch phases that each frame reports.
 * No engine is involved: BeginFrame is called by hand, and it turns the queued events into the
 * touch list for that frame. A finger shows one phase per frame, so events that cannot share a
 * frame are spread over several.
 */
#include "engine/Input.h"

#include <gtest/gtest.h>

#include <vector>

namespace Tolm {
namespace {

std::vector<TouchPhase> Phases(Input& input) {
    std::vector<TouchPhase> out;
    for (const Touch& t : input.touches()) out.push_back(t.phase);
    return out;
}

using P = TouchPhase;

TEST(Input, StillFingerIsStationaryEveryFrame) {
    Input input;
    input.PushDown(0, {10, 10});
    input.BeginFrame();
    EXPECT_EQ(Phases(input), (std::vector<P>{P::Began}));
    for (int i = 0; i < 3; ++i) {
        input.BeginFrame();
        EXPECT_EQ(Phases(input), (std::vector<P>{P::Stationary}));
    }
    // Movement is judged by the position and not by the arrival of an event.
    input.PushMove(0, {10, 10});
    input.BeginFrame();
    EXPECT_EQ(Phases(input), (std::vector<P>{P::Stationary})) << "a move to the same spot is no movement";
}

// A quick tap must not vanish: the release waits a frame so that game code sees both Began and
// Ended, and the finger is gone in the third.
TEST(Input, PressAndReleaseInOneFrameArriveOverTwoFrames) {
    Input input;
    input.PushDown(0, {1, 2});
    input.PushUp(0, {1, 2});
    input.BeginFrame();
    EXPECT_EQ(Phases(input), (std::vector<P>{P::Began}));
    input.BeginFrame();
    EXPECT_EQ(Phases(input), (std::vector<P>{P::Ended}));
    input.BeginFrame();
    EXPECT_TRUE(input.touches().empty());
}

TEST(Input, MovesWithinAFrameCoalesceAndReportTheirDelta) {
    Input input;
    input.PushDown(3, {0, 0});
    input.BeginFrame();
    input.PushMove(3, {5, 0});
    // Both moves merge into one: the last position counts, and the delta runs from the previous
    // frame's (0, 0), giving (7, 4) and not the last hop of (2, 4).
    input.PushMove(3, {7, 4});
    input.BeginFrame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, P::Moved);
    EXPECT_EQ(input.GetTouch(0).position, (Vector2{7, 4}));
    EXPECT_EQ(input.GetTouch(0).deltaPosition, (Vector2{7, 4}));
    input.PushMove(3, {9, 9});
    // The release waits behind the move, so the final movement is still reported before the finger
    // ends.
    input.PushUp(3, {9, 9});
    input.BeginFrame();
    EXPECT_EQ(Phases(input), (std::vector<P>{P::Moved}));
    input.BeginFrame();
    EXPECT_EQ(Phases(input), (std::vector<P>{P::Ended}));
}

TEST(Input, WithMultiTouchOffASecondFingerIsIgnored) {
    Input input;
    input.SetMultiTouchEnabled(false);
    input.PushDown(0, {0, 0});
    input.BeginFrame();
    input.PushDown(1, {50, 50});
    input.PushMove(1, {60, 60});
    input.BeginFrame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).fingerId, 0);
    // Letting go of the ignored finger must not end the first one or add a second entry.
    input.PushUp(1, {60, 60});
    input.PushUp(0, {0, 0});
    input.BeginFrame();
    EXPECT_EQ(Phases(input), (std::vector<P>{P::Ended}));
}

TEST(Input, CancelEndsEveryFinger) {
    Input input;
    input.PushDown(0, {0, 0});
    input.PushDown(1, {5, 5});
    input.BeginFrame();
    // Fingers cut off this way report Canceled instead of Ended, so a game can tell an
    // interruption from a real release.
    input.CancelAll();
    input.BeginFrame();
    EXPECT_EQ(Phases(input), (std::vector<P>{P::Canceled, P::Canceled}));
}

}  // namespace
}  // namespace Tolm
