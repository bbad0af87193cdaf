// Building blocks for the authored panels: rectangles, labels, rounded panels, icons and buttons
// on a canvas, placed from the centre of their parent as the layouts are measured.
#pragma once
#include <functional>
#include <string>

#include "content/HudArt.h"
#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/Ui.h"

namespace Tolm {

class GameObject;

namespace HudStyle {
inline const Color BACKGROUND = Color::Rgb(18, 22, 38);
inline const Color PANEL = Color::Rgb(34, 41, 68);
inline const Color PANEL_EDGE = Color::Rgb(64, 76, 118);
inline const Color CONTROL = Color::Rgb(52, 62, 98);
inline const Color ACCENT = Color::Rgb(46, 196, 96);
inline const Color GOLD = Color::Rgb(251, 188, 5);
inline const Color TEXT = Color::Rgb(255, 255, 255);
inline const Color SUBTLE = Color::Rgb(150, 162, 200);
}  // namespace HudStyle

// A rectangle of that size whose centre sits at `position` from its parent's centre.
RectTransform* AddRect(GameObject* parent, const std::string& name, Vector2 position, Vector2 size);
// A rectangle that covers its parent.
RectTransform* AddStretch(GameObject* parent, const std::string& name);
// A plain colour over the whole parent, e.g. a dimming shadow.
Image* AddCover(GameObject* parent, const std::string& name, Color color);
Image* AddPanel(GameObject* parent, const std::string& name, Vector2 position, Vector2 size, float radius,
                Color color);
// A panel with a lighter rim, as the popups' bodies.
Image* AddFramedPanel(GameObject* parent, const std::string& name, Vector2 position, Vector2 size,
                      float radius);
Image* AddIcon(GameObject* parent, const std::string& name, HudIcon icon, Vector2 position, float size,
               Color color = HudStyle::TEXT);
Text* AddLabel(GameObject* parent, const std::string& name, const std::string& text, Vector2 position,
               Vector2 size, float fontSize, Color color, bool bold = true,
               TextAlign align = TextAlign::MiddleCenter);
// A rounded control that calls `onClick` when tapped; its panel is the pressed-tint target.
Button* AddButton(GameObject* parent, const std::string& name, Vector2 position, Vector2 size, float radius,
                  Color color, std::function<void()> onClick);
// A button with an icon and a label side by side (no label: the icon alone, centred).
Button* AddIconButton(GameObject* parent, const std::string& name, HudIcon icon, const std::string& label,
                      Vector2 position, Vector2 size, Color color, std::function<void()> onClick,
                      Image** iconOut = nullptr);

// A handler that calls the member on the component while it lives.
template <class T>
std::function<void()> Bind(T* component, void (T::*member)()) {
    Handle<T> target = component->template HandleAs<T>();
    return [target, member] {
        if (T* live = target.get()) (live->*member)();
    };
}

}  // namespace Tolm
