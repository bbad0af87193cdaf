// Frame tasks: move-only coroutines resumed once per frame by the engine.
#pragma once
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/Coroutine.h"

namespace Tolm {

class Component;

struct TaskStatus {
    bool done = false;     // finished or stopped
    bool stopped = false;  // ended by its owner, not by running to the end
};

// A read-only view of a started task; awaiting it waits until the task has finished.
class TaskHandle {
public:
    TaskHandle() = default;
    explicit TaskHandle(std::shared_ptr<const TaskStatus> status) : m_Status(std::move(status)) {}
    bool done() const { return !m_Status || m_Status->done; }
    bool running() const { return !done(); }

private:
    std::shared_ptr<const TaskStatus> m_Status;
};

// What a suspended task waits for; polled once per frame in the task phase.
struct TaskWait {
    enum class Kind { NextFrame, GameSeconds, RealSeconds, Until, While, Task, Change };
    Kind kind = Kind::NextFrame;
    long frame = 0;  // the frame it was awaited in; never resumed in that frame
    double start = 0;
    double duration = 0;
    std::function<bool()> predicate;
    TaskHandle other;
};

// Discarding one unstarted is a routine that never runs: start it, await it or keep it.
class [[nodiscard]] Task {
public:
    struct promise_type {
        TaskWait wait;
        std::shared_ptr<TaskStatus> status = std::make_shared<TaskStatus>();
        Component* owner = nullptr;  // set when started; children inherit it
        // Tasks awaited before this one was started; they are started with it.
        std::vector<Coro::coroutine_handle<promise_type>> pendingChildren;
        bool started = false;
        ~promise_type();

        Task get_return_object() { return Task(Coro::coroutine_handle<promise_type>::from_promise(*this)); }
        Coro::suspend_never initial_suspend() noexcept { return {}; }
        Coro::suspend_always final_suspend() noexcept {
            status->done = true;
            return {};
        }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = Coro::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : m_Handle(h) {}
    Task(Task&& o) noexcept : m_Handle(std::exchange(o.m_Handle, {})) {}
    Task& operator=(Task&& o) noexcept;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task();

    bool done() const { return !m_Handle || m_Handle.done(); }
    Handle release() { return std::exchange(m_Handle, {}); }

    // Awaiting a task (co_await DoSomething()) runs it under the awaiting task's owner and
    // resumes the awaiting task once it has finished.
    bool await_ready() const noexcept { return done(); }
    void await_suspend(Coro::coroutine_handle<promise_type> awaiting);
    void await_resume() const noexcept {}

private:
    Handle m_Handle;
};

// Awaitables. Each resumes on the first frame at which its condition holds, never in the
// frame it was awaited in.
struct WaitAwaiter {
    TaskWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Coro::coroutine_handle<Task::promise_type> h);
    void await_resume() const noexcept {}
};

WaitAwaiter NextFrame();
WaitAwaiter WaitSeconds(float seconds);      // game time, scaled
WaitAwaiter WaitRealSeconds(float seconds);  // real time, unscaled
// g++ 12 destroys temporaries of a co_await expression twice: a predicate whose captures own
// something (a shared_ptr, a string) must be bound to a named awaiter before co_await.
WaitAwaiter WaitUntil(std::function<bool()> predicate);
WaitAwaiter WaitWhile(std::function<bool()> predicate);
WaitAwaiter WaitFor(TaskHandle task);
// As WaitUntil, for a predicate over state that only frames change: while it is false the wait
// asks for no frame, so an idle window may sleep through it.
WaitAwaiter WaitForChange(std::function<bool()> predicate);

// "Wait until this callback fires": hand Callback() to the operation, then co_await the
// completion (a named local). The flag is shared with the callback, so one that fires after the
// task was stopped, or fires twice, is harmless. Awaiting one that has fired goes on at once;
// otherwise the task resumes on the first frame after it fired.
class Completion {
public:
    // Whatever the operation passes is ignored.
    auto Callback() const {
        return [fired = m_Fired](auto&&...) { *fired = true; };
    }
    bool fired() const { return *m_Fired; }

    bool await_ready() const noexcept { return *m_Fired; }
    void await_suspend(Coro::coroutine_handle<Task::promise_type> h) const;
    void await_resume() const noexcept {}

private:
    std::shared_ptr<bool> m_Fired = std::make_shared<bool>(false);
};

}  // namespace Tolm
