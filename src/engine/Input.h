// The touch model: the fingers down this frame, each with its phase.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Math.h"

namespace Tolm {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    Vector2 position;  // logical screen pixels, origin at the bottom left
    Vector2 deltaPosition;
};

// Keys the game reads besides the back key: text-editing keys for a focused text field, and the
// desktop key that opens the tuning panel.
enum class Key { Backspace, Return, Tuning };

class Input {
public:
    // Platform side: raw events, queued until the next frame begins.
    void PushDown(int fingerId, Vector2 position);
    void PushMove(int fingerId, Vector2 position);
    void PushUp(int fingerId, Vector2 position);
    void PushCancel(int fingerId);
    void PushBack() { m_BackQueued = true; }
    // Typed text (UTF-8) and keys, delivered with the next frame.
    void PushText(std::string_view text) { m_TextQueued += text; }
    void PushKey(Key key);
    void CancelAll();

    // Engine side: turns the queued events into this frame's touches. A finger reports at
    // most one Began per frame, so a press and release in one frame arrive over two frames.
    void BeginFrame();

    int touchCount() const { return static_cast<int>(m_Touches.size()); }
    const Touch& GetTouch(int index) const { return m_Touches[index]; }
    const std::vector<Touch>& touches() const { return m_Touches; }
    bool backPressed() const { return m_BackPressed; }
    // What was typed since the last frame, in order, with a backspace as '\b' and a return as '\r'
    // where they came; and the keys pressed.
    static constexpr char BACKSPACE = '\b';
    static constexpr char RETURN = '\r';
    const std::string& text() const { return m_Text; }
    const std::vector<Key>& keys() const { return m_Keys; }
    bool keyPressed(Key key) const;
    bool hadEventsThisFrame() const { return m_HadEvents; }

    bool multiTouchEnabled() const { return m_MultiTouch; }
    void SetMultiTouchEnabled(bool enabled) { m_MultiTouch = enabled; }

private:
    enum class RawKind { Down, Move, Up, Cancel };
    struct RawEvent {
        RawKind kind;
        int fingerId;
        Vector2 position;
    };
    struct Finger {
        int id;
        Vector2 position;
        Vector2 lastReported;
        bool ending = false;
    };

    enum class Change { None, Began, Moved, Ended, Canceled };
    // Vectors kept between frames, so a frame's input allocates nothing.
    std::vector<RawEvent> m_Queue;
    std::vector<std::pair<int, Change>> m_Changes;
    std::vector<Finger> m_Down;
    std::vector<Touch> m_Touches;
    bool m_MultiTouch = true;
    bool m_BackQueued = false;
    std::string m_TextQueued, m_Text;
    std::vector<Key> m_KeysQueued, m_Keys;
    bool m_BackPressed = false;
    bool m_HadEvents = false;
};

}  // namespace Tolm
