#include "content/Scenes.h"

#include "content/Art.h"
#include "content/BootSequence.h"
#include "content/GamePlayScene.h"
#include "content/SoundClips.h"
#include "engine/Audio.h"
#include "engine/Engine.h"
#include "services/RemoteConfigure.h"
#include "engine/Object.h"
#include "engine/Render.h"
#include "engine/TextureStore.h"
#include "engine/Ui.h"

namespace Tolm {

namespace {

void BuildBoot(Scene&) {
    Engine& engine = Engine::Get();
    engine.CreateObject("BootSequence")->AddComponent<BootSequence>();
}

// The shared services live here: boot loads this scene first and never unloads it.
void BuildGlobal(Scene&) {
    Engine& engine = Engine::Get();
    GameObject* sound = engine.CreateObject("SoundManager");
    auto* source = sound->AddComponent<AudioSource>();
    sound->AddComponent<SoundManager>()->Configure(source, GameSoundClips());
    engine.CreateObject("RemoteConfigure")->AddComponent<RemoteConfigure>();
}

}  // namespace

void RegisterScenes(Engine& engine) {
    engine.scenes().Register(BOOT_SCENE, BuildBoot);
    engine.scenes().Register(GLOBAL_SCENE, BuildGlobal);
    engine.scenes().Register(GAMEPLAY_SCENE, BuildGamePlay);
}

void StartGame(Engine& engine) {
    engine.scenes().LoadSceneNow(BOOT_SCENE, false);
}

bool IsBootDone(const Engine& engine) {
    const auto* boot = engine.FindObjectOfType<BootSequence>(true);
    return boot && boot->isDone();
}

}  // namespace Tolm
