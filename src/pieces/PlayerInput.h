// Follows one finger and turns it into the controller's pick-up, drag and release calls; a
// quick downward flick at release cancels the drop.
#pragma once
#include "engine/Handle.h"
#include "core/GridTypes.h"
#include "engine/Math.h"
#include "pieces/TimedSequence.h"
#include "base/BaseBehaviour.h"

namespace Tolm {

class Camera;
class EventSystem;
class PlacementLoop;

enum class FingerTouchState : int32_t { PRESSED = 0, HOLD = 1, RELEASED = 2 };

class PlayerInput final : public BaseBehaviour {
public:
    // The tags of the tray slots' touch areas, by slot.
    static constexpr const char* SELECTION_AREA_TAGS[TRAY_SLOT_COUNT] = {
        "Selection Area 1", "Selection Area 2", "Selection Area 3"};

    // Scene assembly: the camera that converts touches and the event system switched off while a
    // piece is held.
    void SetReferences(Camera* mainCamera, EventSystem* eventSystem);
    // Scene assembly: the loop told about every pick-up, drag and release.
    void SetPlacementLoop(Handle<PlacementLoop> loop) { m_PlacementLoop = std::move(loop); }

    bool canTouch() const { return m_CanTouch; }
    void Configure();
    void EnableTouch(bool canTouch) { m_CanTouch = canTouch; }
    void EnableEventSystem(bool enabled);
    void HandlePressed(Vector2 screenPoint);
    void HandleMove(Vector2 screenPoint);
    void HandleRelease(Vector2 screenPoint);

    float flickTime() const { return m_FlickTime; }
    float minFlickDistance() const { return m_MinFlickDistance; }
    int selectedIndex() const { return m_SelectedIndex; }

protected:
    void Update() override;
    void OnApplicationFocus(bool hasFocus) override;
    void ReleaseReferences() override;

private:
    Vector2 ToWorld(Vector2 screenPoint) const;
    void HandleTouchLost();
    PlacementLoop* loop() const { return m_PlacementLoop.get(); }
    void ForgetTouch();

    Camera* m_MainCamera = nullptr;
    EventSystem* m_EventSystem = nullptr;
    Handle<PlacementLoop> m_PlacementLoop;
    Vector2 m_PreviousWorldPosition;
    TimedSequence<Vector2> m_DeltaSequence;
    float m_FlickTime = 0.1f;
    float m_MinFlickDistance = 2.0f;
    bool m_CanTouch = false;
    bool m_HasSelected = false;
    int32_t m_SelectedIndex = -1;
    int32_t m_CurrentFingerId = 0;
    FingerTouchState m_CurrentTouchState = FingerTouchState::RELEASED;
};

}  // namespace Tolm
