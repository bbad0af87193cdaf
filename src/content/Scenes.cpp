#include "content/Scenes.h"

#include "content/Art.h"
#include "content/GamePlayScene.h"
#include "content/Hud.h"
#include "content/SoundClips.h"
#include "engine/Audio.h"
#include "engine/Engine.h"
#include "services/RemoteConfigure.h"
#include "engine/Object.h"
#include "engine/Render.h"
#include "engine/TextureStore.h"
#include "engine/Ui.h"
#include "flow/IntroController.h"

namespace Tolm {

namespace {

// The boot scene: its own camera (not the main one, which the gameplay scene brings), the
// loading screen and the controller that brings up the rest.
void BuildBoot(Scene&) {
    Engine& engine = Engine::Get();
    GameObject* cameraObject = engine.CreateObject("BootCamera");
    cameraObject->SetLocalPosition({0, 0, -10});
    auto* camera = cameraObject->AddComponent<Camera>();
    camera->SetOrthographicSize(CAMERA_HALF_HEIGHT);
    IntroController::References refs;
    refs.camera = camera;
    refs.loading = BuildLoading(engine, true);
    auto* intro = engine.CreateObject("IntroController")->AddComponent<IntroController>();
    intro->SetReferences(refs);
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
    const auto* boot = engine.FindObjectOfType<IntroController>(true);
    return boot && boot->scenesLoaded();
}

}  // namespace Tolm
