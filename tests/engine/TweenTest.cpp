/*
 * Pins down easing, animation curves, tweens and sequences by comparing values at chosen times.
 * Eases and curves are pure functions and are checked from tables. The rest runs on a fixture with
 * an engine: a test creates an object, starts a tween through Tweens, moves time on with Advance
 * or Step, then reads the object, the handle or a counter that a callback changes. Callbacks
 * capture locals by reference, so those locals must outlive any update that can still run the
 * callback.
 */
#include "engine/Tween.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Pool.h"
#include "engine/Random.h"
#include "support/EngineFixture.h"

namespace Tolm {
namespace {

// Slack for rounding in interpolated values. Where a test compares a float with EXPECT_EQ instead,
// the exact value is part of what it demands.
constexpr float EPS = 1e-4f;

TEST(Ease, ValuesAtKnownPoints) {
    struct Case {
        Ease ease;
        float t;
        float expected;
    };
    // InOutQuad runs 2t^2 up to the middle and mirrors it afterwards: 2 * 0.0625 = 0.125 at 0.25,
    // and 1 - 0.125 = 0.875 at 0.75. InExpo is 2^(10(t - 1)), so the middle gives 2^-5 = 0.03125.
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InSine, 0.5f, 1 - std::cos(Mathf::PI / 4)},
        {Ease::OutSine, 0.5f, std::sin(Mathf::PI / 4)},
        // Back with overshoot 1.70158: t^2 ((s + 1) t - s) and its mirror.
        {Ease::InBack, 0.5f, -0.0876975f},
        {Ease::OutBack, 0.5f, 1.0876975f},
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::InExpo, 0.5f, 0.03125f},
        // Outside [0, 1] the ends hold.
        {Ease::OutBack, -1.0f, 0.0f},
        {Ease::InBack, 2.0f, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(EvaluateEase(c.ease, c.t), c.expected, EPS) << int(c.ease) << " at " << c.t;
}

TEST(Ease, EveryEaseStartsAtZeroAndEndsAtOneExactly) {
    // Walks the enum by value, so it covers each ease only while the enumerators stay contiguous,
    // with Linear first and Custom last. Exact ends need care because a raw formula can miss them:
    // 2^(10(t - 1)) gives about 0.001 at 0, not 0.
    for (int e = int(Ease::Linear); e <= int(Ease::Custom); ++e) {
        EXPECT_EQ(EvaluateEase(Ease(e), 0.0f), 0.0f) << e;
        EXPECT_EQ(EvaluateEase(Ease(e), 1.0f), 1.0f) << e;
    }
}

TEST(Ease, BackOvershootsByTenPercent) {
    // Both extremes start at the wrong end of the range so that real samples replace them. A
    // thousand steps come close to the dip and the peak without having to hit them, hence the
    // wider tolerance below.
    float lowest = 1, highest = 0;
    for (int i = 0; i <= 1000; ++i) {
        lowest = std::min(lowest, EvaluateEase(Ease::InBack, i / 1000.0f));
        highest = std::max(highest, EvaluateEase(Ease::OutBack, i / 1000.0f));
    }
    EXPECT_NEAR(lowest, -0.1f, 1e-3f);
    EXPECT_NEAR(highest, 1.1f, 1e-3f);
}

TEST(AnimationCurve, InterpolatesBetweenSortedKeysAndHoldsTheEnds) {
    // These keys arrive out of order and must be sorted before lookup: 0.25 then lies halfway
    // between (0, 0) and (0.5, 2), which gives 1. For the smooth curve, 3t^2 - 2t^3 at 0.25 is
    // 0.1875 - 0.03125 = 0.15625.
    const AnimationCurve linear({{1, 4}, {0, 0}, {0.5f, 2}}, CurveInterpolation::Linear);
    const AnimationCurve smooth({{0, 0}, {1, 1}}, CurveInterpolation::Smooth);
    const std::tuple<const AnimationCurve*, float, float> cases[] = {
        {&linear, -1, 0}, {&linear, 0.25f, 1},   {&linear, 0.75f, 3},
        {&linear, 2, 4},  {&smooth, 0.5f, 0.5f}, {&smooth, 0.25f, 0.15625f},  // flat tangents: smoothstep
    };
    for (auto [curve, t, expected] : cases) EXPECT_NEAR(curve->Evaluate(t), expected, EPS) << t;
}

TEST(AnimationCurve, KeysThatAreNotNumbersAreDropped) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN key left in place would turn the values interpolated from it into NaN. Without it, 0.5
    // lies midway between (0, 0) and (1, 1).
    const AnimationCurve curve({{0, 0}, {0.5f, nan}, {1, 1}}, CurveInterpolation::Linear);
    EXPECT_EQ(curve.keys().size(), 2u);
    EXPECT_NEAR(curve.Evaluate(0.5f), 0.5f, EPS);
}

