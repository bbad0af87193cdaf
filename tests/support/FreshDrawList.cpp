/*
 * Builds a draw list from the engine's live components and compares two such lists. Renderers and
 * root canvases are first gathered as batches and sorted, then turned into items in that order.
 * The comparison gives the first difference as text, so a failed test can print it.
 */
#include "support/FreshDrawList.h"

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <vector>

#include "engine/Engine.h"
#include "engine/Render.h"
#include "engine/TextureStore.h"
#include "engine/Ui.h"

namespace Tolm::Testing {

DrawList FreshDrawList(Engine& engine) {
    struct Batch {
        int order;
        uint32_t sequence;
        Renderer* renderer;
        Canvas* canvas;
    };
    DrawList out;
    out.width = engine.screen().width;
    out.height = engine.screen().height;
    Camera* camera = Camera::Current();
    out.clearColor = camera ? camera->backgroundColor() : Color::Black();
    const Affine2 worldToPixels = camera ? camera->WorldToPixels() : Affine2{};
    std::vector<Batch> batches;
    // Numbers the batches in component order, across renderers and canvases alike.
    uint32_t sequence = 0;
    for (Component* c : engine.components()) {
        if (c->destroyed() || !c->isActiveAndEnabled()) continue;
        if (auto* renderer = c->AsRenderer()) {
            // World positions need a camera to become pixels, so without one renderers are left
            // out.
            if (camera) batches.push_back({renderer->sortingOrder(), sequence++, renderer, nullptr});
        } else if (auto* canvas = c->AsCanvas()) {
            const bool needsCamera = canvas->renderMode() == Canvas::RenderMode::WorldSpace;
            // Canvases that are not in world space are drawn even without a camera. Nested
            // canvases get no batch of their own.
            if ((camera || !needsCamera) && canvas->isRootCanvas())
                batches.push_back({canvas->sortingOrder(), sequence++, nullptr, canvas});
        }
    }
    // The sort is stable, so batches of equal order keep the component order they were gathered
    // in.
    std::stable_sort(batches.begin(), batches.end(),
                     [](const Batch& a, const Batch& b) { return a.order < b.order; });
    const TextureStore& textures = engine.textures();
    for (const Batch& batch : batches) {
        DrawItem item;
        if (batch.renderer) {
            if (batch.renderer->BuildItem(worldToPixels, textures, item)) out.items.push_back(item);
            continue;
        }
        // Brings the canvas up to date before its graphics are placed and read.
        batch.canvas->Refresh();
        std::vector<PlacedGraphic> placed;
        PlaceCanvasGraphics(*batch.canvas, worldToPixels, placed);
        for (const PlacedGraphic& p : placed)
            if (p.graphic->BuildItem(p, textures, item)) out.items.push_back(item);
    }
    return out;
}

namespace {

std::ostream& operator<<(std::ostream& out, Vector2 v) {
    return out << "(" << v.x << ", " << v.y << ")";
}

std::ostream& operator<<(std::ostream& out, const DrawItem& item) {
    out << (item.kind == DrawItem::Kind::Quad ? "quad" : "text \"" + item.text + "\"") << " at "
        << item.corners[0] << " " << item.corners[1] << " " << item.corners[2] << " " << item.corners[3]
        << " texture " << item.texture << " uv (" << item.uv.x << ", " << item.uv.y << ", " << item.uv.width
        << ", " << item.uv.height << ") colour (" << item.color.r << ", " << item.color.g << ", "
        << item.color.b << ", " << item.color.a << ") size " << item.fontSize << " align " << int(item.align)
        << (item.bold ? " bold" : "");
    return out;
}

}  // namespace

// Checks size, then clear colour, then items, and stops at the first mismatch.
std::string FirstDifference(const DrawList& kept, const DrawList& fresh) {
    std::ostringstream out;
    if (kept.width != fresh.width || kept.height != fresh.height)
        out << "size " << kept.width << "x" << kept.height << ", fresh " << fresh.width << "x"
            << fresh.height;
    else if (!(kept.clearColor == fresh.clearColor))
        out << "clear colour differs";
    // An empty stream means nothing has been found yet, so one item at most is reported.
    for (size_t i = 0; out.tellp() == 0 && i < std::min(kept.items.size(), fresh.items.size()); ++i)
        if (!(kept.items[i] == fresh.items[i]))
            out << "item " << i << ": " << kept.items[i] << "\n  fresh: " << fresh.items[i];
    // Reached with equal shared items: 5 kept against 7 fresh gives "5 items, fresh 7".
    if (out.tellp() == 0 && kept.items.size() != fresh.items.size())
        out << kept.items.size() << " items, fresh " << fresh.items.size();
    return out.str();
}

}  // namespace Tolm::Testing
