// One mid-game frame through the software renderer at the full 720 × 1280 logical size.
#include <cmath>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/TextureStore.h"
#include "platform/sdl/SdlRenderer.h"

namespace Tolm {
namespace {

// A rounded tile with a lighter rim, like the generated block sprites.
std::vector<uint32_t> TilePixels(int size) {
    // One 32-bit value per pixel, stored row after row.
    std::vector<uint32_t> pixels(size_t(size) * size_t(size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Distance to the nearest border, 0 on the outermost ring. For size 64 the pixel (10,
            // 3) gives 3 and still belongs to the rim; (10, 4) gives 4 and is the darker face.
            const int edge = std::min(std::min(x, y), std::min(size - 1 - x, size - 1 - y));
            const uint32_t shade = edge < 4 ? 0xFF : 0xD0;
            // Only the outermost ring is half transparent, so the tile has both blended and opaque
            // pixels.
            const uint32_t alpha = edge == 0 ? 0x80 : 0xFF;
            // Alpha sits in the top byte. The three colour bytes are equal, which leaves the tile
            // grey for the item's colour to tint.
            pixels[size_t(y) * size_t(size) + size_t(x)] = alpha << 24 | shade << 16 | shade << 8 | shade;
        }
    return pixels;
}

// The box is given by its top-left corner and size, with y growing downwards, and is turned about
// its own centre by an angle in radians.
DrawItem Quad(float x, float y, float w, float h, Color color, int texture = -1, float angle = 0) {
    DrawItem item;
    const float c = std::cos(angle), s = std::sin(angle);
    const float cx = x + w / 2, cy = y + h / 2;
    const float dx[4] = {-w / 2, w / 2, w / 2, -w / 2}, dy[4] = {-h / 2, -h / 2, h / 2, h / 2};
    // The corners go round the box from the top left. At angle 0 the rotation drops out: Quad(20,
    // 300, 680, 680) has its centre at (360, 640) and corners from (20, 300) to (700, 980).
    for (int k = 0; k < 4; ++k) item.corners[k] = {cx + dx[k] * c - dy[k] * s, cy + dx[k] * s + dy[k] * c};
    item.color = color;
    item.texture = texture;
    return item;
}

// Takes its box from an upright Quad, then turns the item into text; the colour is white
// throughout.
DrawItem Label(std::string text, float x, float y, float w, float h, float size, bool bold = false) {
    DrawItem item = Quad(x, y, w, h, Color::White());
    item.kind = DrawItem::Kind::Text;
    item.text = std::move(text);
    item.fontSize = size;
    item.bold = bold;
    return item;
}

// Creates the two textures in the given store and lists the frame from back to front. The items
// refer to the textures by id, so the list must be rendered with this same store.
DrawList MidGameFrame(TextureStore& textures) {
    const int tile = textures.Create("tile", 64, 64, TilePixels(64));
    const int icon = textures.Create("icon", 96, 96, TilePixels(96));
    const Color palette[] = {Color::Rgb(231, 76, 60), Color::Rgb(46, 204, 113), Color::Rgb(52, 152, 219),
                             Color::Rgb(241, 196, 15), Color::Rgb(155, 89, 182)};
    DrawList list;
    list.clearColor = Color::Rgb(24, 30, 54);
    auto& items = list.items;
    items.push_back(Quad(0, 0, 720, 1280, Color::Rgb(30, 40, 70)));
    items.push_back(Quad(20, 300, 680, 680, Color::Rgb(16, 20, 40)));
    // A pitch of 67.2 leaves gaps of 3.2 between tiles of 64. The last column ends at 24 + 9 *
    // 67.2 + 64 = 692.8, inside the panel, which ends at 700.
    for (int row = 0; row < 10; ++row)
        for (int col = 0; col < 10; ++col) {
            // Stepping by 3 modulo 5 meets each remainder twice in ten columns, so each row has
            // four filled cells: columns 0, 2, 5 and 7 in row 0, and 40 on the whole board.
            const bool filled = (row * 7 + col * 3) % 5 < 2;
            // Empty cells are drawn too, as faint white tiles, so the board costs 100 textured
            // quads whatever is filled.
            const Color color = filled ? palette[(row + col) % 5] : Color{1, 1, 1, 0.08f};
            items.push_back(Quad(24 + col * 67.2f, 304 + row * 67.2f, 64, 64, color, tile));
        }
    for (int k = 0; k < 6; ++k)  // highlighted cells under the dragged piece
        items.push_back(Quad(24 + (3 + k % 3) * 67.2f, 304 + (4 + k / 3) * 67.2f, 64, 64, {1, 1, 1, 0.35f}));
    // The angle grows by 0.3 radians per square, so all but the first are tilted and cannot be
    // drawn as upright quads, whichever argument the benchmark gets.
    for (int k = 0; k < 8; ++k)  // squares of a line clear, spinning away
        items.push_back(
            Quad(24 + k * 67.2f, 304 + 9 * 67.2f, 56, 56, palette[k % 5].WithAlpha(0.7f), tile, 0.3f * k));
    for (int slot = 0; slot < 3; ++slot)
        for (int k = 0; k < 5; ++k)  // the tray, a little smaller
            items.push_back(
                Quad(70 + slot * 220 + (k % 3) * 42, 1080 + (k / 3) * 42, 40, 40, palette[slot], tile));
    for (int k = 0; k < 4; ++k)  // the dragged piece, full size
        items.push_back(Quad(230 + (k % 2) * 67.2f, 600 + (k / 2) * 67.2f, 64, 64, palette[4], tile));
    for (int k = 0; k < 6; ++k) items.push_back(Quad(20 + k * 116, 40, 96, 96, Color::White(), icon));
    for (int k = 0; k < 4; ++k) items.push_back(Quad(0, 150 + k * 30, 720, 2, {1, 1, 1, 0.1f}));
    items.push_back(Quad(0, 0, 720, 1280, {0, 0, 0, 0.0f}));  // an idle dimming layer
    // The labels mix five font sizes, two of them bold, and one label has two lines. They bring
    // the list to 156 items.
    items.push_back(Label("2840", 160, 160, 400, 90, 72, true));
    items.push_back(Label("BEST 12040", 160, 240, 400, 40, 28));
    for (int k = 0; k < 6; ++k) items.push_back(Label(std::to_string(k * 10), 20 + k * 116, 140, 96, 24, 18));
    items.push_back(Label("+120", 300, 560, 160, 60, 48, true));
    items.push_back(Label("Combo x2\nGreat!", 200, 1000, 320, 80, 30));
    return list;
}

void BM_RenderMidGameFrame(benchmark::State& state) {
    TextureStore textures;
    const DrawList list = MidGameFrame(textures);
    OffscreenRenderer renderer;
    std::string error;
    // The fonts are loaded here; without them the text could not be drawn, so a failure skips the
    // benchmark before any frame is rendered.
    if (!renderer.Open(DEFAULT_FONT, DEFAULT_BOLD_FONT, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Set before the warm-up frame, so that frame takes the same drawing path as the timed ones.
    renderer.SetBlitAxisAligned(state.range(0) != 0);
    renderer.Render(list, textures);  // uploads and glyph atlases happen once, outside the timing
    for (auto _ : state) {
        renderer.Invalidate();  // drawn whole, not only where it changed (nowhere)
        benchmark::DoNotOptimize(renderer.Render(list, textures).rgba.data());
    }
    state.counters["items"] = double(list.items.size());
    // Read after the loop, so this is the count of the last frame, not a sum over the iterations.
    state.counters["drawCalls"] = renderer.lastDrawCalls();
}
// 1: upright quads as fills and copies (the default); 0: every quad as two triangles.
BENCHMARK(BM_RenderMidGameFrame)->ArgName("blits")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Tolm
