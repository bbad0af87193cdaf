/*
 * Checks that the pool hands a despawned instance out again, with its tasks stopped and its new
 * position applied, and that it builds a fresh one when the old one was destroyed. The template's
 * factory counts its runs in built, which tells reuse from a new build.
 */
#include "engine/Pool.h"

#include "engine/Engine.h"
#include "support/EngineFixture.h"

namespace Tolm {
namespace {

class Ticker final : public Component {};

class PoolTest : public Testing::EngineTest {
protected:
    ObjectTemplate prefab{"piece", [this](GameObject* parent) {
                              ++built;
                              GameObject* o = E().CreateObject("piece", parent);
                              o->AddComponent<Ticker>();
                              return o;
                          }};
    int built = 0;
};

TEST_F(PoolTest, DespawnedInstanceIsReusedAndItsTasksStop) {
    GameObject* tray = E().CreateObject("tray");
    GameObject* first = E().pool().Spawn(prefab, tray, {1, 0, 0});
    int steps = 0;
    // A coroutine lambda reaches its captures through the lambda object, so body is a named local
    // that stays alive while the task runs.
    auto body = [&]() -> Task {
        for (;;) {
            ++steps;
            co_await NextFrame();
        }
    };
    first->GetComponent<Ticker>()->StartTask(body());
    Step(2);
    E().pool().Despawn(first);
    EXPECT_FALSE(first->activeSelf());
    EXPECT_EQ(E().pool().freeCount("piece"), 1);
    // Taken after the despawn, so any later resumption of the task would show as a difference.
    const int before = steps;
    Step(2);
    EXPECT_EQ(steps, before);

    GameObject* again = E().pool().Spawn(prefab, tray, {2, 0, 0});
    EXPECT_EQ(again, first);
    EXPECT_TRUE(again->activeInHierarchy());
    EXPECT_EQ(again->localPosition(), (Vector3{2, 0, 0}));
    EXPECT_EQ(built, 1);
    EXPECT_NE(E().pool().Spawn(prefab, tray, {}), first) << "a spawned instance is never handed out twice";
    EXPECT_EQ(built, 2);
}

TEST_F(PoolTest, DestroyedInstanceIsNotReused) {
    GameObject* first = E().pool().Spawn(prefab, nullptr, {});
    E().pool().Despawn(first);
    // Destroyed while it lies free in the pool, so the next Spawn has to pass it over and run the
    // factory again.
    E().Destroy(first);
    Step();
    GameObject* next = E().pool().Spawn(prefab, nullptr, {});
    EXPECT_TRUE(next->handle());
    EXPECT_EQ(built, 2);
}

}  // namespace
}  // namespace Tolm
