/*
 * Implements the coroutine side of frame tasks: who owns a coroutine frame and what a suspended
 * task waits for. The free functions build an awaiter describing a wait, and await_suspend moves
 * that description into the promise of the suspended task. Awaiting another task hands it to the
 * scheduler and waits on its status.
 */
#include "engine/Task.h"

#include "engine/Engine.h"
#include "engine/Logger.h"
#include "engine/Platform.h"
#include "engine/TaskScheduler.h"

namespace Tolm {

namespace {

// Without an engine the frame number is 0, so waits can still be created then.
long CurrentFrame() {
    return Engine::Exists() ? Engine::Get().clock().frameCount : 0;
}

WaitAwaiter MakeWait(TaskWait::Kind kind, double start, double duration) {
    TaskWait w;
    w.kind = kind;
    w.start = start;
    w.duration = duration;
    return {std::move(w)};
}

}  // namespace

Task::promise_type::~promise_type() {
    // Children that were awaited but never handed to the scheduler belong to this promise and end
    // with it.
    for (auto child : pendingChildren) child.destroy();
}

void Task::promise_type::unhandled_exception() {
    // A routine that throws ends there; the frame goes on.
    try {
        // Rethrowing is how the exception's type is recovered, so that what() can be logged.
        throw;
    } catch (const std::exception& e) {
        Logger::LogError(std::string("Frame task ended by an exception: ") + e.what());
    } catch (...) {
        Logger::LogError("Frame task ended by an unknown exception");
    }
}

Task& Task::operator=(Task&& o) noexcept {
    // Without this check, assigning a task to itself would destroy the coroutine it holds.
    if (this != &o) {
        if (m_Handle) m_Handle.destroy();
        m_Handle = std::exchange(o.m_Handle, {});
    }
    return *this;
}

Task::~Task() {
    if (m_Handle) m_Handle.destroy();
}

void Task::await_suspend(Coro::coroutine_handle<promise_type> awaiting) {
    // Releasing the handle keeps this Task's destructor from destroying the child, which has to
    // outlive the await expression.
    Handle child = release();
    auto& parent = awaiting.promise();
    TaskWait wait;
    wait.kind = TaskWait::Kind::Task;
    wait.frame = CurrentFrame();
    wait.other = TaskHandle(child.promise().status);
    parent.wait = std::move(wait);
    // A started parent passes the child to the scheduler under its own owner. Before that, the
    // child is kept in the promise.
    if (parent.started)
        Engine::Get().tasks().Start(parent.owner, Task(child));
    else
        parent.pendingChildren.push_back(child);
}

// The wait is moved out, so one awaiter serves one await. The frame is noted at suspension, not
// when the awaiter was made.
void WaitAwaiter::await_suspend(Coro::coroutine_handle<Task::promise_type> h) {
    wait.frame = CurrentFrame();
    h.promise().wait = std::move(wait);
}

void Completion::await_suspend(Coro::coroutine_handle<Task::promise_type> h) const {
    TaskWait wait;
    wait.kind = TaskWait::Kind::Until;
    wait.frame = CurrentFrame();
    // A plain pointer: the completion is a local of the suspended task and lives while it waits.
    const bool* fired = m_Fired.get();
    wait.predicate = [fired] { return *fired; };
    h.promise().wait = std::move(wait);
}

WaitAwaiter NextFrame() {
    return MakeWait(TaskWait::Kind::NextFrame, 0, 0);
}

// The start time is taken at this call, not at co_await: made at time 10 for 2 seconds, the wait
// holds start 10 and duration 2 however late it is awaited.
WaitAwaiter WaitSeconds(float seconds) {
    return MakeWait(TaskWait::Kind::GameSeconds, Engine::Exists() ? Engine::Get().clock().time : 0, seconds);
}

WaitAwaiter WaitRealSeconds(float seconds) {
    return MakeWait(TaskWait::Kind::RealSeconds,
                    Engine::Exists() ? Engine::Get().platform().RealSeconds() : 0, seconds);
}

// The predicate is kept and called later, so whatever it captures by reference must live as long
// as the wait.
WaitAwaiter WaitUntil(std::function<bool()> predicate) {
    WaitAwaiter a = MakeWait(TaskWait::Kind::Until, 0, 0);
    a.wait.predicate = std::move(predicate);
    return a;
}

WaitAwaiter WaitWhile(std::function<bool()> predicate) {
    WaitAwaiter a = MakeWait(TaskWait::Kind::While, 0, 0);
    a.wait.predicate = std::move(predicate);
    return a;
}

// Stores its predicate just as WaitUntil and WaitWhile do; only the kind tells the scheduler how
// to read the result.
WaitAwaiter WaitForChange(std::function<bool()> predicate) {
    WaitAwaiter a = MakeWait(TaskWait::Kind::Change, 0, 0);
    a.wait.predicate = std::move(predicate);
    return a;
}

// Waits on a task through its handle without taking ownership, unlike awaiting the Task itself.
WaitAwaiter WaitFor(TaskHandle task) {
    WaitAwaiter a = MakeWait(TaskWait::Kind::Task, 0, 0);
    a.wait.other = std::move(task);
    return a;
}

}  // namespace Tolm