class TweenTest : public Testing::EngineTest {
protected:
    TweenManager& tweens() { return E().tweens(); }
    // Drives the tween phase alone, for exact times.
    void Advance(float seconds, int steps = 1) {
        // Scaled and unscaled time move alike here; a test that needs them to differ calls Update
        // itself. More steps split the same total, so loop ends are reached through small updates
        // instead of one jump.
        for (int i = 0; i < steps; ++i) tweens().Update(seconds / steps, seconds / steps);
    }
    GameObject* Object(const char* name = "box") { return E().CreateObject(name); }
    static float X(GameObject* o) { return o->localPosition().x; }
};

TEST_F(TweenTest, DefaultEaseIsOutQuadAndTheEndIsExact) {
    GameObject* box = Object();
    TweenHandle move = Tweens::LocalMoveX(box, 10, 1);
    Advance(0.5f);
    // OutQuad at the middle is 0.75, so a move from 0 to 10 stands at 7.5. The next update
    // overshoots the duration by 0.2 s, which must not carry the value past 10.
    EXPECT_NEAR(X(box), 7.5f, EPS);
    Advance(0.7f);
    EXPECT_EQ(X(box), 10.0f);
    EXPECT_FALSE(move.IsActive());
}

TEST_F(TweenTest, FrameTimesSummingToTheDurationCompleteIt) {
    GameObject* box = Object();
    bool done = false;
    Tweens::Scale(box, 2, 1).OnComplete([&] { done = true; });
    Step(60);  // sixty float frame times of 1/60 s add up to a hair under 1
    EXPECT_TRUE(done);
    EXPECT_EQ(box->localScale(), Vector3(2, 2, 2));
}

TEST_F(TweenTest, DurationThatIsNotAPositiveNumberCompletesOnTheFirstUpdate) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Zero, negative, NaN and infinite durations all behave as an instant tween. An infinite one
    // is therefore not a way to keep a tween running; endless loops are.
    for (float duration : {0.0f, -1.0f, nan, inf}) {
        GameObject* box = Object();
        int completions = 0;
        Tweens::LocalMove(box, {3, 4, 0}, duration).OnComplete([&] { ++completions; });
        EXPECT_EQ(X(box), 0.0f) << "nothing moves before the tween phase";
        // An update of no time at all is enough to finish the tween, and the later one must not
        // run the callback a second time.
        Advance(0);
        EXPECT_EQ(box->localPosition(), Vector3(3, 4, 0)) << duration;
        EXPECT_EQ(completions, 1) << duration;
        Advance(1);
        EXPECT_EQ(completions, 1) << duration;
        tweens().KillAll();
    }
}

