/*
 * Collects raw platform events between frames and turns them into one consistent set of touches,
 * keys and text per frame. The Push methods only add to queues; BeginFrame swaps in the text and
 * keys, plays the touch queue against the fingers in m_Down, and reports one Touch for each of
 * them. Events that would change a finger's phase twice stay queued for a later frame.
 */
#include "engine/Input.h"

#include <algorithm>
#include <cstddef>

#include "engine/FrameCode.h"

namespace Tolm {

void Input::PushDown(int fingerId, Vector2 position) {
    m_Queue.push_back({RawKind::Down, fingerId, position});
}
TOLM_FRAME_CODE void Input::PushMove(int fingerId, Vector2 position) {
    m_Queue.push_back({RawKind::Move, fingerId, position});
}
void Input::PushUp(int fingerId, Vector2 position) {
    m_Queue.push_back({RawKind::Up, fingerId, position});
}
void Input::PushCancel(int fingerId) {
    m_Queue.push_back({RawKind::Cancel, fingerId, {}});
}

void Input::CancelAll() {
    for (const Finger& f : m_Down) m_Queue.push_back({RawKind::Cancel, f.id, f.position});
}

// The two editing keys also enter the text queue, so their place among the typed characters is
// kept.
void Input::PushKey(Key key) {
    m_KeysQueued.push_back(key);
    if (key == Key::Backspace) m_TextQueued += BACKSPACE;
    if (key == Key::Return) m_TextQueued += RETURN;
}

TOLM_FRAME_CODE bool Input::keyPressed(Key key) const {
    return std::find(m_Keys.begin(), m_Keys.end(), key) != m_Keys.end();
}

TOLM_FRAME_CODE void Input::BeginFrame() {
    m_Touches.clear();
    m_BackPressed = m_BackQueued;
    m_BackQueued = false;
    m_Text.swap(m_TextQueued);
    m_TextQueued.clear();
    m_Keys.swap(m_KeysQueued);
    m_KeysQueued.clear();
    // Taken before the queue is played, so touch events held over from an earlier frame count too.
    m_HadEvents = m_BackPressed || !m_Queue.empty() || !m_Text.empty() || !m_Keys.empty();
    // A finger that ended was kept for one frame to report its last phase; it leaves here.
    m_Down.erase(std::remove_if(m_Down.begin(), m_Down.end(), [](const Finger& f) { return f.ending; }),
                 m_Down.end());

    m_Changes.clear();
    auto changeOf = [&](int id) -> Change& {
        for (auto& c : m_Changes)
            if (c.first == id) return c.second;
        m_Changes.push_back({id, Change::None});
        return m_Changes.back().second;
    };
    auto fingerOf = [&](int id) -> Finger* {
        for (Finger& f : m_Down)
            if (f.id == id) return &f;
        return nullptr;
    };

    // One change of phase per finger per frame: whatever would be a second one waits.
    size_t head = 0;
    // A break leaves this event and everything behind it queued, which keeps the order across
    // fingers. Down, Move and Up arriving together give Began, Moved and Ended over three frames,
    // while consecutive Moves of one finger merge.
    while (head < m_Queue.size()) {
        const RawEvent ev = m_Queue[head];
        Finger* finger = fingerOf(ev.fingerId);
        Change& change = changeOf(ev.fingerId);
        if (ev.kind == RawKind::Down) {
            if (change != Change::None) break;
            ++head;
            if (finger) continue;
            // With multi-touch off a second finger is not recorded, so its later events find no
            // finger and are dropped below.
            if (!m_MultiTouch && !m_Down.empty()) continue;
            m_Down.push_back({ev.fingerId, ev.position, ev.position});
            change = Change::Began;
            continue;
        }
        if (!finger) {
            ++head;
            continue;
        }
        if (change == Change::Began || change == Change::Ended || change == Change::Canceled) break;
        if (ev.kind != RawKind::Move && change == Change::Moved) break;
        ++head;
        if (ev.kind == RawKind::Move) {
            finger->position = ev.position;
            change = Change::Moved;
        } else {
            // PushCancel queues an empty position, so a canceled finger keeps its last one.
            if (ev.kind == RawKind::Up) finger->position = ev.position;
            finger->ending = true;
            change = ev.kind == RawKind::Up ? Change::Ended : Change::Canceled;
        }
    }

    m_Queue.erase(m_Queue.begin(), m_Queue.begin() + std::ptrdiff_t(head));

    for (Finger& f : m_Down) {
        Touch t;
        t.fingerId = f.id;
        t.position = f.position;
        // Measured from the last reported position: merged moves from x 10 to 14 and then 20 give
        // a delta of 10.
        t.deltaPosition = f.position - f.lastReported;
        switch (changeOf(f.id)) {
            case Change::Began:
                t.phase = TouchPhase::Began;
                t.deltaPosition = {};
                break;
            case Change::Ended:
                t.phase = TouchPhase::Ended;
                break;
            case Change::Canceled:
                t.phase = TouchPhase::Canceled;
                break;
            case Change::Moved:
                // Moves that end where they started count as no movement.
                t.phase = f.position == f.lastReported ? TouchPhase::Stationary : TouchPhase::Moved;
                break;
            case Change::None:
                t.phase = TouchPhase::Stationary;
                break;
        }
        f.lastReported = f.position;
        m_Touches.push_back(t);
    }
}

}  // namespace Tolm
