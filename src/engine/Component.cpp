#include "engine/Component.h"

#include "engine/Engine.h"
#include "engine/TaskScheduler.h"

namespace Tolm {

Engine& Component::engine() const {
    return m_GameObject->engine();
}

void Component::SetEnabled(bool enabled) {
    if (destroyed() || m_Enabled == enabled) return;
    m_Enabled = enabled;
    engine().SetComponentEnabled(this, enabled);
}

bool Component::isActiveAndEnabled() const {
    return m_Enabled && !destroyed() && m_GameObject && m_GameObject->activeInHierarchy();
}

TaskHandle Component::StartTask(Task task) {
    return engine().tasks().Start(this, std::move(task));
}

void Component::StopAllTasks() {
    engine().tasks().StopOwnedBy(this);
}

}  // namespace Tolm