TEST_F(TweenTest, BadFrameTimesAndShakeSettingsNeitherHangNorWriteNaN) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    GameObject* box = Object();
    GameObject* shaken = Object("shaken");
    Tweens::LocalMoveX(box, 1, 1).SetEase(Ease::Linear);
    // The NaN settings must leave the rotation at 0, and the huge one must not turn into a huge
    // amount of work.
    Tweens::ShakeRotation(shaken, 1, nan, 1e9f, nan);
    tweens().Update(0.25f, 0.25f);
    // Bad frame times count as no time: after the first 0.25 s the linear move has to stay at
    // 0.25, neither running backwards nor becoming NaN.
    tweens().Update(nan, nan);
    tweens().Update(-5, -5);
    EXPECT_NEAR(X(box), 0.25f, EPS);
    EXPECT_EQ(shaken->localRotationZ(), 0.0f);
}

TEST_F(TweenTest, DelayedTweenCapturesItsStartValueWhenTheDelayEnds) {
    GameObject* box = Object();
    Tweens::LocalMoveX(box, 10, 1).SetEase(Ease::Linear).SetDelay(0.5f);
    Advance(0.25f);
    EXPECT_EQ(X(box), 0.0f);
    // Moved while the tween is still waiting. After one second in total the tween is 0.5 s in,
    // halfway from 4 to 10, which is 7; a start value taken at creation would have given 5.
    box->SetLocalPosition({4, 0, 0});
    Advance(0.75f);  // 0.5 s into the tween
    EXPECT_NEAR(X(box), 7, EPS);
}

TEST_F(TweenTest, FromRelativeAndUnscaledTime) {
    GameObject* a = Object("a");
    GameObject* b = Object("b");
    GameObject* c = Object("c");
    a->SetLocalPosition({1, 0, 0});
    b->SetLocalPosition({1, 0, 0});
    // From replaces the start value, so halfway between 6 and 10 is 8. The relative move reads its
    // 2 as an offset: from 1 to 3, with 2 at the middle.
    Tweens::LocalMoveX(a, 10, 1).SetEase(Ease::Linear).From(6.0f);
    EXPECT_EQ(X(a), 6.0f) << "From writes its value at once";
    Tweens::LocalMoveX(b, 2, 1).SetEase(Ease::Linear).SetRelative();
    Tweens::LocalMoveX(c, 1, 1).SetEase(Ease::Linear).SetUpdate(true);
    // The first argument is scaled time and the second unscaled. Only c opted into unscaled time,
    // so it is a quarter of the way while the other two are halfway.
    tweens().Update(0.5f, 0.25f);
    EXPECT_NEAR(X(a), 8, EPS);
    EXPECT_NEAR(X(b), 2, EPS);
    EXPECT_NEAR(X(c), 0.25f, EPS);
}

TEST_F(TweenTest, LoopsByType) {
    struct Case {
        LoopType type;
        float at;
        float expected;
    };
    // At 1.25 a yoyo is a quarter into its backward loop, at 1 - 0.25 = 0.75. Incremental starts
    // each loop where the last ended, so three loops of 1 reach 3. At exactly 3 a restart loop
    // holds its end value 1 and does not wrap to 0.
    const Case cases[] = {
        {LoopType::Restart, 1.5f, 0.5f},     {LoopType::Restart, 2.25f, 0.25f}, {LoopType::Restart, 3, 1},
        {LoopType::Yoyo, 1.25f, 0.75f},      {LoopType::Yoyo, 2.25f, 0.25f},    {LoopType::Yoyo, 3, 1},
        {LoopType::Incremental, 1.5f, 1.5f}, {LoopType::Incremental, 3, 3},
    };
    for (const Case& c : cases) {
        GameObject* box = Object();
        int completions = 0;
        Tweens::LocalMoveX(box, 1, 1).SetEase(Ease::Linear).SetLoops(3, c.type).OnComplete([&] {
            ++completions;
        });
        Advance(c.at, 8);
        EXPECT_NEAR(X(box), c.expected, EPS) << int(c.type) << " at " << c.at;
        EXPECT_EQ(completions, c.at >= 3 ? 1 : 0) << int(c.type) << " at " << c.at;
        tweens().KillAll();  // the callback refers to this iteration's counter
    }
}

