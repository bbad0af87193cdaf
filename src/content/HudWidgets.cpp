/*
 * Creates interface objects under a given parent and returns the component a caller goes on to
 * configure. Each helper starts from a rectangle, fixed in size or stretched over the parent, and
 * adds an image, text or button to its object. The larger helpers are made from the smaller ones:
 * an icon button is a button, which is a panel, with an icon and perhaps a label as children.
 * Textures come from the engine's store, so the engine must be up before the first call.
 */
#include "content/HudWidgets.h"

#include <cmath>
#include <string_view>

#include "content/Art.h"
#include "engine/Engine.h"
#include "engine/Object.h"

namespace Tolm {

namespace {

// The drawn width of a bold label, from typical advances of the UI font's letters.
float EstimateLabelWidth(const std::string& label, float fontSize) {
    float em = 0;
    for (char c : label) {
        if (std::string_view(" .,:;!'ijlIft|").find(c) != std::string_view::npos)
            em += 0.36f;
        else if (std::string_view("mwMW").find(c) != std::string_view::npos)
            em += 0.98f;
        else if (c >= 'A' && c <= 'Z')
            em += 0.76f;
        else
            em += 0.66f;
    }
    return em * fontSize;
}

}  // namespace

RectTransform* AddRect(GameObject* parent, const std::string& name, Vector2 position, Vector2 size) {
    GameObject* object = Engine::Get().CreateObject(name, parent);
    auto* rect = object->AddComponent<RectTransform>();
    // Both anchors sit on one point, so the size delta is the size itself and does not follow the
    // parent's.
    rect->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rect->SetPivot({0.5f, 0.5f});
    rect->SetSizeDelta(size);
    rect->SetAnchoredPosition(position);
    return rect;
}

RectTransform* AddStretch(GameObject* parent, const std::string& name) {
    GameObject* object = Engine::Get().CreateObject(name, parent);
    auto* rect = object->AddComponent<RectTransform>();
    // With the anchors on opposite corners the size delta is a difference from the parent's size,
    // so zero keeps the two equal when the parent is resized.
    rect->SetAnchors({0, 0}, {1, 1});
    rect->SetSizeDelta({0, 0});
    rect->SetAnchoredPosition({0, 0});
    return rect;
}

Image* AddCover(GameObject* parent, const std::string& name, Color color) {
    auto* image = AddStretch(parent, name)->gameObject().AddComponent<Image>();
    image->SetColor(color);
    return image;
}

Image* AddPanel(GameObject* parent, const std::string& name, Vector2 position, Vector2 size, float radius,
                Color color) {
    Engine& engine = Engine::Get();
    // Painted at its drawn size, so the corners stay round.
    const int texture =
        RoundedPanelTexture(engine.textures(), int(std::lround(size.x)), int(std::lround(size.y)), radius);
    auto* image = AddRect(parent, name, position, size)->gameObject().AddComponent<Image>();
    image->SetSprite(HudSprite(engine.textures(), texture));
    // The colour is a tint on the image and no part of the texture request, which takes a size and
    // a radius alone.
    image->SetColor(color);
    return image;
}

Image* AddFramedPanel(GameObject* parent, const std::string& name, Vector2 position, Vector2 size,
                      float radius) {
    // The rim is the outer panel, and `size` is the body's: a 600 by 800 body gets a 608 by 808
    // rim. Adding RIM to the radius as well keeps the two corner arcs concentric, so the border is
    // equally wide around the bend.
    constexpr float RIM = 4;
    Image* rim = AddPanel(parent, name, position, {size.x + 2 * RIM, size.y + 2 * RIM}, radius + RIM,
                          HudStyle::PANEL_EDGE);
    Image* body = AddPanel(&rim->gameObject(), "Body", {0, 0}, size, radius, HudStyle::PANEL);
    // The rim lies under the whole body and past it, so it can take the touches for both.
    body->SetRaycastTarget(false);
    return rim;
}

Image* AddIcon(GameObject* parent, const std::string& name, HudIcon icon, Vector2 position, float size,
               Color color) {
    Engine& engine = Engine::Get();
    const int texture = HudIconTexture(engine.textures(), icon, int(std::lround(size)));
    auto* image = AddRect(parent, name, position, {size, size})->gameObject().AddComponent<Image>();
    image->SetSprite(HudSprite(engine.textures(), texture));
    image->SetColor(color);
    // Icons stay out of hit tests, so a tap on one reaches the button beneath it.
    image->SetRaycastTarget(false);
    return image;
}

Text* AddLabel(GameObject* parent, const std::string& name, const std::string& text, Vector2 position,
               Vector2 size, float fontSize, Color color, bool bold, TextAlign align) {
    auto* label = AddRect(parent, name, position, size)->gameObject().AddComponent<Text>();
    label->SetText(text);
    label->SetFontSize(fontSize);
    label->SetColor(color);
    label->SetBold(bold);
    label->SetAlignment(align);
    // As with icons, a label must not take the tap meant for the button it lies on.
    label->SetRaycastTarget(false);
    return label;
}

Button* AddButton(GameObject* parent, const std::string& name, Vector2 position, Vector2 size, float radius,
                  Color color, std::function<void()> onClick) {
    Image* panel = AddPanel(parent, name, position, size, radius, color);
    // The button shares the panel's object, so a caller can reach its rectangle or hang a label on
    // it through the returned component.
    auto* button = panel->gameObject().AddComponent<Button>();
    button->onClick = std::move(onClick);
    return button;
}

Button* AddIconButton(GameObject* parent, const std::string& name, HudIcon icon, const std::string& label,
                      Vector2 position, Vector2 size, Color color, std::function<void()> onClick,
                      Image** iconOut) {
    // The corner radius grows with the height up to 34: a height of 84 gives 25.2, and from about
    // 114 on it stays at the limit.
    Button* button =
        AddButton(parent, name, position, size, std::min(size.y * 0.3f, 34.0f), color, std::move(onClick));
    GameObject* object = &button->gameObject();
    const float iconSize = std::round(size.y * 0.56f);
    Image* image = nullptr;
    if (label.empty()) {
        image = AddIcon(object, "Icon", icon, {0, 0}, iconSize);
    } else {
        // Icon and label centred together: the label's width is estimated from its length.
        const float fontSize = std::round(size.y * 0.4f);
        const float textWidth = EstimateLabelWidth(label, fontSize);
        const float gap = iconSize * 0.3f;
        // Left end of the icon, gap and text taken as one strip centred on zero. For a height of
        // 100 and "Play": icon 56, gap 16.8, text 97.6, together 170.4, so the strip starts at
        // -85.2, the icon's centre is at -57.2 and the label's at 36.4.
        const float left = -(iconSize + gap + textWidth) / 2;
        image = AddIcon(object, "Icon", icon, {left + iconSize / 2, 0}, iconSize);
        // The box is one font size wider than the estimate, which gives slack on both sides if the
        // real text is wider; centring keeps the text in its place.
        AddLabel(object, "Label", label, {left + iconSize + gap + textWidth / 2, 0},
                 {textWidth + fontSize, size.y}, fontSize, HudStyle::TEXT, true, TextAlign::MiddleCenter);
    }
    if (iconOut) *iconOut = image;
    return button;
}

}  // namespace Tolm
