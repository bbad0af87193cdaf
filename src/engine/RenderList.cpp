// The frame's draw list: sprites, world texts and canvases in one list ordered by draw order.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/DrawList.h"
#include "engine/Engine.h"
#include "engine/Render.h"
#include "engine/TextureStore.h"
#include "engine/Ui.h"

namespace Tolm {

namespace {

// One sprite or world text, or one whole canvas: the unit that the draw order sorts.
struct Batch {
    int order;
    uint32_t sequence;  // creation order breaks ties, so equal orders keep it
    Renderer* renderer;
    Canvas* canvas;
};

}  // namespace

void Engine::BuildDrawList(DrawList& out) {
    out.width = m_Screen.width;
    out.height = m_Screen.height;
    Camera* camera = Camera::Current();
    out.clearColor = camera ? camera->backgroundColor() : Color::Black();
    const Affine2 worldToPixels = camera ? camera->WorldToPixels() : Affine2{};

    std::vector<Batch> batches;
    batches.reserve(m_Components.size());
    uint32_t sequence = 0;
    for (Component* c : m_Components) {
        if (c->destroyed() || !c->isActiveAndEnabled()) continue;
        if (auto* renderer = c->AsRenderer()) {
            if (camera) batches.push_back({renderer->sortingOrder(), sequence++, renderer, nullptr});
        } else if (auto* canvas = c->AsCanvas()) {
            const bool needsCamera = canvas->renderMode() == Canvas::RenderMode::WorldSpace;
            if ((camera || !needsCamera) && canvas->isRootCanvas())
                batches.push_back({canvas->sortingOrder(), sequence++, nullptr, canvas});
        }
    }
    std::sort(batches.begin(), batches.end(), [](const Batch& a, const Batch& b) {
        return a.order != b.order ? a.order < b.order : a.sequence < b.sequence;
    });

    // Items are overwritten in place so that their text buffers are reused from frame to frame.
    size_t used = 0;
    auto slot = [&]() -> DrawItem& {
        if (used == out.items.size()) out.items.emplace_back();
        return out.items[used];
    };
    const TextureStore& textures = *m_Textures;
    std::vector<PlacedGraphic> placed;
    for (const Batch& batch : batches) {
        if (batch.renderer) {
            if (batch.renderer->BuildItem(worldToPixels, textures, slot())) ++used;
            continue;
        }
        batch.canvas->Refresh();
        placed.clear();
        PlaceCanvasGraphics(*batch.canvas, worldToPixels, placed);
        for (const PlacedGraphic& p : placed)
            if (p.graphic->BuildItem(p, textures, slot())) ++used;
    }
    out.items.resize(used);
}

}  // namespace Tolm
