/*
 * Passes a component's requests to the engine its object belongs to, naming the component as owner
 * of its tasks.
 */
#include "engine/Component.h"

#include "engine/Engine.h"
#include "engine/FrameCode.h"
#include "engine/TaskScheduler.h"

namespace Tolm {

TOLM_FRAME_CODE Engine& Component::engine() const {
    return m_GameObject->engine();
}

void Component::SetEnabled(bool enabled) {
    if (destroyed() || m_Enabled == enabled) return;
    // The flag changes first, so OnEnable and OnDisable already read the new state.
    m_Enabled = enabled;
    engine().SetComponentEnabled(this, enabled);
}

const std::shared_ptr<LifeToken>& Component::Life() {
    // A token made after death starts out dead, so a late handle does not look alive.
    if (!m_Life) m_Life = std::make_shared<LifeToken>(LifeToken{!m_Dead});
    return m_Life;
}

TaskHandle Component::StartTask(Task task) {
    return engine().tasks().Start(this, std::move(task));
}

void Component::StopAllTasks() {
    engine().tasks().StopOwnedBy(this);
}

}  // namespace Tolm
