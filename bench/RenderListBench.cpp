// Building the frame's draw list for a mid-game scene: the board, the tray, a held piece and the HUD.
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/DrawList.h"
#include "engine/Engine.h"
#include "engine/EventSystem.h"
#include "engine/Render.h"
#include "engine/Services.h"
#include "engine/TextureStore.h"
#include "engine/Ui.h"
#include "platform/headless/HeadlessPlatform.h"

namespace Tolm {
namespace {

// The scene shared by the benchmarks below, each of which builds its own. Members are constructed
// in the order declared: the platform needs the services and the engine needs the platform.
// Destruction runs the other way, so the engine goes first.
struct MidGameScene {
    PlatformServices services;
    HeadlessPlatform platform{services};
    std::unique_ptr<Engine> engine;

    MidGameScene() {
        EngineSettings settings;
        settings.headless = true;
        engine = std::make_unique<Engine>(platform, settings);
        Engine& e = *engine;
        // Plain opaque white, so the colour set on each renderer is what shows. The squares of the
        // board and the pieces all share this one sprite.
        const int tile = e.textures().Create("tile", 64, 64, std::vector<uint32_t>(64 * 64, 0xffffffffu));
        auto square = std::make_shared<Sprite>(Sprite{tile, {0, 0, 64, 64}, 64, {0.5f, 0.5f}});

        GameObject* cam = e.CreateObject("Main Camera");
        cam->SetTag("MainCamera");
        cam->AddComponent<Camera>()->SetOrthographicSize(10.498f);

        GameObject* board = e.CreateObject("board");
        board->SetLocalPosition({0, 1, 0});
        // Offsets of -4.5 to 4.5 centre the grid on its parent, which itself sits one unit up:
        // cell (0, 0) ends up at (-4.5, -3.5).
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                GameObject* cell = e.CreateObject("cell", board);
                cell->SetLocalPosition({x - 4.5f, y - 4.5f, 0});
                // The background is created first and the foreground second.
                // BM_BuildDrawListMidGameHeldPieceMoved picks the foreground by its child index 1,
                // so this order matters. With two layers the board has 200 sprites.
                for (int layer = 0; layer < 2; ++layer) {
                    GameObject* o = e.CreateObject(layer ? "fg" : "bg", cell);
                    auto* r = o->AddComponent<SpriteRenderer>();
                    r->SetSprite(square);
                    r->SetSortingOrder(10 + layer);
                    // The condition reads as (layer && (x + y) % 3): a foreground is blue unless x
                    // + y is a multiple of 3, which makes 66 blue ones. The other 34 and all the
                    // backgrounds are faint white.
                    r->SetColor(layer && (x + y) % 3 ? Color::Rgb(52, 152, 219) : Color{1, 1, 1, 0.1f});
                }
            }
        for (int slot = 0; slot < 3; ++slot) {
            GameObject* piece = e.CreateObject("piece");
            piece->SetLocalPosition({-3.5f + slot * 3.5f, -7.5f, 0});
            piece->SetLocalScale({0.6f, 0.6f, 1});
            // The middle piece is turned by a quarter, so the scene also has rotated sprites under
            // a scaled parent.
            piece->SetLocalRotationZ(slot == 1 ? 90.0f : 0.0f);
            for (int k = 0; k < 4; ++k) {
                GameObject* o = e.CreateObject("square", piece);
                o->SetLocalPosition({float(k % 2), float(k / 2), 0});
                auto* r = o->AddComponent<SpriteRenderer>();
                r->SetSprite(square);
                // Slot 0 plays the held piece: 66 puts it above the board's 10 and 11 and the
                // other pieces' 35.
                r->SetSortingOrder(slot == 0 ? 66 : 35);
            }
        }

        GameObject* hud = e.CreateObject("HUD");
        // 20 lies between the orders of the board and those of the tray pieces.
        hud->AddComponent<Canvas>()->SetSortingOrder(20);
        // Makes a UI object with its size and position set, and returns it so that the caller can
        // add the component that draws.
        auto rect = [&](GameObject* parent, Vector2 pos, Vector2 size) {
            GameObject* o = e.CreateObject("ui", parent);
            auto* r = o->AddComponent<RectTransform>();
            r->SetSizeDelta(size);
            r->SetAnchoredPosition(pos);
            return o;
        };
        GameObject* header = rect(hud, {0, 800}, {1080, 200});
        // Three score groups at x = -300, 0 and 300, each an image with a text as its child.
        for (int k = 0; k < 3; ++k) {
            GameObject* group = rect(header, {-300.0f + k * 300, 0}, {250, 150});
            group->AddComponent<Image>();
            auto* text = rect(group, {0, 0}, {250, 100})->AddComponent<Text>();
            text->SetText(k == 1 ? "2840" : "12040");
            text->SetFontSize(60);
        }
        rect(header, {420, 0}, {100, 100})->AddComponent<Button>();
        GameObject* popup = rect(hud, {0, 0}, {900, 1200});
        // The popup stays in the tree with its twelve images but is fully transparent, like a
        // closed dialog that is kept rather than destroyed.
        popup->AddComponent<CanvasGroup>()->SetAlpha(0);
        for (int k = 0; k < 12; ++k) rect(popup, {0, -400.0f + k * 70}, {800, 60})->AddComponent<Image>();