TEST_F(TweenTest, EndlessLoopsNeverComplete) {
    GameObject* box = Object();
    TweenHandle pulse = Tweens::Scale(box, 2, 0.5f).SetLoops(-1);
    // Each of the 200 updates lasts 0.5 s, a whole loop, so every one of them lands on a loop end,
    // where a finite tween could complete.
    Advance(100, 200);
    EXPECT_TRUE(pulse.IsActive());
    EXPECT_TRUE(std::isinf(pulse.Duration()));
    // Without the argument the duration includes the loops and is infinite; with false it is the
    // length of one loop.
    EXPECT_EQ(pulse.Duration(false), 0.5f);
}

TEST_F(TweenTest, RotationShortestOrThroughTheWholeAngle) {
    struct Case {
        float from, to;
        RotateMode mode;
        float half, end;
    };
    // Shortest turns at most half a circle: 0 to 270 becomes -90, and 350 to 10 goes up by 20 to
    // 370. Angles are not wrapped back into 0..360. Full takes the plain difference, which is what
    // allows a complete turn from 0 to 360.
    const Case cases[] = {
        {0, 270, RotateMode::Shortest, -45, -90},
        {0, 270, RotateMode::Full, 135, 270},
        {0, 360, RotateMode::Full, 180, 360},
        {350, 10, RotateMode::Shortest, 360, 370},
    };
    for (const Case& c : cases) {
        GameObject* box = Object();
        box->SetLocalRotationZ(c.from);
        Tweens::LocalRotateZ(box, c.to, 1, c.mode).SetEase(Ease::Linear);
        Advance(0.5f);
        EXPECT_NEAR(box->localRotationZ(), c.half, EPS) << c.from << " -> " << c.to;
        Advance(0.5f);
        EXPECT_NEAR(box->localRotationZ(), c.end, EPS) << c.from << " -> " << c.to;
    }
}

TEST_F(TweenTest, ShakeSwingsWithinStrengthEndsAtTheStartAndRepeatsForOneSeed) {
    auto shake = [this] {
        // Reseeding before each run makes the second shake draw the same random numbers as the
        // first. The box is new each time as well, so no rotation carries over.
        E().random().Seed(7);
        GameObject* box = Object();
        box->SetLocalRotationZ(30);
        Tweens::ShakeRotation(box, 0.5f, 20, 10, 90, true);
        std::vector<float> samples;
        // Thirty updates of 1/60 s cover the whole 0.5 s, so the last sample is the finished
        // shake, which must be back at exactly 30.
        for (int i = 0; i < 30; ++i) {
            Advance(1 / 60.0f);
            samples.push_back(box->localRotationZ());
        }
        return samples;
    };
    const std::vector<float> first = shake();
    float widest = 0;
    for (float z : first) widest = std::max(widest, std::fabs(z - 30));
    // Guards against a shake that never moves, which would pass the upper limit and the repeat
    // check just as well.
    EXPECT_GT(widest, 1.0f);
    EXPECT_LE(widest, 20.0f + EPS);
    EXPECT_EQ(first.back(), 30.0f);
    EXPECT_EQ(shake(), first);
}

