// Brings the game up from the boot scene: the shared scene first, then the gameplay scene,
// which becomes the active one.
#pragma once
#include "engine/Task.h"
#include "base/BaseBehaviour.h"

namespace Tolm {

class BootSequence final : public BaseBehaviour {
public:
    bool isDone() const { return m_Done; }

protected:
    void Start() override;

private:
    Task DoBoot();

    bool m_Done = false;
};

}  // namespace Tolm
