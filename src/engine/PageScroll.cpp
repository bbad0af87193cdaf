/*
 * Turns finger drags into page changes by moving the content rectangle horizontally under a
 * viewport. Update picks up a finger that Hits accepts, makes the content follow it, and on
 * release either goes to a neighbouring page or slides back. GoToPage is the path that tells
 * listeners, while Settle only moves the content. Settle and a new drag both kill the tween on the
 * content's object first, so two writers do not compete for its position. Finger distances are
 * divided by PixelsPerUnit before they are compared with page widths.
 */
#include "engine/PageScroll.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/EventSystem.h"
#include "engine/Object.h"
#include "engine/Render.h"
#include "engine/Tween.h"
#include "engine/Ui.h"

namespace Tolm {

void PageScrollController::Configure(RectTransform* viewport, RectTransform* content, float pageWidth) {
    // Keeps handles rather than pointers, so later calls find null when a rectangle is gone and do
    // nothing.
    m_Viewport = viewport ? viewport->HandleAs<RectTransform>() : Handle<RectTransform>();
    m_Content = content ? content->HandleAs<RectTransform>() : Handle<RectTransform>();
    m_PageWidth = pageWidth > 0 ? pageWidth : 720;
}

void PageScrollController::SetPageCount(int count) {
    m_PageCount = std::max(count, 0);
    // Pulls the current page into range without moving the content or telling listeners: on page 4
    // with a new count of 3 it becomes 2. With no pages it is 0.
    m_CurrentPage = std::clamp(m_CurrentPage, 0, std::max(m_PageCount - 1, 0));
}

void PageScrollController::AddPageChangedListener(std::function<void(int)> listener) {
    if (listener) m_Listeners.push_back(std::move(listener));
}

void PageScrollController::RemoveAllPageChangedListeners() {
    m_Listeners.clear();
}

void PageScrollController::GoToPage(int page, bool animate) {
    // Stored before the listeners run, so they already read the new page from currentPage().
    m_CurrentPage = std::clamp(page, 0, std::max(m_PageCount - 1, 0));
    Settle(m_CurrentPage, animate);
    // A listener may remove the listeners; call the ones there were.
    const std::vector<std::function<void(int)>> listeners = m_Listeners;
    // The member is read for each call: if a listener turns the page again, the listeners after it
    // receive the newer page.
    for (const auto& listener : listeners) listener(m_CurrentPage);
}

void PageScrollController::Settle(int page, bool animate) {
    RectTransform* content = m_Content.get();
    if (!content) return;
    GameObject* object = &content->gameObject();
    Tweens::Kill(object);
    // The content moves left to show later pages: page 2 at a width of 720 puts it at x = -1440.
    // Its y is left as it was.
    const float x = -float(page) * m_PageWidth;
    if (!animate) {
        content->SetAnchoredPosition({x, content->anchoredPosition().y});
        return;
    }
    Tweens::AnchorPosX(
        object, [content] { return content->anchoredPosition(); },
        [content](Vector2 p) { content->SetAnchoredPosition(p); }, x, SETTLE_SECONDS)
        .SetEase(Ease::OutCubic);
}

float PageScrollController::PixelsPerUnit() const {
    const RectTransform* viewport = m_Viewport.get();
    if (!viewport) return 1;
    const float scale = std::abs(WorldAffine(viewport->gameObject()).a);
    // The result stays above zero, because callers divide by it.
    return scale > 0 ? scale : 1;
}

bool PageScrollController::Hits(Vector2 screen) const {
    RectTransform* viewport = m_Viewport.get();
    if (!viewport || !viewport->gameObject().activeInHierarchy()) return false;
    Vector3 corners[4];
    viewport->GetWorldCorners(corners);
    // Taking the minimum and maximum of two opposite corners keeps the test right for a mirrored
    // viewport.
    const float left = std::min(corners[0].x, corners[2].x), right = std::max(corners[0].x, corners[2].x);
    const float bottom = std::min(corners[0].y, corners[2].y), top = std::max(corners[0].y, corners[2].y);
    if (screen.x < left || screen.x > right || screen.y < bottom || screen.y > top) return false;
    // Something drawn over the pager (a close button) keeps the finger to itself.
    Graphic* hit = engine().eventSystem().RaycastGraphic(screen);
    // The topmost graphic must be the viewport or lie somewhere below it in the tree; a point
    // where no graphic is hit does not count.
    for (GameObject* o = hit ? &hit->gameObject() : nullptr; o; o = o->parent())
        if (o == &viewport->gameObject()) return true;
    return false;
}

const Touch* PageScrollController::TrackedTouch() const {
    for (const Touch& touch : engine().input().touches())
        if (touch.fingerId == m_FingerId) return &touch;
    // Null means that the finger has left the input list, which Update treats as a lift.
    return nullptr;
}

bool PageScrollController::isSwiping() const {
    if (!m_Tracking || !isActiveAndEnabled()) return false;
    const Touch* touch = TrackedTouch();
    const Vector2 at = touch ? touch->position : m_LastTouch;
    // Only sideways travel counts. At 1.5 pixels per unit, 30 pixels are 20 units, beyond the slop
    // of 16; 21 pixels are 14 and still a tap.
    return std::abs(at.x - m_StartTouch.x) / PixelsPerUnit() > TAP_SLOP;
}

void PageScrollController::Update() {
    RectTransform* content = m_Content.get();
    if (!content || !engine().eventSystem().enabled()) return;
    if (!m_Tracking) {
        for (const Touch& touch : engine().input().touches()) {
            if (touch.phase != TouchPhase::Began || !Hits(touch.position)) continue;
            m_Tracking = true;
            m_FingerId = touch.fingerId;
            m_StartTouch = m_LastTouch = touch.position;
            Tweens::Kill(&content->gameObject());
            // Read after the tween is killed, so a page caught while sliding is dragged from where
            // it is.
            m_StartContentX = content->anchoredPosition().x;
            return;
        }
        return;
    }
    const Touch* touch = TrackedTouch();
    if (touch) m_LastTouch = touch->position;
    const float dx = (m_LastTouch.x - m_StartTouch.x) / PixelsPerUnit();
    const bool lifted = !touch || touch->phase == TouchPhase::Ended || touch->phase == TouchPhase::Canceled;
    if (!lifted) {
        // Past the first and the last page the content follows the finger at a third of its pace.
        const float lowest = -float(std::max(m_PageCount - 1, 0)) * m_PageWidth;
        // With three pages of 720 the lowest x is -1440: a drag to -1500 shows -1460, and one to
        // 90 shows 30.
        float x = m_StartContentX + dx;
        if (x > 0) x /= 3;
        if (x < lowest) x = lowest + (x - lowest) / 3;
        content->SetAnchoredPosition({x, content->anchoredPosition().y});
        return;
    }
    // Cleared before GoToPage, so listeners no longer see a swipe in progress.
    m_Tracking = false;
    // One release turns at most one page, however long the drag. At a width of 720 it takes more
    // than 108 units, and a leftward drag goes forward. A canceled or vanished finger turns
    // nothing. At either end the clamp gives the same page back, so the content just slides home
    // and listeners stay uncalled.
    int page = m_CurrentPage;
    if (touch && touch->phase == TouchPhase::Ended && std::abs(dx) > m_PageWidth * SWIPE_FRACTION)
        page += dx < 0 ? 1 : -1;
    page = std::clamp(page, 0, std::max(m_PageCount - 1, 0));
    if (page != m_CurrentPage)
        GoToPage(page, true);
    else
        Settle(page, true);
}

void PageScrollController::OnDisable() {
    // Ends the drag here, so once enabled again the pager waits for a new touch to begin.
    m_Tracking = false;
}

}  // namespace Tolm