        GameObject* overlay = e.CreateObject("tutorial");
        overlay->AddComponent<Canvas>()->SetSortingOrder(50);
        auto* dim = rect(overlay, {0, 0}, {0, 0});
        // Stretching the anchors from corner to corner with a size delta of zero makes the layer
        // cover its whole parent.
        dim->GetComponent<RectTransform>()->SetAnchors({0, 0}, {1, 1});
        auto* dimImage = dim->AddComponent<Image>();
        dimImage->SetColor({0, 0, 0, 0.6f});
        auto* bar = rect(overlay, {0, -700}, {600, 40})->AddComponent<Image>();
        // A progress bar filled to 40 %, so the list also includes an image drawn only in part.
        bar->SetType(Image::Type::Filled);
        bar->SetFillAmount(0.4f);

        GameObject* floating = e.CreateObject("floating score");
        auto* score = floating->AddComponent<TextMesh>();
        score->SetText("+120");
        // The highest order in the scene, so the text lies over the held piece as well.
        score->SetSortingOrder(70);
    }
};

// Nothing in the scene changes between builds. The list is declared outside the loop, so each
// build is handed the one filled by the build before.
void BM_BuildDrawListMidGame(benchmark::State& state) {
    MidGameScene scene;
    DrawList list;
    for (auto _ : state) {
        scene.engine->BuildDrawList(list);
        benchmark::DoNotOptimize(list.items.data());
    }
    state.counters["items"] = double(list.items.size());
}
BENCHMARK(BM_BuildDrawListMidGame);

// The same list sorted and built whole, as after a drawable was added or destroyed.
void BM_BuildDrawListMidGameWhole(benchmark::State& state) {
    MidGameScene scene;
    DrawList list;
    for (auto _ : state) {
        // Called before each build, inside the timing; without it this would measure the same as
        // BM_BuildDrawListMidGame.
        scene.engine->MarkVisualChange();
        scene.engine->BuildDrawList(list);
        benchmark::DoNotOptimize(list.items.data());
    }
    state.counters["items"] = double(list.items.size());
}
BENCHMARK(BM_BuildDrawListMidGameWhole);

// The held piece moved and one cell recoloured between two builds, as in a dragged frame.
void BM_BuildDrawListMidGameHeldPieceMoved(benchmark::State& state) {
    MidGameScene scene;
    Engine& e = *scene.engine;
    GameObject* piece = e.FindObject("piece");
    // Cells are created row by row, so index 42 is x = 2, y = 4, and child 1 is its foreground.
    // Both objects are looked up before the loop to keep the searches out of the timing.
    auto* cell = e.FindObject("board")->children()[42]->children()[1]->GetComponent<SpriteRenderer>();
    DrawList list;
    // A first, untimed build, so that each timed one follows an earlier build and has only the two
    // changes to take in.
    e.BuildDrawList(list);
    for (int step = 0; auto _ : state) {
        // The position runs from -3.5 to -1.75 in steps of 0.25 and starts again at step 8. Two
        // steps in a row never give the same position or alpha, so each build has a real change to
        // handle.
        piece->SetLocalPosition({-3.5f + 0.25f * float(step % 8), -7.5f, 0});
        cell->SetAlpha(step % 2 ? 1.0f : 0.5f);
        ++step;
        e.BuildDrawList(list);
        benchmark::DoNotOptimize(list.items.data());
    }
    state.counters["items"] = double(list.items.size());
}
BENCHMARK(BM_BuildDrawListMidGameHeldPieceMoved);

// The hit test alone, at one fixed point and with no draw list built. It runs against the whole UI
// tree, including the transparent popup and the overlay with its dimming layer.
void BM_RaycastUiMidGame(benchmark::State& state) {
    MidGameScene scene;
    EventSystem& events = scene.engine->eventSystem();
    for (auto _ : state) benchmark::DoNotOptimize(events.RaycastGraphic({600, 1200}));
}
BENCHMARK(BM_RaycastUiMidGame);

}  // namespace
}  // namespace Tolm
