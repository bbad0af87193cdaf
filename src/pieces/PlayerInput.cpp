#include "pieces/PlayerInput.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/EventSystem.h"
#include "engine/FrameCode.h"
#include "engine/Physics.h"
#include "engine/Render.h"
#include "pieces/PlacementLoop.h"

namespace Tolm {

void PlayerInput::SetReferences(Camera* mainCamera, EventSystem* eventSystem) {
    m_MainCamera = mainCamera;
    m_EventSystem = eventSystem;
}

void PlayerInput::Configure() {
    engine().input().SetMultiTouchEnabled(false);
    m_CanTouch = true;
}

void PlayerInput::EnableEventSystem(bool enabled) {
    if (m_EventSystem) m_EventSystem->SetEnabled(enabled);
}

Vector2 PlayerInput::ToWorld(Vector2 screenPoint) const {
    const Camera* camera = m_MainCamera ? m_MainCamera : Camera::main();
    return camera ? camera->ScreenToWorldPoint(screenPoint).xy() : screenPoint;
}

TOLM_FRAME_CODE void PlayerInput::Update() {
    if (!m_CanTouch) return;
    const Input& input = engine().input();
    if (input.touchCount() == 1) {
        if (m_CurrentTouchState == FingerTouchState::RELEASED) m_CurrentFingerId = input.GetTouch(0).fingerId;
        for (const Touch& touch : input.touches()) {
            if (touch.fingerId != m_CurrentFingerId) continue;
            switch (touch.phase) {
                case TouchPhase::Began:
                    m_CurrentTouchState = FingerTouchState::PRESSED;
                    HandlePressed(touch.position);
                    break;
                case TouchPhase::Moved:
                    m_CurrentTouchState = FingerTouchState::HOLD;
                    HandleMove(touch.position);
                    break;
                case TouchPhase::Ended:
                    m_CurrentTouchState = FingerTouchState::RELEASED;
                    HandleRelease(touch.position);
                    break;
                case TouchPhase::Stationary:
                case TouchPhase::Canceled:
                    break;
            }
            return;
        }
    }
    HandleTouchLost();
}

void PlayerInput::HandleTouchLost() {
    if (m_CurrentTouchState == FingerTouchState::RELEASED) return;
    m_CurrentTouchState = FingerTouchState::RELEASED;
    // Only a touch that picked a slot up has a drop to cancel.
    const bool held = m_HasSelected;
    ForgetTouch();
    if (held && loop()) loop()->UnselectBlock(m_SelectedIndex, Vector3{}, true);
}

void PlayerInput::ForgetTouch() {
    m_DeltaSequence.Clear();
    m_HasSelected = false;
    EnableEventSystem(true);
}

void PlayerInput::OnApplicationFocus(bool hasFocus) {
    // The game sends a held piece back when it returns; the finger must be lifted and put
    // down again to pick it up, so its later moves and release do not reach the piece.
    if (hasFocus && m_HasSelected) ForgetTouch();
}

void PlayerInput::HandlePressed(Vector2 screenPoint) {
    const Vector2 world = ToWorld(screenPoint);
    const Collider2D* hit = engine().physics().OverlapPoint(world);
    if (!hit) return;
    int slot = -1;
    for (int i = 0; i < TRAY_SLOT_COUNT; ++i)
        if (hit->gameObject().CompareTag(SELECTION_AREA_TAGS[i])) slot = i;
    // Any other collider is not a slot: it must not pick up the piece of an earlier touch.
    if (slot < 0) return;
    m_SelectedIndex = slot;
    m_HasSelected = true;
    m_DeltaSequence.Clear();
    m_PreviousWorldPosition = world;
    if (loop()) loop()->SelectBlock(m_SelectedIndex, Vector3(world));
    EnableEventSystem(false);
}

TOLM_FRAME_CODE void PlayerInput::HandleMove(Vector2 screenPoint) {
    if (!m_HasSelected) return;
    const Vector2 world = ToWorld(screenPoint);
    if (loop()) loop()->MoveBlock(m_SelectedIndex, Vector3(world));
    m_DeltaSequence.Add(world - m_PreviousWorldPosition);
    m_PreviousWorldPosition = world;
}

void PlayerInput::HandleRelease(Vector2 screenPoint) {
    if (m_HasSelected) {
        const Vector2 world = ToWorld(screenPoint);
        m_HasSelected = false;
        m_DeltaSequence.Add(world - m_PreviousWorldPosition);
        Vector2 sum;
        for (Vector2 delta : m_DeltaSequence.FindElementsLaterThan(float(Time::unscaledTime()) - m_FlickTime))
            sum = sum + delta;
        const bool hasCanceled = std::fabs(sum.y) >= m_MinFlickDistance && sum.y < 0;
        m_DeltaSequence.Clear();
        if (loop()) loop()->UnselectBlock(m_SelectedIndex, Vector3(world), hasCanceled);
    }
    EnableEventSystem(true);
}

void PlayerInput::ReleaseReferences() {
    BaseBehaviour::ReleaseReferences();
    ReleaseFields(m_MainCamera, m_EventSystem, m_PlacementLoop, m_PreviousWorldPosition,
                  m_DeltaSequence.points, m_DeltaSequence.timestamps, m_FlickTime, m_MinFlickDistance,
                  m_CanTouch, m_HasSelected, m_SelectedIndex, m_CurrentFingerId, m_CurrentTouchState);
}

}  // namespace Tolm
