// The frame's draw list kept between frames: a change marks where it is drawn, and the next build
// redoes only those parts; the sorted order is redone only when the set of drawables or their order
// changed.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/DrawList.h"
#include "engine/Render.h"
#include "engine/Ui.h"

namespace Tolm {

class Camera;
class Canvas;
class Engine;
class GameObject;
class Renderer;

class RenderList {
public:
    explicit RenderList(Engine& engine) : m_Engine(engine) {}
    RenderList(const RenderList&) = delete;
    RenderList& operator=(const RenderList&) = delete;

    // The look or place of this object changed, and with it what is drawn of it and below it.
    void Touch(GameObject& object);
    // Drawables were added, destroyed, re-parented or re-ordered: the next build sorts them again.
    void Restructure() {
        m_Restructure = true;
        m_Touched.clear();
    }

    // Brings the list up to date: a changed item is written in place while the items drawn stay
    // the same ones, else the list is put together again from every unit's items.
    const DrawList& Update();
    // The graphics of the drawn canvases bottom to top, each in hierarchy order, placed for the
    // scene as it is now: what the event system's ray cast reads.
    const std::vector<PlacedGraphic>& PlacedGraphics();

private:
    // A sprite or world text, or a whole canvas: what the draw order sorts.
    struct Unit {
        int order;
        uint32_t sequence;  // creation order breaks ties, so equal orders keep it
        Renderer* renderer;
        Canvas* canvas;
        uint32_t slot;  // into m_Items for a renderer, m_Canvases for a canvas
        uint32_t at;    // its first item in m_List, while m_Recompose is false
        bool dirty;
        bool shown;
        bool stale;  // a renderer's item was written in m_List only, not in its slot
    };
    struct CanvasItems {
        std::vector<PlacedGraphic> placed;
        std::vector<DrawItem> items;  // the first `used` are this frame's; the rest keep their buffers
        size_t used = 0;
    };

    // Touch when the list of touched objects is full or must grow.
    void TouchGrowing(GameObject& object);
    void Sort();
    // Finds the camera and marks everything dirty when what the whole list depends on changed.
    void CheckView();
    void Resolve(GameObject& object);
    void MarkUnit(uint32_t unit);
    void BuildCanvases();
    void BuildRenderers();
    void BuildCanvas(Unit& unit);
    void Compose();

    Engine& m_Engine;
    DrawList m_List;
    std::vector<Unit> m_Units;  // in draw order
    std::vector<DrawItem> m_Items;
    std::vector<CanvasItems> m_Canvases;
    std::vector<Camera*> m_Cameras;  // every live camera in creation order
    std::vector<GameObject*> m_Touched;
    std::vector<uint32_t> m_DirtyRenderers;
    std::vector<uint32_t> m_DirtyCanvases;
    std::vector<uint32_t> m_StaleUnits;
    std::vector<PlacedGraphic> m_Placed;
    std::vector<GameObject*> m_Stack;
    uint32_t m_Generation = 1;  // an object touched in this generation is already in m_Touched
    bool m_Restructure = true;
    bool m_PlacedStale = true;
    bool m_Recompose = true;  // the items drawn changed: m_List is put together again
    Camera* m_Camera = nullptr;
    Affine2 m_WorldToPixels;
    int m_Width = -1;
    int m_Height = -1;
    int m_TextureCount = -1;
};

}  // namespace Tolm
