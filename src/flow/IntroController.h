// The boot scene's controller: checks the installed version, brings up the shared and gameplay
// scenes, starts analytics and ads, and keeps its loading screen up until the remote values and
// the ad SDK are ready or the loading limit has passed; then hands the screen to the game.
#pragma once
#include "base/BaseBehaviour.h"
#include "engine/Task.h"

namespace Tolm {

class Camera;
class GUILoading;

class IntroController final : public BaseBehaviour {
public:
    struct References {
        Camera* camera = nullptr;
        GUILoading* loading = nullptr;
    };
    // Scene assembly, before Awake.
    void SetReferences(const References& references) { m_References = references; }

    bool IsPlayServicesAvailable(int& resultCode);
    void InitFirebase();
    int GetVersionCode();

    // The gameplay scene is loaded and active (the game's own start-up runs from here on).
    bool scenesLoaded() const { return m_ScenesLoaded; }
    // The loading screen is gone and the game controller was told so.
    bool isDone() const { return m_Done; }

protected:
    void Awake() override;
    void Start() override;
    void ReleaseReferences() override;

private:
    Task DoWaitFirebaseForFetchingRemote();
    Task DoBoot();
    void CheckVersion();

    References m_References;
    bool m_FirebaseReadyToUse = false;
    bool m_ScenesLoaded = false;
    bool m_Done = false;
};

}  // namespace Tolm