TEST_F(TweenTest, KillByIdStopsEveryTargetWhereItIs) {
    GameObject* a = Object("a");
    GameObject* b = Object("b");
    GameObject* other = Object("other");
    int completions = 0;
    TweenHandle ta = Tweens::LocalMoveX(a, 10, 1).SetEase(Ease::Linear).SetId("highlight").OnComplete([&] {
        ++completions;
    });
    Tweens::LocalMoveX(b, 10, 1).SetEase(Ease::Linear).SetId("highlight");
    Tweens::LocalMoveX(other, 10, 1).SetEase(Ease::Linear).SetId("other");
    Advance(0.5f);
    EXPECT_TRUE(Tweens::IsTweening("highlight"));
    // The return value counts the tweens stopped. Both stay at 5, halfway, while the tween with
    // the other id runs on to 10.
    EXPECT_EQ(Tweens::Kill("highlight"), 2);
    Advance(0.5f);
    EXPECT_NEAR(X(a), 5, EPS);
    EXPECT_NEAR(X(b), 5, EPS);
    EXPECT_EQ(X(other), 10.0f);
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(Tweens::IsTweening("highlight"));
    // A handle on a killed tween is harmless.
    EXPECT_FALSE(ta.IsActive());
    // Chained calls on a dead handle do nothing, so code may keep a handle without tracking
    // whether its tween still exists.
    ta.SetEase(Ease::OutBack).Complete();
    EXPECT_EQ(completions, 0);
}

TEST_F(TweenTest, KillWithCompleteJumpsToTheEnd) {
    GameObject* box = Object();
    int completions = 0;
    Tweens::LocalMoveX(box, 10, 1).SetId("x").SetDelay(5).OnComplete([&] { ++completions; });
    // The tween is still inside its 5 s delay. Completing it skips the delay, writes the end value
    // and runs the callback at once, without an update.
    EXPECT_EQ(tweens().Kill("x", true), 1);
    EXPECT_EQ(X(box), 10.0f);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, KillByTargetLeavesOtherObjectsAndDoesNotComplete) {
    GameObject* a = Object("a");
    GameObject* b = Object("b");
    int completions = 0;
    Tweens::LocalMoveX(a, 10, 1).OnComplete([&] { ++completions; });
    Tweens::Scale(a, 3, 1);
    Tweens::LocalMoveX(b, 10, 1);
    Advance(0.5f);
    const float stoppedAt = X(a);
    // Both the move and the scale of this object are counted. The tween on b gets its remaining
    // time from the next Advance and finishes, which is why the active count ends at 0.
    EXPECT_EQ(Tweens::Kill(a), 2);
    Advance(1);
    EXPECT_EQ(X(a), stoppedAt);
    EXPECT_EQ(X(b), 10.0f);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(tweens().activeCount(), 0);
}

TEST_F(TweenTest, DestroyingOrPoolingAnObjectKillsTheTweensOfItsSubtree) {
    ObjectTemplate piece{"piece", [this](GameObject* parent) { return E().CreateObject("piece", parent); }};
    GameObject* parent = Object("parent");
    GameObject* child = E().CreateObject("child", parent);
    GameObject* pooled = E().pool().Spawn(piece, nullptr, {});
    GameObject* square = E().CreateObject("square", pooled);
    float written = 0;
    Tweens::LocalMoveX(parent, 10, 1);
    Tweens::Scale(child, 3, 1);
    // This tween writes to a plain variable, not to the object. Passing child ties its life to
    // that object, so the setter is not called after child is gone.
    Tweens::ToFloat(
        child, [&] { return written; }, [&](float v) { written = v; }, 10, 1);
    Tweens::LocalMoveX(square, 10, 1);
    // The sequence's only tween animates child, so destroying the parent has to end the sequence
    // too.
    SequenceHandle sequence = Tweens::CreateSequence().Append(Tweens::Scale(child, 5, 1));
    Step(3);
    const float writtenBefore = written;
    const float squareBefore = X(square);
    E().Destroy(parent);
    E().pool().Despawn(pooled);
    // Checked before another frame runs, so the tweens must already be out of the count once
    // Destroy and Despawn return. After that, neither the variable nor the pooled square may
    // change.
    EXPECT_EQ(tweens().activeCount(), 0);
    EXPECT_FALSE(sequence.IsActive());
    Step(3);
    EXPECT_EQ(written, writtenBefore);
    EXPECT_EQ(X(square), squareBefore);
}

