#include "content/BootSequence.h"

#include "content/Scenes.h"
#include "engine/Engine.h"
#include "engine/Logger.h"

namespace Tolm {

void BootSequence::Start() {
    StartTask(DoBoot());
}

Task BootSequence::DoBoot() {
    static constexpr const char* SCENES[] = {GLOBAL_SCENE, GAMEPLAY_SCENE};
    SceneManager& scenes = engine().scenes();
    for (const char* name : SCENES) {
        // The wait polls through a plain pointer: g++ 12 destroys captured shared_ptrs of a
        // temporary awaited lambda twice; the load itself stays alive in this frame.
        const std::shared_ptr<const SceneLoad> load = scenes.LoadSceneAsync(name, true);
        const SceneLoad* pending = load.get();
        co_await WaitUntil([pending] { return pending->isDone; });
        if (load->failed) {
            Logger::LogError(std::string("Boot stopped: scene ") + name + " did not load");
            co_return;
        }
    }
    scenes.SetActiveScene(scenes.GetSceneByName(GAMEPLAY_SCENE));
    m_Done = true;
}

}  // namespace Tolm
