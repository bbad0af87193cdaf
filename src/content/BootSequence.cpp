#include "content/BootSequence.h"

#include "content/Scenes.h"
#include "engine/Engine.h"
#include "engine/Logger.h"

namespace Tolm {

void BootSequence::Start() {
    StartTask(DoBoot());
}

Task BootSequence::DoBoot() {
    SceneManager& scenes = engine().scenes();
    for (const char* name : {GLOBAL_SCENE, GAMEPLAY_SCENE}) {
        auto load = scenes.LoadSceneAsync(name, true);
        co_await WaitUntil([load] { return load->isDone; });
        if (load->failed) {
            Logger::LogError(std::string("Boot stopped: scene ") + name + " did not load");
            co_return;
        }
    }
    scenes.SetActiveScene(scenes.GetSceneByName(GAMEPLAY_SCENE));
    m_Done = true;
}

}  // namespace Tolm