TEST_F(TweenTest, CallbacksMayKillCreateAndDestroySafely) {
    GameObject* a = Object("a");
    GameObject* b = Object("b");
    GameObject* doomed = Object("doomed");
    std::vector<std::string> log;
    TweenHandle created;
    // Tweens run in creation order, so this callback fires first, while the other three are due in
    // the same update. It kills the one with id "b" and destroys the target of another; neither
    // may complete afterwards.
    Tweens::LocalMoveX(a, 1, 0.5f).OnComplete([&] {
        log.push_back("a");
        Tweens::Kill("b");
        E().Destroy(doomed);
        created = Tweens::LocalMoveX(a, 5, 0).OnComplete([&] { log.push_back("created"); });
    });
    Tweens::LocalMoveX(b, 1, 0.5f).SetId("b").OnComplete([&] { log.push_back("b"); });
    Tweens::LocalMoveX(doomed, 1, 0.5f).OnComplete([&] { log.push_back("doomed"); });
    // Has the same target as the killed tween but no id, so Kill("b") leaves it alone. It shows
    // that the update carries on past the entries removed under it.
    Tweens::LocalMoveX(b, 1, 0.5f).OnUpdate([&] { log.push_back("update"); }).OnComplete([&] {
        log.push_back("last");
    });
    Advance(0.5f);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "update", "last"}));
    EXPECT_EQ(X(a), 1.0f) << "a tween created in a callback starts with the next update";
    EXPECT_TRUE(created.IsActive());
    // The created tween has zero duration, so an update of no time starts and finishes it.
    Advance(0);
    EXPECT_EQ(X(a), 5.0f);
    EXPECT_EQ(log.back(), "created");
}

TEST_F(TweenTest, NewTweenOnTheSameTargetDoesNotKillTheOlderOne) {
    GameObject* box = Object();
    TweenHandle first = Tweens::LocalMoveX(box, 10, 1);
    TweenHandle second = Tweens::Scale(box, 2, 1);
    // Aims at the same property as the first tween, in the other direction. Nothing cancels the
    // older one, so a caller that wants a replacement must kill it first.
    TweenHandle third = Tweens::LocalMoveX(box, -10, 2);
    Advance(0.1f);
    EXPECT_TRUE(first.IsActive());
    EXPECT_TRUE(second.IsActive());
    EXPECT_TRUE(third.IsActive());
}

TEST_F(TweenTest, PausedTweenHoldsItsPlace) {
    GameObject* box = Object();
    TweenHandle move = Tweens::LocalMoveX(box, 1, 1).SetEase(Ease::Linear);
    Advance(0.25f);
    move.Pause();
    // A paused tween is not counted as active, though its handle can still resume it. The 0.5 s
    // spent paused does not count as elapsed: 0.25 + 0.25 leaves it at 0.5.
    EXPECT_EQ(tweens().activeCount(), 0);
    Advance(0.5f);
    EXPECT_NEAR(X(box), 0.25f, EPS);
    move.Play();
    Advance(0.25f);
    EXPECT_NEAR(X(box), 0.5f, EPS);
    EXPECT_NEAR(move.Elapsed(), 0.5f, EPS);
}

TEST_F(TweenTest, NamedCurveEasesATween) {
    tweens().RegisterCurve("popup_in",
                           AnimationCurve({{0, 0}, {0.5f, 1}, {1, 1}}, CurveInterpolation::Linear));
    GameObject* a = Object("a");
    GameObject* b = Object("b");
    Tweens::LocalMoveX(a, 10, 1).SetEase("popup_in");
    Tweens::LocalMoveX(b, 10, 1).SetEase("no_such_curve");
    Advance(0.25f);
    // The curve rises from 0 to 1 over the first half, so at 0.25 it gives 0.5, and the move
    // stands at 5. The unknown name falls back to OutQuad, 1 - 0.75^2 = 0.4375, or 4.375.
    EXPECT_NEAR(X(a), 5, EPS);
    EXPECT_NEAR(X(b), 10 * EvaluateEase(Ease::OutQuad, 0.25f), EPS) << "unknown curve keeps the default";
}

