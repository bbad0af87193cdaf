// A dimmed "Loading..." line shown while the game waits for an advertisement.
#pragma once
#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/Task.h"

namespace Tolm {

class Canvas;
class Image;
class Text;

class GUIWaiting final : public Component {
public:
    static constexpr float SHADOW_ALPHA = 0.6f;
    static constexpr float FADE_TIME = 0.1f;

    struct References {
        Image* shadowImage = nullptr;
        Text* messageText = nullptr;
        Canvas* canvas = nullptr;  // the canvas on this object when not set
    };
    // Scene assembly.
    void SetReferences(const References& references) { m_References = references; }

    void Configure();
    void Show();
    // `onCompleted` runs once the fade has ended and the canvas is off.
    void Hide(std::function<void()> onCompleted = {});
    // The n-th update of the message (0 is the first line shown).
    static std::string MessageFor(int update);

private:
    Task DoShowMessage();
    Canvas* canvas();
    void FinishFade();

    References m_References;
};

}  // namespace Tolm
