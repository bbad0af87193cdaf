/*
 * Turns the scene's drawables into a sorted list of draw items and patches that list as objects
 * change. Touches collect objects; a build then sorts if asked, checks the view, resolves touched
 * objects to dirty units, and rebuilds dirty canvases and then dirty renderers. An item goes
 * straight into m_List while the set of drawn items holds, and otherwise into its slot, from which
 * Compose lays the list out again. Each step relies on the ones before it: unit indices come from
 * Sort, the camera from CheckView, and unit.at is valid only while m_Recompose is false.
 */
#include "engine/RenderList.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/DrawList.h"
#include "engine/Engine.h"
#include "engine/FrameCode.h"
#include "engine/Render.h"
#include "engine/TextureStore.h"
#include "engine/Ui.h"

namespace Tolm {

namespace {

// Past this many changed objects between two builds, sorting again is cheaper than finding them.
constexpr size_t MAX_TOUCHED = 2048;

// Compares exactly, without a tolerance, so even the smallest camera movement counts as a new
// view.
bool SameAffine(const Affine2& x, const Affine2& y) {
    return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && x.tx == y.tx && x.ty == y.ty;
}

}  // namespace

// Copies the kept list, so the caller's copy is unaffected by later updates.
void Engine::BuildDrawList(DrawList& out) {
    out = m_RenderList->Update();
}

// Hands out the kept list itself; the next update rewrites it through the same reference.
TOLM_FRAME_CODE const DrawList& Engine::UpdateDrawList() {
    return m_RenderList->Update();
}

void Engine::MarkVisualChange() {
    ++m_VisualVersion;
    m_RenderList->Restructure();
}

TOLM_FRAME_CODE void Engine::MarkVisualChange(GameObject& changed) {
    ++m_VisualVersion;
    m_RenderList->Touch(changed);
}

// Records an object at most once per generation. While a restructure is pending nothing needs
// recording, since Sort makes every unit dirty anyway.
TOLM_FRAME_CODE void RenderList::Touch(GameObject& object) {
    if (m_Restructure || object.destroyed() || object.m_DrawTouch == m_Generation) return;
    // The list's growth and the overflow stay out of line, so the usual case saves no registers.
    if (m_Touched.size() == m_Touched.capacity() || m_Touched.size() >= MAX_TOUCHED) [[unlikely]]
        return TouchGrowing(object);
    object.m_DrawTouch = m_Generation;
    m_Touched.push_back(&object);
}

[[gnu::cold, gnu::noinline]] void RenderList::TouchGrowing(GameObject& object) {
    // With 2048 objects already held, the next new one drops the whole list and asks for a full
    // sort instead.
    if (m_Touched.size() >= MAX_TOUCHED) return Restructure();
    object.m_DrawTouch = m_Generation;
    m_Touched.push_back(&object);
}

// Rebuilds the units from the engine's live components and queues all of them as dirty. Old
// indices, slots and stale marks mean nothing afterwards, which is why the three index lists are
// cleared before being refilled.
void RenderList::Sort() {
    m_Restructure = false;
    m_Units.clear();
    m_Cameras.clear();
    // Every live drawable has a unit, shown or not, so that switching one on or off is a change
    // of that unit alone.
    uint32_t sequence = 0;
    for (Component* c : m_Engine.components()) {
        if (c->destroyed()) continue;
        if (Renderer* renderer = c->AsRenderer())
            m_Units.push_back(
                {renderer->sortingOrder(), sequence++, renderer, nullptr, 0, 0, true, false, false});
        else if (Canvas* canvas = c->AsCanvas())
            m_Units.push_back(
                {canvas->sortingOrder(), sequence++, nullptr, canvas, 0, 0, true, false, false});
        else if (Camera* camera = c->AsCamera())
            m_Cameras.push_back(camera);
    }
    // std::sort does not keep equal elements in order, so the sequence decides ties: orders 1, 0,
    // 1 with sequences 0, 1, 2 come out as sequences 1, 0, 2.
    std::sort(m_Units.begin(), m_Units.end(), [](const Unit& a, const Unit& b) {
        return a.order != b.order ? a.order < b.order : a.sequence < b.sequence;
    });
    m_DirtyRenderers.clear();
    m_DirtyCanvases.clear();
    m_StaleUnits.clear();
    uint32_t items = 0, canvases = 0;
    // Renderers and canvases count their slots separately: renderer, canvas, renderer get slots 0,
    // 0, 1. Each drawable also learns its unit's index, which Resolve uses to find the unit
    // without a search.
    for (uint32_t i = 0; i < m_Units.size(); ++i) {
        Unit& unit = m_Units[i];
        if (unit.renderer) {
            unit.renderer->m_DrawUnit = i;
            unit.slot = items++;
            // Pushed directly because the unit was created dirty, and MarkUnit would return
            // without queueing it.
            m_DirtyRenderers.push_back(i);
        } else {
            unit.canvas->m_DrawUnit = i;
            unit.slot = canvases++;
            m_DirtyCanvases.push_back(i);
        }
    }
    // The slot arrays only grow, so their buffers are reused. Leftover contents do no harm, as
    // every unit is dirty and gets built before its slot is read.
    if (m_Items.size() < items) m_Items.resize(items);
    if (m_Canvases.size() < canvases) m_Canvases.resize(canvases);
    m_Recompose = true;
}

// Picks the camera and compares it, its transform, the screen size and the texture count with the
// values of the last build. If one differs, all units become dirty, because their items were built
// from the old values. The width starts at -1, so a first build on a real screen always sees a
// difference.
TOLM_FRAME_CODE void RenderList::CheckView() {
    // As Camera::Current: the first active camera tagged "MainCamera", else the first active one.
    Camera* camera = nullptr;
    for (Camera* c : m_Cameras) {
        if (!c->isActiveAndEnabled()) continue;
        if (c->gameObject().CompareTag("MainCamera")) {
            camera = c;
            break;
        }
        if (!camera) camera = c;
    }
    const Affine2 worldToPixels = camera ? camera->WorldToPixels() : Affine2{};
    const Screen& screen = m_Engine.screen();
    const int textureCount = m_Engine.textures().count();
    if (camera == m_Camera && SameAffine(worldToPixels, m_WorldToPixels) && screen.width == m_Width &&
        screen.height == m_Height && textureCount == m_TextureCount)
        return;
    m_Camera = camera;
    m_WorldToPixels = worldToPixels;
    m_Width = screen.width;
    m_Height = screen.height;
    m_TextureCount = textureCount;
    for (uint32_t i = 0; i < m_Units.size(); ++i) MarkUnit(i);
}

// The dirty flag keeps an index from being queued twice, so overlapping touches, such as a parent
// and its child, cost one rebuild.
TOLM_FRAME_CODE void RenderList::MarkUnit(uint32_t index) {
    Unit& unit = m_Units[index];
    if (unit.dirty) return;
    unit.dirty = true;
    (unit.renderer ? m_DirtyRenderers : m_DirtyCanvases).push_back(index);
}

// Turns one touched object into dirty units by walking up for the canvases above it and down for
// every drawable below it. It needs current m_DrawUnit values, so it must not run while a sort is
// pending.
TOLM_FRAME_CODE void RenderList::Resolve(GameObject& object) {
    if (object.destroyed()) return;
    // The canvases it is drawn on: a change anywhere on a canvas places all of it again.
    for (const GameObject* o = &object; o; o = o->parent()) {
        if (!(o->m_DrawKinds & GameObject::DRAWS_CANVAS)) continue;
        for (const auto& c : o->components())
            if (c->m_DrawRole == GameObject::DRAWS_CANVAS && !c->destroyed())
                MarkUnit(static_cast<const Canvas*>(c.get())->m_DrawUnit);
    }
    // A moved or switched object moves or switches everything below it.
    m_Stack.clear();
    // An explicit stack replaces recursion, so a deep hierarchy cannot exhaust the call stack;
    // m_Stack is a member so that its buffer is reused.
    m_Stack.push_back(&object);
    while (!m_Stack.empty()) {
        GameObject* o = m_Stack.back();
        m_Stack.pop_back();
        if (o->m_DrawKinds)
            for (const auto& c : o->components()) {
                if (c->destroyed()) continue;
                if (c->m_DrawRole == GameObject::DRAWS_SPRITE)
                    MarkUnit(static_cast<const Renderer*>(c.get())->m_DrawUnit);
                else if (c->m_DrawRole == GameObject::DRAWS_CANVAS)
                    MarkUnit(static_cast<const Canvas*>(c.get())->m_DrawUnit);
            }
        // Asked for before the destroyed check reads the first, so the children's lines come together.
        for (GameObject* child : o->children()) __builtin_prefetch(child);
        for (GameObject* child : o->children())
            if (!child->destroyed()) m_Stack.push_back(child);
    }
}

// Places and builds all of one canvas. If it is still shown or hidden as before and yields the
// same number of items, they are copied over its old range in m_List; any other outcome asks for a
// recompose, since the units after it would shift.
void RenderList::BuildCanvas(Unit& unit) {
    Canvas* canvas = unit.canvas;
    CanvasItems& items = m_Canvases[unit.slot];
    const bool wasShown = unit.shown;
    const size_t wasUsed = items.used;
    const bool needsCamera = canvas->renderMode() == Canvas::RenderMode::WorldSpace;
    // A world-space canvas cannot be placed without a camera; the other render modes are drawn
    // without one.
    unit.shown = canvas->isActiveAndEnabled() && (m_Camera || !needsCamera) && canvas->isRootCanvas();
    items.used = 0;
    items.placed.clear();
    if (unit.shown) {
        canvas->Refresh();
        PlaceCanvasGraphics(*canvas, m_WorldToPixels, items.placed);
        const TextureStore& textures = m_Engine.textures();
        for (const PlacedGraphic& p : items.placed) {
            if (items.used == items.items.size()) items.items.emplace_back();
            // The position advances only when an item was built. Of three graphics whose second
            // yields nothing, the third overwrites the second position and used ends at 2.
            if (p.graphic->BuildItem(p, textures, items.items[items.used])) ++items.used;
        }
    }
    if (unit.shown != wasShown || items.used != wasUsed)
        m_Recompose = true;
    else if (!m_Recompose)
        std::copy_n(items.items.begin(), items.used, m_List.items.begin() + unit.at);
}

// The part of a build that both Update and PlacedGraphics need. Dirty renderers stay queued here,
// so asking for the placed graphics between frames loses no renderer change.
TOLM_FRAME_CODE void RenderList::BuildCanvases() {
    // Sorting comes first, since CheckView reads the camera list it fills and Resolve reads the
    // unit indices it assigns.
    if (m_Restructure) Sort();
    CheckView();
    for (GameObject* object : m_Touched) __builtin_prefetch(object);
    for (GameObject* object : m_Touched) Resolve(*object);
    m_Touched.clear();
    // A new generation makes every earlier m_DrawTouch value out of date, so the same objects can
    // be recorded again without resetting a field on each.
    ++m_Generation;
    if (m_DirtyCanvases.empty()) return;
    // Canvases first: placing one brings its rectangle in line with the screen.
    for (uint32_t index : m_DirtyCanvases) {
        Unit& unit = m_Units[index];
        unit.dirty = false;
        BuildCanvas(unit);
    }
    m_DirtyCanvases.clear();
    m_PlacedStale = true;
}

// Rebuilds dirty renderers, choosing the target for each one. Say units 5, 7 and 9 are dirty and
// shown, and 7 becomes hidden: 5 was already written in the list and is stale, 7 sets m_Recompose,
// and 9 goes straight to its slot.
TOLM_FRAME_CODE void RenderList::BuildRenderers() {
    const TextureStore& textures = m_Engine.textures();
    for (uint32_t index : m_DirtyRenderers) __builtin_prefetch(m_Units[index].renderer);
    for (uint32_t index : m_DirtyRenderers) {
        Unit& unit = m_Units[index];
        unit.dirty = false;
        const Renderer* renderer = unit.renderer;
        const bool wasShown = unit.shown;
        // While the list keeps its items, a shown one is rebuilt where it is drawn, and its slot
        // is brought up to date only if the list is put together again.
        const bool inPlace = wasShown && !m_Recompose;
        DrawItem& item = inPlace ? m_List.items[unit.at] : m_Items[unit.slot];
        unit.shown = m_Camera && renderer->isActiveAndEnabled() &&
                     renderer->BuildItem(m_WorldToPixels, textures, item);
        if (!inPlace) {
            // The index may still sit in m_StaleUnits; clearing the flag makes Compose skip it
            // rather than overwrite the newer slot with the old list item.
            unit.stale = false;
        } else if (!unit.stale) {
            unit.stale = true;
            m_StaleUnits.push_back(index);
        }
        if (unit.shown != wasShown) m_Recompose = true;
    }
    m_DirtyRenderers.clear();
}

// Lays m_List out again from the slots in unit order and gives each unit its new start position.
TOLM_FRAME_CODE void RenderList::Compose() {
    m_Recompose = false;
    // A stale unit's last item is the one in the list (a build that hid it wrote nothing).
    for (uint32_t index : m_StaleUnits) {
        Unit& unit = m_Units[index];
        if (!unit.stale) continue;  // written to its slot since
        unit.stale = false;
        m_Items[unit.slot] = m_List.items[unit.at];
    }
    m_StaleUnits.clear();
    size_t used = 0;
    auto copy = [&](const DrawItem& item) {
        if (used == m_List.items.size())
            m_List.items.push_back(item);
        else
            m_List.items[used] = item;
        ++used;
    };
    for (Unit& unit : m_Units) {
        // Hidden units get a position too, though they add no items: with units of 1, 0 and 3
        // items, the starts are 0, 1 and 1.
        unit.at = uint32_t(used);
        if (!unit.shown) continue;
        if (unit.renderer) {
            copy(m_Items[unit.slot]);
            continue;
        }
        const CanvasItems& items = m_Canvases[unit.slot];
        for (size_t i = 0; i < items.used; ++i) copy(items.items[i]);
    }
    // Cuts off items left from a longer previous list.
    m_List.items.resize(used);
}

// Canvases may set m_Recompose, and renderers read it to choose where to write, so the order of
// these calls matters.
TOLM_FRAME_CODE const DrawList& RenderList::Update() {
    BuildCanvases();
    BuildRenderers();
    if (m_Recompose) Compose();
    m_List.width = m_Width;
    m_List.height = m_Height;
    m_List.clearColor = m_Camera ? m_Camera->backgroundColor() : Color::Black();
    return m_List;
}

// Joins the placed graphics of shown canvases in draw order, and does so again only after a canvas
// was rebuilt. The returned reference is to a member that a later call may refill.
const std::vector<PlacedGraphic>& RenderList::PlacedGraphics() {
    BuildCanvases();
    if (m_PlacedStale) {
        m_PlacedStale = false;
        m_Placed.clear();
        for (const Unit& unit : m_Units)
            if (unit.canvas && unit.shown) {
                const auto& placed = m_Canvases[unit.slot].placed;
                m_Placed.insert(m_Placed.end(), placed.begin(), placed.end());
            }
    }
    return m_Placed;
}

}  // namespace Tolm