class SequenceTest : public TweenTest {};

TEST_F(SequenceTest, AppendJoinInsertAndIntervalsPlaceTweensOnOneTimeline) {
    GameObject* box = Object();
    std::vector<std::pair<std::string, float>> calls;
    float clock = 0;
    SequenceHandle s = Tweens::CreateSequence();
    s.Append(Tweens::LocalMoveX(box, 1, 1).SetEase(Ease::Linear))     // 0 .. 1
        .AppendInterval(0.5f)                                         // 1 .. 1.5
        .Append(Tweens::LocalMoveX(box, 3, 1).SetEase(Ease::Linear))  // 1.5 .. 2.5, from 1
        .Join(Tweens::LocalMoveY(box, 2, 1).SetEase(Ease::Linear))    // 1.5 .. 2.5
        .Insert(0.5f, Tweens::ScaleX(box, 3, 0.5f).SetEase(Ease::Linear))
        .InsertCallback(1.25f,
                        [&] {
                            calls.push_back({"inserted", clock});
                        })
        .AppendCallback([&] {
            calls.push_back({"end", clock});
        });
    // The inserted tween (0.5 to 1) and callback (1.25) lie within the appended ones, so they do
    // not lengthen the sequence.
    EXPECT_NEAR(s.Duration(), 2.5f, EPS);
    struct Sample {
        float at, x, y, scaleX;
    };
    const Sample samples[] = {
        {0.5f, 0.5f, 0, 1}, {0.75f, 0.75f, 0, 2}, {1.25f, 1, 0, 3}, {2, 2, 1, 3}, {2.5f, 3, 2, 3},
    };
    for (const Sample& sample : samples) {
        // Samples must be in rising time order, since each step is the distance from the previous
        // one. The clock moves before Advance so that a callback logs the time its update reaches,
        // not the one it left.
        const float step = sample.at - clock;
        clock = sample.at;
        Advance(step);
        EXPECT_NEAR(box->localPosition().x, sample.x, EPS) << sample.at;
        EXPECT_NEAR(box->localPosition().y, sample.y, EPS) << sample.at;
        EXPECT_NEAR(box->localScale().x, sample.scaleX, EPS) << sample.at;
    }
    using Call = std::pair<std::string, float>;
    EXPECT_EQ(calls, (std::vector<Call>{{"inserted", 1.25f}, {"end", 2.5f}}));
    EXPECT_FALSE(s.IsActive());
}

TEST_F(SequenceTest, PrependIntervalShiftsEverything) {
    GameObject* box = Object();
    SequenceHandle s = Tweens::CreateSequence();
    s.Append(Tweens::LocalMoveX(box, 1, 1).SetEase(Ease::Linear)).PrependInterval(0.5f);
    Advance(1);
    // One second in, half has gone to the prepended interval and half to the move.
    EXPECT_NEAR(X(box), 0.5f, EPS);
    EXPECT_NEAR(s.Duration(), 1.5f, EPS);
}

