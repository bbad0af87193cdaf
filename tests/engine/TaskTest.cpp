/*
 * Checks when coroutine tasks run, wait, resume and stop, counted in frames of a simulated clock.
 * A component starts a task, its body runs at once to the first wait, and later steps of the
 * engine resume it when the wait is over. The component also bounds the task's life: destroying or
 * disabling it ends the task. The bodies are lambdas that capture by reference, so both the lambda
 * and the captured variables must outlive the last resumption; that is why they are named locals
 * and not temporaries. The last tests cover how long the engine may go without a frame.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/TaskScheduler.h"
#include "support/EngineFixture.h"

namespace Tolm {
namespace {

using Testing::EngineTest;

// Has no behaviour of its own; it exists because a task has to be started on some component.
class Host final : public Component {};

class TaskTest : public EngineTest {
protected:
    Host* NewHost(const char* name = "host") { return E().CreateObject(name)->AddComponent<Host>(); }
    long frame() { return E().clock().frameCount; }
};

TEST_F(TaskTest, FirstStepRunsBeforeStartReturns) {
    Host* host = NewHost();
    int steps = 0;
    auto body = [&]() -> Task {
        ++steps;
        co_await NextFrame();
        ++steps;
    };
    host->StartTask(body());
    EXPECT_EQ(steps, 1);
    Step();
    EXPECT_EQ(steps, 2);
}

TEST_F(TaskTest, WaitsResumeOnTheFirstFrameTheirConditionHolds) {
    // The wait is stored as a function so that it is created when the task reaches it. A timed
    // wait built in the table would begin before its case.
    struct Case {
        const char* name;
        std::function<WaitAwaiter()> wait;
        long frames;
    };
    bool flag = false;
    const Case cases[] = {
        {"next frame", [] { return NextFrame(); }, 1},
        {"zero seconds", [] { return WaitSeconds(0); }, 1},
        {"half a game second", [] { return WaitSeconds(0.5f); }, 30},
        {"one real second", [] { return WaitRealSeconds(1.0f); }, 60},
        {"until a flag set at frame 5", [&] { return WaitUntil([&] { return flag; }); }, 5},
    };
    for (const Case& c : cases) {
        Host* host = NewHost(c.name);
        flag = false;
        long resumedAt = -1;
        const long start = frame();
        auto body = [&]() -> Task {
            co_await c.wait();
            resumedAt = frame();
        };
        host->StartTask(body());
        for (int i = 0; i < 100 && resumedAt < 0; ++i) {
            // Set after four frames, just before the step that makes the fifth, so the predicate
            // first holds in frame 5. The limit of 100 steps keeps a wait that never ends from
            // hanging the test.
            if (frame() - start == 4) flag = true;
            Step();
        }
        EXPECT_EQ(resumedAt - start, c.frames) << c.name;
    }
}

TEST_F(TaskTest, ACompletionResumesTheFrameAfterItsCallbackFiresOrAtOnceWhenItHasFired) {
    struct Case {
        const char* name;
        int fireAt;  // frames after the start; 0: before the task awaits
        long resumedAfter;
    };
    const Case cases[] = {{"fired before the wait", 0, 0}, {"fired at frame 3", 3, 4}};
    for (const Case& c : cases) {
        Host* host = NewHost(c.name);
        Completion done;
        std::function<void()> callback = done.Callback();
        // Fired before the task exists, so the wait finds it done and the body runs to its end
        // inside StartTask; the loop below is then skipped. In the other case the callback comes
        // after frame 3 and the next step resumes the task in frame 4.
        if (c.fireAt == 0) callback();
        long resumedAt = -1;
        const long start = frame();
        auto body = [&]() -> Task {
            co_await done;
            resumedAt = frame();
        };
        host->StartTask(body());
        for (int i = 0; i < 10 && resumedAt < 0; ++i) {
            if (frame() - start == c.fireAt) callback();
            Step();
        }
        EXPECT_EQ(resumedAt - start, c.resumedAfter) << c.name;
    }
}

TEST_F(TaskTest, ACallbackThatFiresAfterItsTaskWasStoppedIsHarmless) {
    Host* host = NewHost();
    std::function<void(bool)> late;
    bool resumed = false;
    auto body = [&]() -> Task {
        // The completion is a local of the coroutine and dies with it, while the copy of its
        // callback in late lives on. The callback must therefore not reach into the completion
        // itself.
        Completion closed;
        late = closed.Callback();  // callbacks with arguments work too
        co_await closed;
        resumed = true;
    };
    host->StartTask(body());
    E().Destroy(&host->gameObject());
    Step(2);
    late(true);  // the task's frame is gone; the flag it shares is not
    Step();
    EXPECT_FALSE(resumed);
}

TEST_F(TaskTest, GameSecondsFollowTheTimeScaleAndRealSecondsDoNot) {
    Host* host = NewHost();
    // At half speed, half a game second takes a whole real second, 60 frames; the real wait still
    // takes 30. Ninety steps leave room for a late resumption to show as a wrong number.
    E().clock().timeScale = 0.5f;
    long game = -1, real = -1;
    const long start = frame();
    auto gameWait = [&]() -> Task {
        co_await WaitSeconds(0.5f);
        game = frame() - start;
    };
    auto realWait = [&]() -> Task {
        co_await WaitRealSeconds(0.5f);
        real = frame() - start;
    };
    host->StartTask(gameWait());
    host->StartTask(realWait());
    Step(90);
    EXPECT_EQ(game, 60);
    EXPECT_EQ(real, 30);
}

TEST_F(TaskTest, TaskStartedOnAnotherComponentStopsWhenThatComponentIsDestroyed) {
    Host* caller = NewHost("caller");
    Host* owner = NewHost("owner");
    int steps = 0;
    auto body = [&]() -> Task {
        for (;;) {
            ++steps;
            co_await NextFrame();
        }
    };
    TaskHandle handle = owner->StartTask(body());
    (void)caller;
    Step(3);
    // One pass when the task was started, plus one for each of the three steps.
    EXPECT_EQ(steps, 4);
    E().Destroy(&owner->gameObject());
    // The handle reports the end at once, without waiting for the next step.
    EXPECT_TRUE(handle.done());
    Step(3);
    EXPECT_EQ(steps, 4);
}

TEST_F(TaskTest, StopAllTasksAndDisablingStopTasks) {
    for (bool viaDisable : {false, true}) {
        Host* host = NewHost();
        int steps = 0;
        auto body = [&]() -> Task {
            for (;;) {
                ++steps;
                co_await NextFrame();
            }
        };
        TaskHandle a = host->StartTask(body());
        TaskHandle b = host->StartTask(body());
        Step();
        if (viaDisable)
            host->SetEnabled(false);
        else
            host->StopAllTasks();
        // Both ways of stopping must end every task of the component, hence two tasks, and both
        // must do so before another step runs.
        EXPECT_TRUE(a.done() && b.done());
        const int before = steps;
        Step(2);
        EXPECT_EQ(steps, before) << (viaDisable ? "disable" : "StopAllTasks");
    }
}

TEST_F(TaskTest, TaskStoppingItsOwnerFinishesTheCurrentStepOnly) {
    Host* host = NewHost();
    std::vector<std::string> log;
    auto body = [&]() -> Task {
        co_await NextFrame();
        // A running coroutine cannot be cut off in the middle, so the lines up to the next wait
        // still execute. At that wait it is left for good, and the second entry is not written.
        E().Destroy(&host->gameObject());
        log.push_back("after destroy");
        co_await NextFrame();
        log.push_back("never");
    };
    host->StartTask(body());
    Step(3);
    EXPECT_EQ(log, (std::vector<std::string>{"after destroy"}));
}

TEST_F(TaskTest, TaskStartedDuringTheTaskPhaseFirstResumesNextFrame) {
    Host* host = NewHost();
    std::vector<long> childSteps;
    auto child = [&]() -> Task {
        childSteps.push_back(frame());
        co_await NextFrame();
        childSteps.push_back(frame());
    };
    auto parent = [&]() -> Task {
        co_await NextFrame();
        // The child's first part runs inside this call, in frame 1. It must not be picked up again
        // in the same pass over the tasks, or its NextFrame would end in frame 1 as well; frame 2
        // is expected.
        host->StartTask(child());
    };
    const long start = frame();
    host->StartTask(parent());
    Step(3);
    ASSERT_EQ(childSteps.size(), 2u);
    EXPECT_EQ(childSteps[0] - start, 1);
    EXPECT_EQ(childSteps[1] - start, 2);
}

TEST_F(TaskTest, AwaitingTasksRunsThemAndWaitsForTheirEnd) {
    Host* host = NewHost();
    std::vector<std::string> log;
    // The name is taken by value so that the coroutine keeps its own copy. A reference would point
    // to a temporary string that is gone by the time the task resumes after StartTask.
    auto sub = [&](std::string name, float seconds) -> Task {
        log.push_back(name + " begins");
        co_await WaitSeconds(seconds);
        log.push_back(name + " ends");
    };
    auto routine = [&]() -> Task {
        co_await sub("first", 0.1f);  // awaited before the routine was even started
        // The second way to run a part: as a task in its own right, followed through its handle.
        // Either way the routine continues only after the part has ended, which the order of the
        // log shows.
        TaskHandle other = host->StartTask(sub("second", 0.2f));
        co_await WaitFor(other);
        log.push_back("routine ends");
    };
    TaskHandle routineHandle = host->StartTask(routine());
    Step(60);
    EXPECT_EQ(log, (std::vector<std::string>{"first begins", "first ends", "second begins", "second ends",
                                             "routine ends"}));
    EXPECT_TRUE(routineHandle.done());
}

TEST_F(TaskTest, ExceptionEndsOnlyThatTask) {
    Host* host = NewHost();
    int after = 0;
    // Throws after a wait, so the exception arises while the scheduler is resuming tasks and not
    // inside StartTask. It must mark this task as done and leave the other one to finish.
    auto thrower = [&]() -> Task {
        co_await NextFrame();
        throw std::runtime_error("bad data");
    };
    auto survivor = [&]() -> Task {
        co_await WaitSeconds(0.1f);
        ++after;
    };
    TaskHandle t = host->StartTask(thrower());
    host->StartTask(survivor());
    Step(10);
    EXPECT_TRUE(t.done());
    EXPECT_EQ(after, 1);
}

// A window sleeps as long as this says no frame is needed: too long a figure freezes the game,
// and a task never reported as due would never resume.
TEST_F(TaskTest, TheNextFrameNeededIsTheNearestWaitInRealSeconds) {
    struct Case {
        const char* name;
        std::function<WaitAwaiter()> wait;
        float timeScale;
        double expected;  // seconds, measured one frame after the wait began
    };
    bool flag = false;
    const double inf = std::numeric_limits<double>::infinity();
    // Expected figures are real seconds. At half speed, one frame uses up FRAME / 2 of the two
    // game seconds, and what is left takes twice as long in real time. With time stopped a game
    // wait cannot end, so it gives infinity, while a real wait counts on.
    const Case cases[] = {
        {"next frame", [] { return NextFrame(); }, 1, 0},
        {"a predicate", [&] { return WaitUntil([&] { return flag; }); }, 1, 0},
        {"a change that has not come", [&] { return WaitForChange([&] { return flag; }); }, 1, inf},
        {"a change that has come", [&] { return WaitForChange([&] { return !flag; }); }, 1, 0},
        {"two game seconds", [] { return WaitSeconds(2); }, 1, 2 - FRAME},
        {"two game seconds at half speed", [] { return WaitSeconds(2); }, 0.5f, (2 - FRAME / 2) * 2},
        {"game seconds with time stopped", [] { return WaitSeconds(2); }, 0, inf},
        {"one real second with time stopped", [] { return WaitRealSeconds(1); }, 0, 1 - FRAME},
        // Nothing else is left to report it: the waiting task resumes in the next frame.
        {"a task that has ended", [] { return WaitFor(TaskHandle()); }, 1, 0},
    };
    for (const Case& c : cases) {
        Host* host = NewHost(c.name);
        E().clock().timeScale = c.timeScale;
        auto body = [&]() -> Task {
            // Loops so that a wait which ends during the step is begun again, and there is still a
            // waiting task to ask about.
            for (;;) co_await c.wait();
        };
        TaskHandle task = host->StartTask(body());
        Step();
        const auto near = [&](double seconds) {
            // The plain comparison is needed for infinity: infinity minus infinity is not a
            // number, and the tolerance test would then be false.
            return seconds == c.expected || std::fabs(seconds - c.expected) < 1e-4;
        };
        EXPECT_TRUE(near(E().tasks().SecondsUntilReady()))
            << c.name << ": " << E().tasks().SecondsUntilReady();
        EXPECT_TRUE(near(E().SecondsUntilFrameNeeded())) << c.name << ": " << E().SecondsUntilFrameNeeded();
        // The figure is the nearest of all waits, so a task left over from this case would distort
        // the next one.
        E().Destroy(&host->gameObject());
        Step();
        E().clock().timeScale = 1;
    }
    // With no task waiting and nothing else in the scene asking for a frame, there is no time
    // limit at all.
    EXPECT_EQ(E().SecondsUntilFrameNeeded(), inf);
}

// Time skipped while no frame ran counts toward timed waits, but the next frame steps as usual.
TEST_F(TaskTest, SkippedTimeCountsTowardWaits) {
    Host* host = NewHost();
    bool resumed = false;
    auto body = [&]() -> Task {
        co_await WaitSeconds(3);
        resumed = true;
    };
    host->StartTask(body());
    Step();
    // The engine is told about the skipped time and the test platform's real clock is moved by the
    // same amount, so the two stay in agreement.
    E().SkipTime(3);
    platform.realSeconds += 3;
    Step();
    EXPECT_TRUE(resumed);
    // The three skipped seconds end the wait but must not appear as one huge step, which would
    // make anything scaled by deltaTime jump.
    EXPECT_NEAR(E().clock().deltaTime, FRAME, 1e-6);
}

}  // namespace
}  // namespace Tolm
