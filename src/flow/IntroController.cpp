/*
 * Runs the boot as two cooperating tasks. The task begun in Awake polls m_FirebaseReadyToUse and
 * then requests the remote values; the one begun in Start loads the two scenes in turn, starts
 * Firebase and ads, and ends by handing the screen over. They meet in that flag, which the
 * Firebase callback sets, and in RemoteConfigure, whose fetched state the boot polls. A scene that
 * fails to load ends the boot with m_Done still false.
 */
#include "flow/IntroController.h"

#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/Handle.h"
#include "engine/Logger.h"
#include "engine/Render.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "flow/GameManager.h"
#include "services/AdmobManager.h"
#include "services/Consts.h"
#include "services/GlobalData.h"
#include "services/PlayServices.h"
#include "services/PrefsUtils.h"
#include "services/RemoteConfigure.h"
#include "ui/GUILoading.h"
#include "ui/GameDisplay.h"

namespace Tolm {

namespace {

constexpr const char* GLOBAL_SCENE_NAME = "Global";
constexpr const char* GAMEPLAY_SCENE_NAME = "GamePlay";
constexpr float FULL_BAR_PAUSE = 0.5f;
constexpr float TRANSITION_TIME = 0.2f;

bool AdsInitialized() {
    return AdmobManager::s_InstanceExists() && AdmobManager::Instance()->isInitialized();
}

bool RemoteSaved() {
    return RemoteConfigure::s_InstanceExists() && RemoteConfigure::Instance()->hasFetched();
}

}  // namespace

void IntroController::Awake() {
    StartTask(DoWaitFirebaseForFetchingRemote());
    CheckVersion();
}

void IntroController::Start() {
    StartTask(DoBoot());
}

// With 12 stored and 13 installed, the flag is raised and 13 is stored, so the next start finds
// them equal and leaves the flag alone.
void IntroController::CheckVersion() {
    const int stored = PrefsUtils::GetInt(Consts::PREFS_VERSION_CODE);
    const int installed = GetVersionCode();
    if (stored == installed) return;
    // A fresh install counts as an upgrade too: the built-in spawn data is read afresh.
    GlobalData::JUST_UPGRADE_VERSION = true;
    PrefsUtils::SetInt(Consts::PREFS_VERSION_CODE, installed);
}

bool IntroController::IsPlayServicesAvailable(int& resultCode) {
    return PlayServices::IsPlayServicesAvailable(resultCode);
}

int IntroController::GetVersionCode() {
    return PlayServices::GetVersionCode();
}

// The callback may arrive after this controller is gone, so it holds a handle and looks the object
// up instead of capturing a raw this.
void IntroController::InitFirebase() {
    PlayServices::InitFirebase([self = HandleAs<IntroController>()] {
        if (IntroController* intro = self.get()) intro->m_FirebaseReadyToUse = true;
    });
}

// This wait has no time limit. If DoBoot finds no Play services it does not start Firebase, so the
// flag stays down and no fetch is requested here; the boot still goes on, because its own wait for
// the values watches the clock.
Task IntroController::DoWaitFirebaseForFetchingRemote() {
    Logger::Log("Start waiting Firebase for fetching remote!");
    while (!m_FirebaseReadyToUse) co_await NextFrame();
    Logger::Log("Firebase ready to use");
    RemoteConfigure::Instance()->FetchData();
}

Task IntroController::DoBoot() {
    m_References.loading->Configure();
    SceneManager& scenes = engine().scenes();

    // The waits poll through a plain pointer: g++ 12 destroys captured shared_ptrs of a
    // temporary awaited lambda twice; the load itself stays alive in this frame.
    const std::shared_ptr<const SceneLoad> global = scenes.LoadSceneAsync(GLOBAL_SCENE_NAME, true);
    const SceneLoad* globalLoad = global.get();
    co_await WaitUntil([globalLoad] { return globalLoad->isDone; });
    if (global->failed) {
        Logger::LogError(std::string("Boot stopped: scene ") + GLOBAL_SCENE_NAME + " did not load");
        co_return;
    }

    int resultCode = 0;
    if (IsPlayServicesAvailable(resultCode)) InitFirebase();
    AdmobManager::Instance()->Configure();

    // The limit is a point on the realtimeSinceStartup clock, not a span from here, and both
    // polling loops share it. With a limit of 8 and the clock at 3, they have 5 seconds between
    // them.
    const float limit = PrefsUtils::GetFloat(Consts::PREFS_LOADING_TIME);
    // Bounded like every other wait of the boot: an SDK that never starts must not hold the game.
    while (!AdsInitialized() && Time::realtimeSinceStartup() <= limit) co_await NextFrame();
    m_References.loading->UpdateProgress(1, float(limit - Time::realtimeSinceStartup()));

    const std::shared_ptr<const SceneLoad> gamePlay = scenes.LoadSceneAsync(GAMEPLAY_SCENE_NAME, true);
    const SceneLoad* gamePlayLoad = gamePlay.get();
    co_await WaitUntil([gamePlayLoad] { return gamePlayLoad->isDone; });
    if (gamePlay->failed) {
        Logger::LogError(std::string("Boot stopped: scene ") + GAMEPLAY_SCENE_NAME + " did not load");
        co_return;
    }
    scenes.SetActiveScene(scenes.GetSceneByName(GAMEPLAY_SCENE_NAME));
    // Raised only after the scene was made active, since scenesLoaded() promises both.
    m_ScenesLoaded = true;

    while ((!RemoteSaved() || !AdsInitialized()) && Time::realtimeSinceStartup() <= limit)
        co_await NextFrame();
    const Handle<GameManager> game = GameManager::s_InstanceExists()
                                         ? GameManager::Instance()->HandleAs<GameManager>()
                                         : Handle<GameManager>();
    // Reached on a timeout as well, so this call does not prove that remote values arrived. The
    // handle is looked up anew after the later waits, because the game manager may be gone by
    // then.
    if (GameManager* g = game.get()) g->SetIsRemoteFetched(true);

    if (Time::realtimeSinceStartup() < limit) {
        m_References.loading->UpdateProgress(1, FULL_BAR_PAUSE);
        co_await WaitSeconds(FULL_BAR_PAUSE);
    }

    GameDisplay* display = game ? game->display() : nullptr;
    if (display) {
        // The callback shares ownership of the flag, so it can still write to it if this
        // coroutine's frame has been destroyed.
        auto shown = std::make_shared<bool>(false);
        display->ShowTransition(TRANSITION_TIME, [shown] { *shown = true; });
        const bool* flag = shown.get();
        co_await WaitUntil([flag] { return *flag; });
    }

    m_References.loading->Hide();
    if (m_References.camera) m_References.camera->SetEnabled(false);
    if (GameManager* g = game.get()) g->SetIsCompletelyLoaded(true);
    m_Done = true;
}

void IntroController::ReleaseReferences() {
    BaseBehaviour::ReleaseReferences();
    ReleaseFields(m_References, m_FirebaseReadyToUse, m_ScenesLoaded, m_Done);
}

}  // namespace Tolm