TEST_F(SequenceTest, RestartLoopsRewindChildrenAndRunCallbacksEachLoop) {
    GameObject* hand = Object("hand");
    int callbacks = 0, completions = 0;
    SequenceHandle s = Tweens::CreateSequence();
    s.AppendInterval(0.5f)
        .Append(Tweens::Scale(hand, 0.5f, 0.5f).SetEase(Ease::Linear))
        .Append(Tweens::LocalMoveX(hand, 4, 1).SetEase(Ease::Linear))
        .Append(Tweens::Scale(hand, 1.5f, 0.5f).SetEase(Ease::Linear))
        .AppendCallback([&] { ++callbacks; })
        .SetLoops(2)
        .OnComplete([&] { ++completions; });
    // One update covers the whole 2.5 s loop, so each child has to start from what the one before
    // it left, even within a single step.
    Advance(2.5f);
    EXPECT_EQ(callbacks, 1);
    // Second loop, still in the opening interval: every value is back at its first start,
    // including the scale that two tweens of the loop animate.
    Advance(0.25f);
    EXPECT_NEAR(hand->localScale().x, 1, EPS);
    EXPECT_EQ(X(hand), 0.0f);
    // Now 0.75 s into the second loop and halfway through the first scale: from 1 to 0.5 gives
    // 0.75. The remaining 1.75 s bring the total to 5 s, the end of both loops.
    Advance(0.5f);
    EXPECT_NEAR(hand->localScale().x, 0.75f, EPS);
    Advance(1.75f);
    EXPECT_EQ(callbacks, 2);
    EXPECT_EQ(completions, 1);
    EXPECT_NEAR(X(hand), 4, EPS);
    EXPECT_NEAR(hand->localScale().x, 1.5f, EPS);
}

TEST_F(SequenceTest, EndlessSequenceKilledByIdStaysWhereItIs) {
    GameObject* cell = Object("cell");
    SequenceHandle s = Tweens::CreateSequence();
    s.Append(Tweens::LocalMoveX(cell, 1, 1).SetEase(Ease::Linear))
        .Append(Tweens::LocalMoveX(cell, 0, 1.2f).SetEase(Ease::Linear))
        .SetLoops(-1)
        .SetId("highlight_last_slot_3_4");
    Advance(10.4f, 104);  // 4 loops of 2.2 s, then 1.6 s: halfway back down
    EXPECT_TRUE(Tweens::IsTweening("highlight_last_slot_3_4"));
    const float at = X(cell);
    // Looser than EPS because 104 float steps add up their rounding.
    EXPECT_NEAR(at, 0.5f, 1e-3f);
    // The sequence counts as one, whatever number of tweens it holds.
    EXPECT_EQ(Tweens::Kill("highlight_last_slot_3_4"), 1);
    Advance(1);
    EXPECT_EQ(X(cell), at);
    EXPECT_FALSE(s.IsActive());
}

TEST_F(SequenceTest, TweenInASequenceIsNotUpdatedOnItsOwnAndCannotJoinTwice) {
    GameObject* box = Object();
    TweenHandle move = Tweens::LocalMoveX(box, 1, 1).SetEase(Ease::Linear);
    SequenceHandle first = Tweens::CreateSequence().AppendInterval(1).Append(move);
    // The tween already belongs to the first sequence, so this append is ignored and the second
    // stays empty, with duration 0.
    SequenceHandle second = Tweens::CreateSequence().Append(move);
    EXPECT_EQ(second.Duration(), 0.0f);
    Advance(1.5f);
    EXPECT_NEAR(X(box), 0.5f, EPS);
    // Only the first sequence is counted; the tween inside it does not count separately. Its owner
    // also decides its life, so killing that sequence ends it.
    EXPECT_EQ(tweens().activeCount(), 1);
    EXPECT_TRUE(move.IsActive());
    first.Kill();
    EXPECT_FALSE(move.IsActive());
}

TEST_F(SequenceTest, CallbackKillingItsOwnSequenceStopsItThere) {
    GameObject* box = Object();
    SequenceHandle s = Tweens::CreateSequence();
    int completions = 0;
    // The callback sits at time 0, before the move. Once it kills the sequence, the same update
    // must neither start the move nor run OnComplete, though 2 s would have covered both.
    s.AppendCallback([&] { s.Kill(); }).Append(Tweens::LocalMoveX(box, 1, 1)).OnComplete([&] {
        ++completions;
    });
    Advance(2);
    EXPECT_EQ(X(box), 0.0f);
    EXPECT_EQ(completions, 0);
}

}  // namespace
}  // namespace Tolm
