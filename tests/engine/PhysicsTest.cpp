/*
 * Checks point queries on box colliders by building small scenes and asking what is hit at a world
 * position. MakeArea builds a tagged box and TagAt turns the hit into its tag, or "-" for a miss,
 * so an expectation names the collider it wants. Changes to a scene add up within a test, so the
 * order of the steps matters.
 */
#include "engine/Physics.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/Engine.h"
#include "support/EngineFixture.h"

namespace Tolm {
namespace {

using Testing::EngineTest;

class PhysicsTest : public EngineTest {
protected:
    BoxCollider2D* MakeArea(const std::string& tag, Vector3 at, Vector2 size, GameObject* parent = nullptr) {
        GameObject* o = E().CreateObject(tag, parent);
        o->SetTag(tag);
        o->SetLocalPosition(at);
        auto* box = o->AddComponent<BoxCollider2D>();
        box->SetSize(size);
        return box;
    }
    std::string TagAt(Vector2 p) {
        Collider2D* hit = E().physics().OverlapPoint(p);
        return hit ? hit->gameObject().tag() : "-";
    }
};

TEST_F(PhysicsTest, PointQueryCountsTheEdgesAndFollowsScaleAndOffset) {
    // Under a parent scaled ×2: the box spans world x 3..7 (offset 0.5 → centre 5) and y 1..3.
    GameObject* tray = E().CreateObject("tray");
    tray->SetLocalScale({2, 2, 1});
    // The parent doubles everything below it: position (2, 1) becomes (4, 2), the offset of 0.5
    // moves the centre by 1 to x 5, and the size becomes 4 by 2.
    BoxCollider2D* box = MakeArea("Selection Area 1", {2, 1, 0}, {2, 1}, tray);
    box->SetOffset({0.5f, 0});
    const std::pair<Vector2, bool> cases[] = {
        {{5, 2}, true},      {{3, 1}, true},      {{7, 3}, true},      {{3, 2}, true},
        {{2.99f, 2}, false}, {{7.01f, 2}, false}, {{5, 0.99f}, false}, {{5, 3.01f}, false},
    };
    for (auto [point, inside] : cases)
        EXPECT_EQ(TagAt(point), inside ? "Selection Area 1" : "-") << point.x << "," << point.y;
}

TEST_F(PhysicsTest, RotatedBoxesAreTestedInTheirOwnAxes) {
    BoxCollider2D* box = MakeArea("bar", {0, 0, 0}, {4, 0.5f});
    box->gameObject().SetLocalRotationZ(90);  // now tall and thin
    // After the turn the bar reaches 2 along y but only 0.25 along x, so the unrotated extents
    // would give the opposite answers.
    EXPECT_EQ(TagAt({0, 1.9f}), "bar");
    EXPECT_EQ(TagAt({1.9f, 0}), "-");
}

TEST_F(PhysicsTest, OverlapsPickTheNewestLiveCollider) {
    BoxCollider2D* first = MakeArea("first", {0, 0, 0}, {2, 2});
    BoxCollider2D* second = MakeArea("second", {0.5f, 0, 0}, {2, 2});
    // The boxes span x -1..1 and -0.5..1.5, so 0.2 lies in both and -0.9 only in the first.
    EXPECT_EQ(TagAt({0.2f, 0}), "second");
    EXPECT_EQ(TagAt({-0.9f, 0}), "first");
    second->SetEnabled(false);
    EXPECT_EQ(TagAt({0.2f, 0}), "first");
    first->gameObject().SetActive(false);
    EXPECT_EQ(TagAt({0.2f, 0}), "-");
    // Enabled again, so that the zero scale is the only reason left for the second box to miss.
    second->SetEnabled(true);
    second->gameObject().SetLocalScale({0, 1, 1});
    EXPECT_EQ(TagAt({0.5f, 0}), "-") << "a collapsed box holds no point";
}

}  // namespace
}  // namespace Tolm
