// A horizontal pager: pages side by side in a content rectangle, one page per viewport width;
// a finger drags the content and a swipe past a fraction of the page turns to the next one.
#pragma once
#include <functional>
#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Input.h"
#include "engine/Math.h"

namespace Tolm {

class RectTransform;

class PageScrollController final : public Component {
public:
    // A drag longer than this share of a page turns it on release.
    static constexpr float SWIPE_FRACTION = 0.15f;
    // Canvas units a finger may move and still tap what it pressed.
    static constexpr float TAP_SLOP = 16;
    static constexpr float SETTLE_SECONDS = 0.25f;

    // Pages sit at x = page × pageWidth in the content, which moves under the viewport.
    void Configure(RectTransform* viewport, RectTransform* content, float pageWidth);
    void SetPageCount(int count);
    int pageCount() const { return m_PageCount; }
    int currentPage() const { return m_CurrentPage; }
    float pageWidth() const { return m_PageWidth; }
    // Turns to the page (clamped) and tells the listeners, even when it is already there.
    void GoToPage(int page, bool animate = false);

    void AddPageChangedListener(std::function<void(int)> listener);
    void RemoveAllPageChangedListeners();

    // The finger on the pager has moved beyond a tap: the press it lifts from is a swipe.
    bool isSwiping() const;

protected:
    void Update() override;
    void OnDisable() override;

private:
    // Screen pixels of finger travel per canvas unit of the content.
    float PixelsPerUnit() const;
    bool Hits(Vector2 screen) const;
    void Settle(int page, bool animate);
    const Touch* TrackedTouch() const;

    Handle<RectTransform> m_Viewport;
    Handle<RectTransform> m_Content;
    float m_PageWidth = 720;
    int m_PageCount = 0;
    int m_CurrentPage = 0;
    std::vector<std::function<void(int)>> m_Listeners;
    bool m_Tracking = false;
    int m_FingerId = 0;
    Vector2 m_StartTouch;
    float m_StartContentX = 0;
    Vector2 m_LastTouch;
};

}  // namespace Tolm
