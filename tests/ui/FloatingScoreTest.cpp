// The floating score's timeline and its shared sequence id.
#include "ui/FloatingScore.h"

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/Pool.h"
#include "engine/Render.h"
#include "engine/Tween.h"
#include "support/EngineFixture.h"

namespace Tolm {
namespace {

// Spawns scores from the engine's pool, starts them with Show and moves the clock on by hand,
// reading back alpha, position, text and pool membership. The steps within a test add up, so an
// expected value belongs to the total time since Show. Nothing returns a score explicitly: its own
// last step does, which is why stopping the shared sequence leaves a score spawned.
class FloatingScoreTest : public Testing::EngineTest {
protected:
    FloatingScore* Spawn() {
        // Static, so repeated calls hand the pool one and the same template; the second test
        // expects a returned object to come back for it.
        static const ObjectTemplate prefab{"FloatingScore", [](GameObject* parent) {
                                               GameObject* object =
                                                   Engine::Get().CreateObject("FloatingScore", parent);
                                               auto* text = object->AddComponent<TextMesh>();
                                               object->AddComponent<FloatingScore>()->SetReferences(text);
                                               return object;
                                           }};
        GameObject* object = E().pool().Spawn(prefab, nullptr, {1000, 1000, 0});
        return object->GetComponent<FloatingScore>();
    }
    static float Alpha(FloatingScore* score) { return score->scoreText()->alpha(); }
};

TEST_F(FloatingScoreTest, InvisibleAtFirstVisibleUntilSevenTenthsAndPooledAtEightTenths) {
    FloatingScore* score = Spawn();
    const Vector3 at{1.5f, 2.0f, 0};
    score->Show(at, 60, GridElementType::Red);
    EXPECT_EQ(score->scoreText()->text(), "60");
    EXPECT_FLOAT_EQ(Alpha(score), 0);
    EXPECT_EQ(score->gameObject().position(), at);

    // The steps add up to 0.06, 0.20, 0.68, 0.75 and 0.81 s, which keeps the checks beside the
    // changes in the timeline and not on them.
    StepSeconds(0.06f);
    EXPECT_FLOAT_EQ(Alpha(score), 1);
    StepSeconds(0.14f);
    EXPECT_GT(score->gameObject().position().y, at.y) << "a short rise before the fall";
    StepSeconds(0.48f);  // 0.68 s
    EXPECT_FLOAT_EQ(Alpha(score), 1);
    EXPECT_LT(score->gameObject().position().y, at.y - 2);
    StepSeconds(0.07f);  // 0.75 s: fading out
    EXPECT_GT(Alpha(score), 0);
    EXPECT_LT(Alpha(score), 1);
    EXPECT_TRUE(E().pool().IsSpawned(&score->gameObject()));

    StepSeconds(0.06f);
    EXPECT_FALSE(E().pool().IsSpawned(&score->gameObject()));
    // The end step also resets the object, so its next user starts without the old text, fade or
    // place.
    EXPECT_EQ(score->scoreText()->text(), "");
    EXPECT_FLOAT_EQ(Alpha(score), 1);
    EXPECT_EQ(score->gameObject().position(), score->CACHED_ROOT_POSITION);
}

TEST_F(FloatingScoreTest, SeveralRunTogetherAndDestroyingOneStopsThemAll) {
    FloatingScore* first = Spawn();
    FloatingScore* second = Spawn();
    first->Show({0, 0, 0}, 10, GridElementType::Blue);
    StepSeconds(0.2f);
    second->Show({2, 0, 0}, 30, GridElementType::Green);
    // The first has now run 0.9 s, past its end at 0.8 s, and the second 0.7 s.
    StepSeconds(0.7f);
    EXPECT_FALSE(E().pool().IsSpawned(&first->gameObject()));
    EXPECT_TRUE(E().pool().IsSpawned(&second->gameObject()));

    FloatingScore* third = Spawn();
    EXPECT_EQ(third, first) << "the pooled one is reused";
    third->Show({0, 0, 0}, 60, GridElementType::Blue);
    // The third score runs under the same id, so it stops too, with its text still set.
    E().Destroy(&second->gameObject());
    EXPECT_FALSE(Tweens::IsTweening(FloatingScore::SHOW_SEQUENCE_ID));
    StepSeconds(1);
    EXPECT_TRUE(E().pool().IsSpawned(&third->gameObject())) << "its end step never ran";
    EXPECT_EQ(third->scoreText()->text(), "60");
}

}  // namespace
}  // namespace Tolm
