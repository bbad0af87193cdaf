// Runs the started frame tasks once per frame, in the order they were started.
#pragma once
#include <memory>
#include <vector>

#include "engine/Task.h"

namespace Tolm {

class Engine;

class TaskScheduler {
public:
    explicit TaskScheduler(Engine& engine) : m_Engine(engine) {}
    ~TaskScheduler();

    TaskHandle Start(Component* owner, Task task);
    // Stops every task owned by the component; a task that is running right now finishes its
    // current step first (it is never resumed again).
    void StopOwnedBy(const Component* owner);
    void StopAll();
    // The task phase of the frame. Tasks started during it first resume next frame.
    void RunFrame();
    // Asks for the lines RunFrame reads first, so that they arrive together (see Engine::Frame).
    void Prefetch() const;
    // Frees the frames of finished and stopped tasks; called where no task is running.
    void Collect();
    int liveCount() const;
    // Real seconds until a live task could resume: 0 when one waits a frame or polls a predicate,
    // the time left of the nearest timed wait (game seconds divided by the time scale), infinity
    // when none waits on time. A wait on another task counts as that task's own wait.
    double SecondsUntilReady() const;

private:
    struct Record {
        Task::Handle coroutine;
        Component* owner;
        bool stopped = false;
    };
    bool IsReady(const TaskWait& wait) const;
    void Stop(Record& record);

    Engine& m_Engine;
    std::vector<Record> m_Records;  // side by side, so the task phase reads them in one run
    bool m_Running = false;
    bool m_InPhase = false;
};

}  // namespace Tolm
