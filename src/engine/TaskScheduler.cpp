/*
 * Keeps a list of started coroutines and, once per frame, resumes those whose wait has ended.
 * Start takes the coroutine over from its Task and records it; RunFrame tests the recorded wait
 * with IsReady before it resumes. Stopping just sets flags, and Collect, run outside the task
 * phase, frees the coroutine frames later. SecondsUntilReady reads the same waits to tell how soon
 * one of them could end.
 */
#include "engine/TaskScheduler.h"

#include <algorithm>
#include <cassert>
#include <limits>

#include "engine/Engine.h"
#include "engine/FrameCode.h"
#include "engine/Logger.h"
#include "engine/Platform.h"

namespace Tolm {

namespace {
// Time sums of float frame steps land a hair short of round durations.
constexpr double TIME_EPSILON = 1e-6;
}  // namespace

TaskScheduler::~TaskScheduler() {
    for (Record& r : m_Records)
        if (r.coroutine) r.coroutine.destroy();
}

// The body has already run up to its first wait by now, since the coroutine does not suspend at
// its start. An empty task gives an empty handle, which reports done.
TaskHandle TaskScheduler::Start(Component* owner, Task task) {
    Task::Handle h = task.release();
    if (!h) return {};
    auto& promise = h.promise();
    // The handle shares the status, so it can still be read after h.destroy() has freed the
    // promise.
    TaskHandle result(promise.status);
    if (!owner || owner->destroyed() || !owner->isActiveAndEnabled()) {
        Logger::LogError("A frame task can't start on an inactive or destroyed component");
        promise.status->done = true;
        promise.status->stopped = true;
        h.destroy();
        return result;
    }
    promise.owner = owner;
    promise.started = true;
    // Sub-tasks awaited during the first step start first, so they resume before their parent.
    std::vector<Task::Handle> children;
    children.swap(promise.pendingChildren);
    for (Task::Handle child : children) Start(owner, Task(child));
    // A task that had nothing to wait for has finished already; it gets no record, so Collect
    // would not free it.
    if (h.done()) {
        h.destroy();
        return result;
    }
    m_Records.push_back(Record{h, owner});
    return result;
}

// Sets flags and leaves the coroutine frame alone: the task may be the one running now, and a
// running coroutine must not be destroyed.
void TaskScheduler::Stop(Record& record) {
    if (record.stopped) return;
    record.stopped = true;
    auto& status = *record.coroutine.promise().status;
    // A task that ran to its end has done set already and keeps stopped false.
    if (!status.done) {
        status.done = true;
        status.stopped = true;
    }
}

void TaskScheduler::StopOwnedBy(const Component* owner) {
    for (Record& r : m_Records)
        if (r.owner == owner) Stop(r);
}

void TaskScheduler::StopAll() {
    for (Record& r : m_Records) Stop(r);
}

TOLM_FRAME_CODE bool TaskScheduler::IsReady(const TaskWait& wait) const {
    // A wait made in frame 10 is first tested in frame 11.
    if (wait.frame >= m_Engine.clock().frameCount) return false;
    switch (wait.kind) {
        case TaskWait::Kind::NextFrame:
            return true;
        case TaskWait::Kind::GameSeconds:
            // A 2 second wait begun at 5.0 is over at 6.9999995, because 1.9999995 + 0.000001
            // reaches 2.
            return m_Engine.clock().time - wait.start + TIME_EPSILON >= wait.duration;
        case TaskWait::Kind::RealSeconds:
            return m_Engine.platform().RealSeconds() - wait.start + TIME_EPSILON >= wait.duration;
        case TaskWait::Kind::Until:
        case TaskWait::Kind::Change:
            return wait.predicate();
        case TaskWait::Kind::While:
            return !wait.predicate();
        case TaskWait::Kind::Task:
            return wait.other.done();
    }
    return true;
}

TOLM_FRAME_CODE void TaskScheduler::Prefetch() const {
    // A task's frame starts with its resume point, then its promise with the wait.
    for (const Record& r : m_Records) {
        const auto* frame = static_cast<const char*>(r.coroutine.address());
        __builtin_prefetch(frame);
        __builtin_prefetch(frame + 64);
    }
}

TOLM_FRAME_CODE void TaskScheduler::RunFrame() {
    m_InPhase = true;
    // The count is taken once, so records appended by tasks in this loop are left for the next
    // frame.
    for (size_t i = 0, n = m_Records.size(); i < n; ++i) {
        // Read by index each time: a task that starts another one may move the records.
        const Record& r = m_Records[i];
        if (r.stopped || r.coroutine.done()) continue;
        if (!IsReady(r.coroutine.promise().wait)) continue;
        // The handle is copied because r may dangle as soon as resume() lets the task start
        // another one.
        Task::Handle coroutine = r.coroutine;
        m_Running = true;
        coroutine.resume();
        m_Running = false;
    }
    m_InPhase = false;
}

TOLM_FRAME_CODE void TaskScheduler::Collect() {
    assert(!m_InPhase && !m_Running && "tasks are collected outside the task phase");
    bool any = false;
    for (Record& r : m_Records)
        if (r.stopped || r.coroutine.done()) {
            r.coroutine.destroy();
            // The null handle marks the record for the erase below, which keeps the remaining
            // records in start order.
            r.coroutine = {};
            any = true;
        }
    if (any)
        m_Records.erase(
            std::remove_if(m_Records.begin(), m_Records.end(), [](const Record& r) { return !r.coroutine; }),
            m_Records.end());
}

int TaskScheduler::liveCount() const {
    return int(std::count_if(m_Records.begin(), m_Records.end(),
                             [](const Record& r) { return !r.stopped && !r.coroutine.done(); }));
}

double TaskScheduler::SecondsUntilReady() const {
    const Clock& clock = m_Engine.clock();
    double soonest = std::numeric_limits<double>::infinity();
    for (const auto& r : m_Records) {
        if (r.stopped || !r.coroutine || r.coroutine.done()) continue;
        const TaskWait& wait = r.coroutine.promise().wait;
        double left = 0;
        switch (wait.kind) {
            case TaskWait::Kind::NextFrame:
            case TaskWait::Kind::Until:
            case TaskWait::Kind::While:
                return 0;
            case TaskWait::Kind::GameSeconds:
                if (!(clock.timeScale > 0)) continue;
                // A 3 second wait begun at 10, with the clock at 11 and a scale of 0.5, has (3 -
                // 1) / 0.5 = 4 real seconds left.
                left = (wait.duration - (clock.time - wait.start)) / double(clock.timeScale);
                break;
            case TaskWait::Kind::RealSeconds:
                left = wait.duration - (m_Engine.platform().RealSeconds() - wait.start);
                break;
            case TaskWait::Kind::Task:
                // A task started elsewhere may have ended already; else its own wait counts.
                if (wait.other.done()) return 0;
                continue;
            case TaskWait::Kind::Change:
                // Only a frame can make it hold; one that holds now resumes in the next.
                if (wait.predicate()) return 0;
                continue;
        }
        // An overdue wait gives a negative rest, which counts as 0.
        soonest = std::min(soonest, std::max(left, 0.0));
    }
    return soonest;
}

}  // namespace Tolm
