/*
 * Draws small lists with the offscreen renderer and checks the resulting pixels, along with the
 * errors for a bad font or output path. The picture tests build a DrawList from SmallList, Box and
 * Text and pass it to Shoot, which returns the decoded PNG for probing. Tests about state carried
 * between frames keep their own renderers open and compare pixel buffers instead. A renderer is
 * opened with both fonts before it draws. Tests on the QuadPicture fixture run twice, with upright
 * quads blitted and with them drawn as triangles.
 */
#include "platform/sdl/SdlRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>
#include <stb/stb_image.h>

#include "engine/TextureStore.h"

namespace Tolm {
namespace {

const std::string REGULAR = DEFAULT_FONT;
const std::string BOLD = DEFAULT_BOLD_FONT;

// Channels are ints rather than bytes, so sums and differences in the checks cannot wrap around.
struct Rgba {
    int r, g, b, a;
    bool operator==(const Rgba&) const = default;
};
// GoogleTest finds this through the type's namespace and uses it to print colours when a
// comparison fails.
std::ostream& operator<<(std::ostream& os, const Rgba& c) {
    return os << "(" << c.r << "," << c.g << "," << c.b << "," << c.a << ")";
}

// A frame written as a PNG and decoded again, so the file itself is what gets checked.
struct Picture {
    // Both sizes start at 0 and the bytes empty, so a picture that could not be decoded holds no
    // pixels.
    int width = 0, height = 0;
    std::vector<unsigned char> bytes;
    // Pixels are four bytes each, row by row from the top: in a 200-wide picture, (5, 2) starts at
    // byte 1620. There is no range check, so the coordinates must lie inside the picture.
    Rgba At(int x, int y) const {
        const unsigned char* p = &bytes[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    // Counts a pixel as ink only when it is clearly brighter than the black background. A grey of
    // 20 per channel sums to 60 and is ignored as a faint edge; 21 counts.
    bool Ink(int x, int y) const {
        const Rgba c = At(x, y);
        return c.r + c.g + c.b > 60;
    }
};

// Goes through a real file and returns what was decoded from it. The process id and test name in
// the file name keep tests running side by side from overwriting each other's picture.
Picture Shoot(const DrawList& list, const TextureStore& textures = {}, bool blits = true) {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Parameterised test names contain a slash, which would otherwise be taken as a folder in the
    // path.
    std::replace(name.begin(), name.end(), '/', '_');
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("tolm_shot_" + std::to_string(::getpid()) + "_" + name + ".png"))
                                 .string();
    OffscreenRenderer renderer;
    std::string error;
    // Fatal assertions need a function returning void, so a failure here is recorded and the
    // function carries on.
    EXPECT_TRUE(renderer.Open(REGULAR, BOLD, error)) << error;
    renderer.SetBlitAxisAligned(blits);
    renderer.Render(list, textures);
    EXPECT_TRUE(renderer.WritePng(path, error)) << error;
    Picture picture;
    int channels = 0;
    // The last argument asks for four channels whatever the file holds, which is what the size
    // computed below and Picture::At rely on.
    unsigned char* data = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 4);
    if (data) {
        picture.bytes.assign(data, data + size_t(picture.width) * size_t(picture.height) * 4);
        stbi_image_free(data);
    }
    std::remove(path.c_str());
    return picture;
}

// Upright quads are blitted by default; the quad tests also run with everything as triangles.
class QuadPicture : public ::testing::TestWithParam<bool> {
protected:
    // Hides the free function of the same name so that tests in this fixture pick up the parameter
    // without naming it. The full qualification is needed, or the call would find this method
    // instead.
    Picture Shoot(const DrawList& list, const TextureStore& textures = {}) {
        return ::Tolm::Shoot(list, textures, GetParam());
    }
};
// The prefix puts these tests beside the plain OffscreenRender ones, so one filter on that name
// selects both groups. The lambda replaces the parameter's index in the test name with a word.
INSTANTIATE_TEST_SUITE_P(OffscreenRender, QuadPicture, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Blits" : "Triangles"; });

// Width and height differ so that swapping them shows up, and black adds nothing to the colours
// blended over it.
DrawList SmallList() {
    DrawList list;
    list.width = 200;
    list.height = 300;
    list.clearColor = Color::Black();
    return list;
}

// Corners run clockwise on screen from the top left, with y growing downwards. Tests that bend a
// single corner depend on this order.
DrawItem Box(float x0, float y0, float x1, float y1, Color color, int texture = -1) {
    DrawItem item;
    item.corners[0] = {x0, y0};
    item.corners[1] = {x1, y0};
    item.corners[2] = {x1, y1};
    item.corners[3] = {x0, y1};
    item.color = color;
    item.texture = texture;
    return item;
}

// The corners bound the area in which the text is aligned; they do not stretch the glyphs.
DrawItem Text(std::string text, float x0, float y0, float x1, float y1, TextAlign align, bool bold = false) {
    DrawItem item = Box(x0, y0, x1, y1, Color::White());
    item.kind = DrawItem::Kind::Text;
    item.text = std::move(text);
    item.fontSize = 32;
    item.align = align;
    item.bold = bold;
    return item;
}

const Rgba RED{255, 0, 0, 255}, BLUE{0, 0, 255, 255}, BLACK{0, 0, 0, 255};

TEST_P(QuadPicture, PlainQuadLandsWhereItsCornersSay) {
    DrawList list = SmallList();
    list.items.push_back(Box(40, 100, 120, 160, Color{1, 0, 0, 1}));
    const Picture picture = Shoot(list);
    ASSERT_EQ(picture.width, 200);
    ASSERT_EQ(picture.height, 300);
    EXPECT_EQ(picture.At(80, 130), RED);
    // This probe and the next sit two or three pixels inside opposite corners, which checks the
    // extent while leaving room for edge rounding.
    EXPECT_EQ(picture.At(42, 102), RED);
    EXPECT_EQ(picture.At(117, 157), RED);
    // y grows downwards: nothing mirrored to the bottom, nothing outside the corners.
    for (auto [x, y] : {std::pair{80, 300 - 130}, {36, 130}, {124, 130}, {80, 96}, {80, 164}, {5, 5}})
        EXPECT_EQ(picture.At(x, y), BLACK) << x << "," << y;
}

// The diamond is centred on (100, 150) and reaches 50 pixels each way, so a point is inside when
// its horizontal and vertical distances sum to less than 50. (100, 110) gives 40 and must be red;
// (58, 108) gives 42 + 42 = 84 and must stay black, though it lies within the bounding box.
TEST(OffscreenRender, RotatedQuadIsADiamondNotItsBoundingBox) {
    DrawList list = SmallList();
    DrawItem diamond = Box(0, 0, 0, 0, Color{1, 0, 0, 1});
    diamond.corners[0] = {100, 100};
    diamond.corners[1] = {150, 150};
    diamond.corners[2] = {100, 200};
    diamond.corners[3] = {50, 150};
    list.items.push_back(diamond);
    const Picture picture = Shoot(list);
    for (auto [x, y] : {std::pair{100, 150}, {100, 110}, {140, 150}, {60, 150}})
        EXPECT_EQ(picture.At(x, y), RED) << x << "," << y;
    for (auto [x, y] : {std::pair{58, 108}, {142, 108}, {142, 192}, {58, 192}})
        EXPECT_EQ(picture.At(x, y), BLACK) << x << "," << y;
}

// Both orders are drawn, so a renderer that sorted or grouped quads by colour would fail one of
// them.
TEST_P(QuadPicture, LaterItemsCoverEarlierOnes) {
    const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    const struct {
        Color first, second;
        Rgba overlap;
    } cases[] = {{red, blue, BLUE}, {blue, red, RED}};
    for (const auto& c : cases) {
        DrawList list = SmallList();
        list.items.push_back(Box(20, 20, 120, 120, c.first));
        list.items.push_back(Box(70, 70, 170, 170, c.second));
        const Picture picture = Shoot(list);
        EXPECT_EQ(picture.At(95, 95), c.overlap);
        // Only the first box covers this point. Whether it is red or blue, the two channels sum to
        // 255.
        EXPECT_EQ(picture.At(40, 40).r + picture.At(40, 40).b, 255);
    }
}

TEST_P(QuadPicture, HalfTransparentQuadBlendsOverWhatIsBelow) {
    DrawList list = SmallList();
    list.items.push_back(Box(20, 20, 180, 180, Color{1, 0, 0, 1}));
    list.items.push_back(Box(20, 20, 180, 180, Color{0, 0, 1, 0.5f}));
    const Rgba mixed = Shoot(list).At(100, 100);
    // Half of red 255 and half of blue 255 are 127.5 each; the tolerance covers rounding in the
    // different drawing paths.
    EXPECT_NEAR(mixed.r, 128, 3);
    EXPECT_NEAR(mixed.b, 128, 3);
}

// Four texels: white, white, green, green.
int StripTexture(TextureStore& store) {
    // Alpha is in the highest byte and red in the lowest.
    const uint32_t white = 0xFFFFFFFF, green = 0xFF00FF00;
    return store.Create("strip", 4, 1, {white, white, green, green});
}

TEST_P(QuadPicture, TextureIsTintedAndCutByItsUvRect) {
    TextureStore store;
    const int strip = StripTexture(store);
    DrawList list = SmallList();
    list.items.push_back(Box(0, 0, 200, 100, Color{0, 1, 1, 1}, strip));  // the whole strip, cyan tint
    DrawItem leftHalf = Box(0, 150, 200, 250, Color{0, 1, 1, 1}, strip);
    // Only the first two texels are used. At x = 180 the sample falls at 0.9 × 0.5 × 4 = 1.8, a
    // white texel, whereas the whole strip gives 3.6 there, a green one.
    leftHalf.uv = {0, 0, 0.5f, 1};
    list.items.push_back(leftHalf);
    DrawItem untinted = Box(0, 260, 200, 295, Color::White(), strip);
    untinted.corners[3].x = 1;  // not quite upright: always triangles, right after the tinted quads
    list.items.push_back(untinted);
    const Picture picture = Shoot(list, store);
    EXPECT_EQ(picture.At(20, 50), (Rgba{0, 255, 255, 255}));  // white × cyan
    EXPECT_EQ(picture.At(180, 50), (Rgba{0, 255, 0, 255}));   // green × cyan
    EXPECT_EQ(picture.At(20, 200), (Rgba{0, 255, 255, 255}));
    EXPECT_EQ(picture.At(180, 200), (Rgba{0, 255, 255, 255}));   // the green half is cut off
    EXPECT_EQ(picture.At(20, 278), (Rgba{255, 255, 255, 255}));  // no tint left over
}

// One renderer must be kept for both frames: a new one would upload the pixels anyway and prove
// nothing about noticing the change.
TEST_P(QuadPicture, ChangedTexturePixelsAreUploadedAgain) {
    TextureStore store;
    const int strip = StripTexture(store);
    DrawList list = SmallList();
    list.items.push_back(Box(0, 0, 200, 300, Color::White(), strip));
    OffscreenRenderer renderer;
    std::string error;
    ASSERT_TRUE(renderer.Open(REGULAR, BOLD, error)) << error;
    renderer.SetBlitAxisAligned(GetParam());
    const auto pixelAt = [&](int x) {
        // Reads row 150 of a frame 200 pixels wide. Each call renders again, so the first
        // expectation also makes the renderer take up the old pixels before they are replaced.
        const uint32_t p = renderer.Render(list, store).rgba[150 * 200 + size_t(x)];
        return Rgba{int(p & 0xFF), int(p >> 8 & 0xFF), int(p >> 16 & 0xFF), int(p >> 24)};
    };
    EXPECT_EQ(pixelAt(20), (Rgba{255, 255, 255, 255}));
    store.Replace(strip, std::vector<uint32_t>(4, 0xFFFF0000));  // all blue
    EXPECT_EQ(pixelAt(20), (Rgba{0, 0, 255, 255}));
}

// A renderer that keeps its last frame draws only where the next one differs, and keeps the
// picture below a change that repeats (a fade over the game); each frame must come out exactly
// as when it is drawn whole.
TEST(OffscreenRender, FramesDrawnWhereTheyChangedMatchFramesDrawnWhole) {
    TextureStore store;
    const int strip = StripTexture(store);
    DrawList list = SmallList();
    list.items.push_back(Box(0, 0, 200, 300, Color::White(), strip));
    list.items.push_back(Box(20, 20, 60, 60, Color{0.9f, 1, 0, 1}));
    list.items.push_back(Text("12", 0, 100, 200, 140, TextAlign::MiddleCenter));
    // Kept outside the list so that each turn can push a fresh copy centred on (x, 220). It is
    // slightly transparent, so what lies beneath it matters too.
    DrawItem turned = Box(0, 0, 0, 0, Color{1, 1, 0, 0.8f});
    const auto turn = [&](float x) {
        turned.corners[0] = {x, 200};
        turned.corners[1] = {x + 20, 220};
        turned.corners[2] = {x, 240};
        turned.corners[3] = {x - 20, 220};
        list.items.push_back(turned);
    };
    turn(100);
    // The first four items are the game; everything from this index on belongs to the popup, and
    // resizing back to it closes the popup.
    const size_t popup = list.items.size();
    // The dimming layer fades with the popup, or holds still while the popup fades on.
    const auto fade = [&](float alpha, float y, float dim = -1) {
        // Drops the previous popup before building the next, so repeated fades do not pile up. The
        // items below stay untouched, which is what lets the picture under them be reused.
        list.items.resize(popup);
        // A negative dim means the layer follows the popup's alpha; otherwise it holds the given
        // value.
        list.items.push_back(Box(0, 0, 200, 300, Color{0.2f, 0, 0, dim < 0 ? alpha : dim}));
        list.items.push_back(Box(30, y, 170, y + 120, Color{1, 0.8f, 0.3f, alpha}, strip));
        DrawItem title = Text("PAUSED", 30, y, 170, y + 40, TextAlign::UpperCenter, true);
        title.color.a = alpha;
        list.items.push_back(title);
        // Quads above the text: one over it (drawn after it), one clear of it.
        list.items.push_back(Box(50, y + 2, 120, y + 30, Color{0, 0.5f, 1, alpha * 0.6f}));
        list.items.push_back(Box(40, y + 80, 160, y + 110, Color{0.3f, 1, 0.3f, alpha}, strip));
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        bool small;                // drawn again only around the change
        bool releaseKept = false;  // the renderer lets go of its kept picture first (an idle window)
    };
    // The steps are cumulative: each edits the list the previous one left, so their order cannot
    // change freely. Moving the turned quad, for example, removes the last item, which is that
    // quad only while no popup is open.
    const std::vector<Step> steps = {
        {"first frame", [] {}, false},
        {"nothing changed", [] {}, true},
        {"a box moved",
         [&] {
             // The old and new places together span 44 by 42 pixels, 1848 in all, well under the
             // limit of 7500 checked for small steps.
             list.items[1] = Box(24, 22, 64, 62, Color{0.9f, 1, 0, 1});
         },
         true},
        {"a text changed", [&] { list.items[2].text = "345"; }, false},
        {"a turned quad moved", [&] { list.items.pop_back(), turn(110); }, true},
        {"a popup opened", [&] { fade(0.1f, 60); }, false},
        {"it fades in", [&] { fade(0.3f, 70); }, false},
        {"further", [&] { fade(0.5f, 80); }, false},
        {"further still", [&] { fade(0.7f, 90); }, false},
        {"after an idle", [&] { fade(0.75f, 92); }, false, true},
        {"and on", [&] { fade(0.78f, 93); }, false},
        {"the dim holds", [&] { fade(0.8f, 93, 0.78f); }, false},
        {"the dim still holds", [&] { fade(0.85f, 93, 0.78f); }, false},
        {"and holds", [&] { fade(0.9f, 94, 0.78f); }, false},
        {"the popup is opaque", [&] { fade(1, 94, 0.78f); }, false},
        {"the dim fades again", [&] { fade(1, 94, 0.7f); }, false},
        {"and holds again", [&] { fade(1, 95, 0.7f); }, false},
        {"and again", [&] { fade(1, 96, 0.7f); }, false},
        {"something under it changed",
         [&] {
             // This box lies above the popup panel and is covered only by the dimming layer, so
             // the kept picture below the fade must be updated here, but over a small area.
             list.items[1].color = Color{1, 0, 1, 1};
         },
         true},
        {"it fades on", [&] { fade(0.8f, 95); }, false},
        {"its texture changed", [&] { store.Replace(strip, std::vector<uint32_t>(4, 0xFF2080F0)); }, false},
        {"it went", [&] { list.items.resize(popup); }, false},
        // Opened over a frame that drew nothing new: the picture below is taken from the target.
        {"nothing changed after it", [] {}, true},
        {"it opened again", [&] { fade(0.2f, 60); }, false},
        {"it fades in again", [&] { fade(0.4f, 70); }, false},
        {"and on again", [&] { fade(0.6f, 75); }, false},
        {"it went again", [&] { list.items.resize(popup); }, false},
        {"a box became invisible", [&] { list.items[1].color.a = 0; }, true},
        {"and broken", [&] { list.items[1].corners[2].x = NAN; }, true},
        {"the clear colour changed",
         [&] {
             // The first box is opaque and fills the frame, so the new colour stays hidden; the
             // step checks that the frames still agree after the change.
             list.clearColor = Color{0.2f, 0.2f, 0.2f, 1};
         },
         false},
    };
    // The same frames drawn into a window's pixels: blue byte first, rows longer than the frame.
    OffscreenRenderer kept, whole, window;
    constexpr int WINDOW_ROW = 213;
    // Starts as zeros so that the check at the end can tell whether anything was written past
    // column 199.
    std::vector<uint32_t> windowPixels(size_t(WINDOW_ROW) * 300, 0);
    std::string error;
    ASSERT_TRUE(kept.Open(REGULAR, BOLD, error)) << error;
    ASSERT_TRUE(whole.Open(REGULAR, BOLD, error)) << error;
    ASSERT_TRUE(window.Open(REGULAR, BOLD, error)) << error;
    for (const Step& step : steps) {
        step.change();
        // Both renderers that keep pictures release them, so the next frame has to come out right
        // without them.
        if (step.releaseKept) {
            kept.ReleaseKept();
            window.ReleaseKept();
        }
        const std::vector<uint32_t> drawn = kept.Render(list, store).rgba;
        // Invalidating before every frame makes this renderer the full redraw that the other two
        // are measured against.
        whole.Invalidate();
        const std::vector<uint32_t>& want = whole.Render(list, store).rgba;
        ASSERT_EQ(drawn.size(), want.size());
        ASSERT_TRUE(window.RenderInto(list, store, reinterpret_cast<uint8_t*>(windowPixels.data()),
                                      WINDOW_ROW * 4, SDL_PIXELFORMAT_ARGB8888));
        size_t differing = 0, differingInWindow = 0;
        for (size_t i = 0; i < drawn.size(); ++i) {
            differing += drawn[i] != want[i];
            // Steps over the extra pixels at each row's end: i = 450 is row 2, column 50, found at
            // 2 × 213 + 50 = 476.
            const uint32_t p = windowPixels[i / 200 * WINDOW_ROW + i % 200];
            // SDL's own blending (texts, turned quads) rounds a little differently in this format.
            const int shifts[4][2] = {{16, 0}, {8, 8}, {0, 16}, {24, 24}};
            // Each pair in shifts holds a channel's position in the window pixel, then in the
            // reference pixel; {16, 0} is red. The largest channel difference decides whether the
            // pixel counts as different.
            int worst = 0;
            for (const auto& [from, to] : shifts)
                worst = std::max(worst, std::abs(int(p >> from & 0xFF) - int(want[i] >> to & 0xFF)));
            differingInWindow += worst > 2;
        }
        EXPECT_EQ(differing, 0u) << step.what;
        EXPECT_EQ(differingInWindow, 0u) << step.what;
        for (const PixelRect& damage : {kept.lastDamage(), window.lastDamage()})
            if (step.small) {
                // The limit is an eighth of the frame, 7500 pixels. Without it, a renderer that
                // redrew everything each time would pass all the pixel comparisons. A frame with
                // no damage passes too.
                EXPECT_LT(damage.width * damage.height, 200 * 300 / 8) << step.what;
            }
    }
    // What lies beyond the frame in the window's rows is not touched.
    for (int y = 0; y < 300; ++y)
        for (int x = 200; x < WINDOW_ROW; ++x)
            ASSERT_EQ(windowPixels[size_t(y) * WINDOW_ROW + size_t(x)], 0u);
}

// A popup prepared ahead (its lazy picture painted, its scaled copy made, its text size baked)
// fades in with the same pixels as one drawn from nothing, into a window's blue-first pixels.
TEST(OffscreenRender, AListPreparedAheadDrawsAsOneThatWasNot) {
    TextureStore store;
    bool painted = false;
    // The flag is captured by reference and so must outlive the store's use of the painter. The
    // picture is 6 by 5, matching the 30 pixels returned.
    const int panel = store.CreateLazy("panel", 6, 5, [&painted] {
        painted = true;
        std::vector<uint32_t> pixels(30, 0xFF3060C0);
        // Two opposite corners are translucent, so the panel cannot be handled as fully opaque and
        // what lies beneath shows through.
        pixels[0] = pixels[29] = 0x40FFFFFF;
        return pixels;
    });
    DrawList game = SmallList();
    game.items.push_back(Box(0, 0, 200, 300, Color{0.1f, 0.3f, 0.2f, 1}));
    game.items.push_back(Text("12", 0, 10, 200, 50, TextAlign::MiddleCenter));
    const auto withPopup = [&](float alpha) {
        DrawList list = game;
        list.items.push_back(Box(0, 0, 200, 300, Color{0, 0, 0, 0.6f * alpha}));
        // The corners are fractional, giving 153.8 by 178.5 pixels. The copy made ahead must round
        // to the same size and place as the one made while drawing.
        list.items.push_back(Box(23.4f, 61, 177.2f, 239.5f, Color{1, 1, 1, alpha}, panel));
        DrawItem title = Text("PAUSED", 30, 70, 170, 110, TextAlign::UpperCenter, true);
        // Differs from the size of 32 used by the game's own text, so drawing the game does not
        // already bake it.
        title.fontSize = 27;
        title.color.a = alpha;
        list.items.push_back(title);
        return list;
    };
    OffscreenRenderer ahead, plain;
    std::string error;
    ASSERT_TRUE(ahead.Open(REGULAR, BOLD, error)) << error;
    ASSERT_TRUE(plain.Open(REGULAR, BOLD, error)) << error;
    // Prepared at full alpha only, yet the result must serve each fainter frame of the fade.
    const DrawList open = withPopup(1);
    EXPECT_FALSE(ahead.PrepareAhead(open.items.back(), store)) << "no target yet";
    std::vector<uint32_t> aheadPixels(200 * 300), plainPixels(200 * 300);
    // The lambda returns nothing, as the fatal assertion requires; a failure leaves the lambda,
    // not the test.
    const auto draw = [&](OffscreenRenderer& renderer, std::vector<uint32_t>& pixels, const DrawList& list) {
        ASSERT_TRUE(renderer.RenderInto(list, store, reinterpret_cast<uint8_t*>(pixels.data()), 200 * 4,
                                        SDL_PIXELFORMAT_ARGB8888));
    };
    // Both renderers draw the game first, which gives them a target; after that only one of them
    // prepares the popup.
    draw(ahead, aheadPixels, game);
    draw(plain, plainPixels, game);
    for (size_t i = game.items.size(); i < open.items.size(); ++i)
        EXPECT_TRUE(ahead.PrepareAhead(open.items[i], store));
    EXPECT_TRUE(painted);
    // Compared after each popup frame: if drawing had to make a scaled copy of its own, the count
    // would change.
    const size_t prepared = ahead.preparedCount();
    EXPECT_GT(prepared, 0u);
    // Twice, the second time after an idle window let go of the picture kept under the fade.
    for (int round = 0; round < 2; ++round) {
        draw(ahead, aheadPixels, game);
        draw(plain, plainPixels, game);
        // Full alpha comes twice, so a popup that has stopped changing is compared as well.
        for (const float alpha : {0.05f, 0.3f, 0.6f, 1.0f, 1.0f}) {
            draw(ahead, aheadPixels, withPopup(alpha));
            draw(plain, plainPixels, withPopup(alpha));
            EXPECT_EQ(aheadPixels, plainPixels) << "round " << round << ", alpha " << alpha;
            EXPECT_EQ(ahead.preparedCount(), prepared) << "nothing scaled while drawn, alpha " << alpha;
        }
        ahead.ReleaseKept();
        plain.ReleaseKept();
    }
}

TEST_P(QuadPicture, BadItemsAreSkippedAndTheRestDrawn) {
    DrawList list = SmallList();
    // The store is empty, so index 7 refers to nothing. If this item or the next were drawn
    // anyway, (20, 20) would not stay black.
    list.items.push_back(Box(0, 0, 200, 300, Color{1, 0, 0, 1}, 7));  // no such texture
    list.items.push_back(Box(0, 0, NAN, 300, Color{1, 0, 0, 1}));
    DrawItem noText = Text("", 0, 0, 200, 300, TextAlign::MiddleCenter);
    noText.fontSize = NAN;
    list.items.push_back(noText);
    // Comes last to show that drawing continues after each of the bad items.
    list.items.push_back(Box(50, 50, 150, 150, Color{0, 0, 1, 1}));
    const Picture picture = Shoot(list);
    EXPECT_EQ(picture.At(100, 100), BLUE);
    EXPECT_EQ(picture.At(20, 20), BLACK);
}

// Starts inside out, with minimums far above any picture here and maximums below 0, so the first
// ink pixel sets all four. With a count of 0 the extents mean nothing.
struct InkBox {
    int minX = 1 << 20, minY = 1 << 20, maxX = -1, maxY = -1, count = 0;
};
InkBox InkIn(const Picture& picture) {
    InkBox box;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (picture.Ink(x, y)) {
                box.minX = std::min(box.minX, x);
                box.maxX = std::max(box.maxX, x);
                box.minY = std::min(box.minY, y);
                box.maxY = std::max(box.maxY, y);
                ++box.count;
            }
    return box;
}

TEST(OffscreenRender, TextInksInsideItsBoxOnTheAlignedSide) {
    // Box from (20,60) to (180,240); each alignment pulls the ink to its side of the box.
    const struct {
        TextAlign align;
        // Says which sides the ink must come close to. False is a demand as well: the ink must
        // keep away from that side.
        bool left, right, top, bottom;
    } cases[] = {
        {TextAlign::UpperLeft, true, false, true, false},
        {TextAlign::MiddleCenter, false, false, false, false},
        {TextAlign::LowerRight, false, true, false, true},
    };
    for (const auto& c : cases) {
        DrawList list = SmallList();
        list.items.push_back(Text("Tolm", 20, 60, 180, 240, c.align));
        const InkBox ink = InkIn(Shoot(list));
        SCOPED_TRACE(int(c.align));
        // Stops before the extents are read when little or nothing was drawn, since an empty box
        // would give misleading failures.
        ASSERT_GT(ink.count, 100);
        EXPECT_GE(ink.minX, 20);
        EXPECT_LE(ink.maxX, 180);
        EXPECT_GE(ink.minY, 60);
        EXPECT_LE(ink.maxY, 240);
        EXPECT_EQ(ink.minX < 30, c.left);
        EXPECT_EQ(ink.maxX > 170, c.right);
        // The top margin is 15 pixels against 10 on the other sides, leaving room for the gap
        // between the top of a line and its letters.
        EXPECT_EQ(ink.minY < 75, c.top);
        EXPECT_EQ(ink.maxY > 230, c.bottom);
    }
}

TEST(OffscreenRender, BoldAndMultiLineTextChangeTheInk) {
    const auto inkOf = [](DrawItem item) {
        DrawList list = SmallList();
        list.items.push_back(std::move(item));
        return InkIn(Shoot(list));
    };
    const InkBox regular = inkOf(Text("Tolm", 0, 0, 200, 300, TextAlign::MiddleCenter));
    const InkBox bold = inkOf(Text("Tolm", 0, 0, 200, 300, TextAlign::MiddleCenter, true));
    const InkBox twoLines = inkOf(Text("Tolm\nTolm", 0, 0, 200, 300, TextAlign::MiddleCenter));
    // Bold must add more than a quarter: 400 regular ink pixels would require over 500. Merely
    // different rounding would not reach that.
    EXPECT_GT(bold.count, regular.count * 5 / 4);
    // Two lines are taller than twice the ink of one because the space between them is added.
    EXPECT_GT(twoLines.maxY - twoLines.minY, 2 * (regular.maxY - regular.minY));
    EXPECT_NEAR((twoLines.minY + twoLines.maxY) / 2, 150, 4);  // the block stays centred
}

TEST(OffscreenRender, MissingFontNamesThePathAndTheOption) {
    std::string error;
    const std::string missing = "/nonexistent/NoSuchFont.ttf";
    // Only the regular font is missing, so the message has to name that path.
    EXPECT_FALSE(WriteDrawListPng(SmallList(), TextureStore{}, missing, BOLD, "/tmp/tolm_never.png", error));
    EXPECT_NE(error.find(missing), std::string::npos) << error;
    EXPECT_NE(error.find("--font"), std::string::npos) << error;
    // The font failure must leave no picture behind, not even an empty file.
    EXPECT_FALSE(std::filesystem::exists("/tmp/tolm_never.png"));
}

TEST(OffscreenRender, UnwritablePngPathIsAnError) {
    std::string error;
    // The fonts are the usual ones here, so the failure comes from the output folder, which does
    // not exist.
    EXPECT_FALSE(
        WriteDrawListPng(SmallList(), TextureStore{}, REGULAR, BOLD, "/nonexistent/dir/shot.png", error));
    EXPECT_NE(error.find("/nonexistent/dir/shot.png"), std::string::npos) << error;
}

}  // namespace
}  // namespace Tolm
