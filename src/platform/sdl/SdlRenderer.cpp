/*
 * Draws a list of quads and texts in order, either through SDL alone or, with a pixel target and
 * rectangle drawing enabled, partly by writing the target's memory directly. Both writers then
 * share the same pixels, so SyncRenderer makes SDL finish before the compositor touches them. The
 * direct path compares the list with the last one, redraws the rectangle that differs, and may
 * keep a copy of the picture below the first change to restore from. OffscreenRenderer wraps this
 * around an image of its own or the caller's memory and can save its own image as a PNG.
 */
#include "platform/sdl/SdlRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include <stb/stb_image_write.h>

#include "engine/Logger.h"
#include "engine/TextureStore.h"
#include "platform/files/PosixFiles.h"

namespace Tolm {

namespace {

// Rounds to the nearest byte after limiting the range: 0.5 becomes 127.5 and then 128, while 1 and
// above, infinity included, become 255.
Uint8 ToByte(float v) {
    if (!(v > 0.0f)) return 0;  // also NaN
    if (v >= 1.0f) return 255;
    return Uint8(std::lround(v * 255.0f));
}

SDL_Color ToSdl(const Color& c) {
    return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}

bool Finite(Vector2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// A vector shorter than a millionth has no dependable direction, and dividing by its length could
// give infinities.
Vector2 UnitOr(Vector2 v, Vector2 fallback) {
    const float length = v.magnitude();
    return length > 1e-6f ? v / length : fallback;
}

// The pixels an upright quad covers: those whose centres are inside it, as the renderer's own
// rectangles do.
PixelRect QuadRect(const DrawItem& item) {
    const Vector2* c = item.corners;
    // Pixel 10 has its centre at 10.5, so an edge at 10.4 rounds to 10 and takes it in, while one
    // at 10.6 starts at 11. Rounding edges rather than sizes lets neighbours meet without gap or
    // overlap: 10.4 to 20.6 covers 10 up to 21, 11 pixels. The clamp keeps the difference of two
    // edges within an int.
    const auto edge = [](float v) { return int(std::clamp(std::lround(v), -(1L << 24), 1L << 24)); };
    return {edge(c[0].x), edge(c[0].y), edge(c[1].x) - edge(c[0].x), edge(c[3].y) - edge(c[0].y)};
}

// The texels a quad's uv rectangle names, when they are whole ones inside the texture.
std::optional<PixelRect> WholeTexels(const DrawItem& item, const TextureData& data) {
    const float sx = item.uv.x * float(data.width), sy = item.uv.y * float(data.height);
    const float sw = item.uv.width * float(data.width), sh = item.uv.height * float(data.height);
    // The tolerance absorbs the float error of turning a fraction back into texels. In a texture
    // 64 wide, a uv of 0.25 is texel 16, but 0.26 is 16.64 and is refused. NaN and infinity fail
    // the comparison too, so they do not reach the integer conversion.
    const auto whole = [](float v) { return std::fabs(v - std::round(v)) < 1e-3f; };
    if (!whole(sx) || !whole(sy) || !whole(sw) || !whole(sh)) return std::nullopt;
    const PixelRect source{int(std::lround(sx)), int(std::lround(sy)), int(std::lround(sw)),
                           int(std::lround(sh))};
    if (source.width < 1 || source.height < 1 || source.x < 0 || source.y < 0 ||
        source.x + source.width > data.width || source.y + source.height > data.height)
        return std::nullopt;
    return source;
}

Rgba8 TintOf(const DrawItem& item) {
    const SDL_Color color = ToSdl(item.color);
    return {color.r, color.g, color.b, color.a};
}

}  // namespace

// Stretches a laid-out list to another picture size in place. From 960 x 540 to 1920 x 1080 the
// corner (100, 50) moves to (200, 100) and a font size of 20 becomes 40. When the proportions
// change, the font follows the height alone. The list's own size is the divisor, so it must not be
// zero.
void ScaleDrawList(DrawList& list, int width, int height) {
    if (width == list.width && height == list.height) return;
    const float sx = float(width) / float(list.width), sy = float(height) / float(list.height);
    for (DrawItem& item : list.items) {
        for (Vector2& c : item.corners) c = {c.x * sx, c.y * sy};
        item.fontSize *= sy;
    }
    list.width = width;
    list.height = height;
}

std::string FontErrorMessage(const std::string& detail) {
    return detail + "; pass a TrueType font with --font PATH";
}

// The rectangle paths start enabled just where SDL reports a software renderer; a failed query
// leaves them off, and quads then go out as triangles. SetBlitAxisAligned can change this later.
SdlRenderer::SdlRenderer(SDL_Renderer* renderer, Font& regular, Font* bold)
    : m_Renderer(renderer), m_Regular(regular), m_Bold(bold) {
    SDL_RendererInfo info;
    m_BlitAxisAligned =
        SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

SdlRenderer::~SdlRenderer() {
    ReleaseTextures();
}

void SdlRenderer::ReleaseTextures() {
    for (CachedTexture& cached : m_Textures)
        if (cached.texture) SDL_DestroyTexture(cached.texture);
    m_Textures.clear();
    for (auto& [serial, upload] : m_AtlasTextures) SDL_DestroyTexture(upload.texture);
    m_AtlasTextures.clear();
}

// The set remembers which indices were reported, so a quad that names a missing texture in every
// frame logs one line, not one per frame.
bool SdlRenderer::TextureExists(int index, const TextureStore& textures) {
    if (index >= 0 && index < textures.count()) return true;
    if (m_ReportedMissing.insert(index).second)
        Logger::LogError("renderer: texture index " + std::to_string(index) +
                         " does not exist; its quads are skipped");
    return false;
}

SDL_Texture* SdlRenderer::TextureFor(int index, const TextureStore& textures) {
    if (!TextureExists(index, textures)) return nullptr;
    if (size_t(index) >= m_Textures.size()) m_Textures.resize(size_t(index) + 1);
    CachedTexture& cached = m_Textures[size_t(index)];
    const TextureData& data = textures.Get(index);
    if (cached.texture && cached.version == data.version) return cached.texture;
    // A new version of the same size is uploaded into the existing texture; a new size needs a new
    // one, as SDL textures cannot be resized. The version is recorded after the upload, and a
    // failed creation leaves the slot null, so the next use tries again.
    if (cached.texture && (cached.width != data.width || cached.height != data.height)) {
        SDL_DestroyTexture(cached.texture);
        cached.texture = nullptr;
    }
    if (!cached.texture) {
        cached.texture = SDL_CreateTexture(m_Renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                           data.width, data.height);
        if (!cached.texture) {
            Logger::LogError("renderer: cannot create texture " + textures.NameOf(index) + ": " +
                             SDL_GetError());
            return nullptr;
        }
        SDL_SetTextureBlendMode(cached.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(cached.texture, SDL_ScaleModeLinear);
        cached.width = data.width;
        cached.height = data.height;
    }
    SDL_UpdateTexture(cached.texture, nullptr, data.rgba.data(), data.width * 4);
    cached.version = data.version;
    return cached.texture;
}

SDL_Texture* SdlRenderer::AtlasTexture(const FontAtlas& atlas) {
    // White glyphs whose alpha is the coverage, so the vertex colour gives the text its colour.
    const auto white = [](uint8_t alpha) {
        // Going through bytes in memory gives the order R, G, B, A on either byte order, which is
        // what SDL_PIXELFORMAT_RGBA32 means.
        const uint8_t bytes[4] = {255, 255, 255, alpha};
        uint32_t pixel;
        std::memcpy(&pixel, bytes, 4);
        return pixel;
    };
    auto found = m_AtlasTextures.find(atlas.serial);
    if (found == m_AtlasTextures.end()) {
        SDL_Texture* texture = SDL_CreateTexture(m_Renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                                 atlas.width, atlas.height);
        if (!texture) {
            Logger::LogError(std::string("renderer: cannot create the glyph atlas: ") + SDL_GetError());
            return nullptr;
        }
        // Clear where no glyph is rendered yet, as empty coverage is; a band of rows at a time.
        constexpr int BAND = 16;
        // One band of transparent white serves for the whole texture, without a buffer of the
        // atlas's full size. The last band is cut to fit: a height of 100 takes six bands of 16
        // rows and one of 4.
        m_AtlasPixels.assign(size_t(atlas.width) * BAND, white(0));
        for (int y = 0; y < atlas.height; y += BAND) {
            const SDL_Rect band{0, y, atlas.width, std::min(BAND, atlas.height - y)};
            SDL_UpdateTexture(texture, &band, m_AtlasPixels.data(), atlas.width * 4);
        }
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
        found = m_AtlasTextures.emplace(atlas.serial, AtlasUpload{texture, 0}).first;
    }
    // `places` counts the entries of atlas.rendered already dealt with, so a call continues where
    // the last one stopped. It starts at 0 for a new texture, which therefore receives all the
    // glyphs rendered so far. This relies on new places being added at the end.
    AtlasUpload& upload = found->second;
    // The glyphs rendered since the last upload.
    for (; upload.places < atlas.rendered.size(); ++upload.places) {
        const FontAtlas::Place& place = atlas.rendered[upload.places];
        // A place that is empty or reaches outside the atlas would index past the coverage, so it
        // is passed over, and the count still moves on.
        if (place.width < 1 || place.height < 1 || place.x < 0 || place.y < 0 ||
            place.x + place.width > atlas.width || place.y + place.height > atlas.height)
            continue;
        m_AtlasPixels.resize(size_t(place.width) * size_t(place.height));
        for (int y = 0; y < place.height; ++y) {
            const uint8_t* row = &atlas.coverage[size_t(place.y + y) * size_t(atlas.width) + size_t(place.x)];
            uint32_t* out = &m_AtlasPixels[size_t(y) * size_t(place.width)];
            for (int x = 0; x < place.width; ++x) out[x] = white(row[x]);
        }
        const SDL_Rect rect{place.x, place.y, place.width, place.height};
        SDL_UpdateTexture(upload.texture, &rect, m_AtlasPixels.data(), place.width * 4);
    }
    return upload.texture;
}

// Null takes the target away, and Draw then leaves everything to SDL. The description is copied
// but the pixels are not, so they must stay valid while the target is set. Whatever was known
// about the old pixels is dropped, which makes the next direct frame a full one.
void SdlRenderer::SetPixelTarget(const PixelTarget* target) {
    m_HasTarget = target != nullptr;
    m_Target = target ? *target : PixelTarget{};
    Invalidate();
}

// Work can wait in two places: Flush hands this class's batch to SDL, and SDL_RenderFlush makes
// SDL carry out its own queue. Without both, a fill written straight into the target after a text
// would end up beneath it, because the text would be rasterised later.
void SdlRenderer::SyncRenderer() {
    if (!m_RendererPending) return;
    Flush();
    SDL_RenderFlush(m_Renderer);
    m_RendererPending = false;
}

// An upright quad drawn into the pixel target: a fill, or a texture's whole-texel region.
bool SdlRenderer::Composite(const DrawItem& item, const TextureStore& textures) {
    // The corners run top left, top right, bottom right, bottom left. A rotated, mirrored or empty
    // quad returns false, which tells DrawOne to try the SDL paths.
    const Vector2* c = item.corners;
    if (c[0].y != c[1].y || c[1].x != c[2].x || c[2].y != c[3].y || c[3].x != c[0].x) return false;
    if (!(c[1].x > c[0].x) || !(c[3].y > c[0].y)) return false;
    const PixelRect destination = QuadRect(item);
    const Rgba8 tint = TintOf(item);
    if (item.texture < 0) {
        SyncRenderer();
        m_Compositor.Fill(m_Target, destination, tint);
        ++m_DrawCalls;
        return true;
    }
    // True here means dealt with: the missing texture has been reported and there is nothing for
    // another path to draw.
    if (!TextureExists(item.texture, textures)) return true;
    const TextureData& data = textures.Get(item.texture);
    const std::optional<PixelRect> source = WholeTexels(item, data);
    if (!source) return false;
    SyncRenderer();
    if (!m_Compositor.Blit(m_Target, item.texture, data, *source, destination, tint)) return false;
    ++m_DrawCalls;
    return true;
}

// One geometry call takes one texture, so a change of texture sends off what has been gathered.
// Runs of glyphs from the same atlas therefore share a single draw call.
void SdlRenderer::Use(SDL_Texture* texture) {
    if (texture != m_BatchTexture) Flush();
    m_BatchTexture = texture;
}

void SdlRenderer::Flush() {
    if (!m_Indices.empty()) {
        SDL_SetRenderDrawBlendMode(m_Renderer, SDL_BLENDMODE_BLEND);
        SDL_RenderGeometry(m_Renderer, m_BatchTexture, m_Vertices.data(), int(m_Vertices.size()),
                           m_Indices.data(), int(m_Indices.size()));
        ++m_DrawCalls;
    }
    m_Vertices.clear();
    m_Indices.clear();
}

void SdlRenderer::AddQuad(const DrawItem& item, SDL_Texture* texture) {
    Use(texture);
    const SDL_Color color = ToSdl(item.color);
    const Rect& uv = item.uv;
    const SDL_FPoint uvs[4] = {
        {uv.x, uv.y}, {uv.x + uv.width, uv.y}, {uv.x + uv.width, uv.y + uv.height}, {uv.x, uv.y + uv.height}};
    const int base = int(m_Vertices.size());
    for (int k = 0; k < 4; ++k)
        m_Vertices.push_back(
            {{item.corners[k].x, item.corners[k].y}, color, texture ? uvs[k] : SDL_FPoint{0, 0}});
    // Two triangles share the diagonal from corner 0 to corner 2. The indices count from the start
    // of the batch: a second quad has base 4 and adds 4, 5, 6, 4, 6, 7.
    for (int k : {0, 1, 2, 0, 2, 3}) m_Indices.push_back(base + k);
}

// The software renderer fills and copies rectangles far faster than it rasterises triangles,
// and most quads are upright rectangles: those become fills and copies there.
bool SdlRenderer::Blit(const DrawItem& item, SDL_Texture* texture) {
    const Vector2* c = item.corners;
    if (c[0].y != c[1].y || c[1].x != c[2].x || c[2].y != c[3].y || c[3].x != c[0].x) return false;
    if (!(c[1].x > c[0].x) || !(c[3].y > c[0].y)) return false;  // mirrored or empty
    const SDL_FRect target{c[0].x, c[0].y, c[1].x - c[0].x, c[3].y - c[0].y};
    const SDL_Color color = ToSdl(item.color);
    if (!texture) {
        Flush();
        // An opaque fill replaces what is under it, so blending would give the same pixels for
        // more work.
        SDL_SetRenderDrawBlendMode(m_Renderer, color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(m_Renderer, color.r, color.g, color.b, color.a);
        SDL_RenderFillRectF(m_Renderer, &target);
        ++m_DrawCalls;
        return true;
    }
    // A copy takes whole texels: other uv rects keep the exact triangle path.
    int width = 0, height = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &width, &height);
    const float sx = item.uv.x * float(width), sy = item.uv.y * float(height);
    const float sw = item.uv.width * float(width), sh = item.uv.height * float(height);
    const auto whole = [](float v) { return std::fabs(v - std::round(v)) < 1e-3f; };
    if (!whole(sx) || !whole(sy) || !whole(sw) || !whole(sh) || !(sw >= 1) || !(sh >= 1)) return false;
    const SDL_Rect source{int(std::lround(sx)), int(std::lround(sy)), int(std::lround(sw)),
                          int(std::lround(sh))};
    if (source.x < 0 || source.y < 0 || source.x + source.w > width || source.y + source.h > height)
        return false;
    // The batch holds items that come earlier in the list and must reach SDL before this copy. It
    // is flushed after the last refusal, because a refused quad joins the batch itself and needs
    // no break in it.
    Flush();
    SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(texture, color.a);
    SDL_RenderCopyF(m_Renderer, texture, &source, &target);
    // Geometry carries its colour in the vertices: leave the texture unmodulated for it.
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    ++m_DrawCalls;
    return true;
}

// Leaves the glyphs in m_Glyphs, which the next call overwrites, so callers use them before laying
// out another text. The box is measured along its own sides, so a rotated box gets the same layout
// as an upright one. Bold text without a bold font uses the regular one.
const FontAtlas* SdlRenderer::LayOut(const DrawItem& item) {
    Font& font = item.bold && m_Bold ? *m_Bold : m_Regular;
    const Vector2 across = item.corners[1] - item.corners[0];
    const Vector2 down = item.corners[3] - item.corners[0];
    return font.Layout(item.text, item.fontSize, across.magnitude(), down.magnitude(), item.align, m_Glyphs);
}

namespace {

// The text box may be rotated: glyphs are laid out in its own frame and mapped back.
struct TextFrame {
    Vector2 origin, ex, ey;
    explicit TextFrame(const DrawItem& item) : origin(item.corners[0]) {
        ex = UnitOr(item.corners[1] - item.corners[0], {1, 0});
        // A box without height takes its downward axis from ex turned a quarter: (1, 0) gives (0,
        // 1), which is down because y grows downwards. Both axes have unit length, so glyph sizes
        // survive the mapping.
        ey = UnitOr(item.corners[3] - item.corners[0], {-ex.y, ex.x});
    }
    SDL_FPoint operator()(float x, float y) const {
        const Vector2 p = origin + ex * x + ey * y;
        return SDL_FPoint{p.x, p.y};
    }
};

}  // namespace

void SdlRenderer::AddText(const DrawItem& item) {
    const FontAtlas* atlas = LayOut(item);
    if (!atlas) return;
    // Fetched after the layout, so that glyphs the layout added to the atlas are uploaded before
    // they are drawn.
    SDL_Texture* texture = AtlasTexture(*atlas);
    if (!texture) return;
    Use(texture);
    const SDL_Color color = ToSdl(item.color);
    const TextFrame place(item);
    for (const GlyphQuad& g : m_Glyphs) {
        const int base = int(m_Vertices.size());
        m_Vertices.push_back({place(g.x0, g.y0), color, {g.u0, g.v0}});
        m_Vertices.push_back({place(g.x1, g.y0), color, {g.u1, g.v0}});
        m_Vertices.push_back({place(g.x1, g.y1), color, {g.u1, g.v1}});
        m_Vertices.push_back({place(g.x0, g.y1), color, {g.u0, g.v1}});
        for (int k : {0, 1, 2, 0, 2, 3}) m_Indices.push_back(base + k);
    }
}

namespace {

// An opaque plain quad over the whole picture hides everything before it.
bool CoversEverything(const DrawItem& item, const DrawList& list) {
    const Vector2* c = item.corners;
    // Opacity is judged on the byte that will be drawn: an alpha of 0.999 rounds to 255 and counts
    // as opaque.
    return item.kind == DrawItem::Kind::Quad && item.texture < 0 && ToByte(item.color.a) == 255 &&
           c[0].y == c[1].y && c[1].x == c[2].x && c[2].y == c[3].y && c[3].x == c[0].x && c[0].x <= 0 &&
           c[0].y <= 0 && c[1].x >= float(list.width) && c[3].y >= float(list.height);
}

}  // namespace

namespace {

// An item that is transparent or has a NaN or infinite corner leaves no mark: DrawOne returns at
// once and Bounds gives an empty rectangle. The corner check also keeps such values out of the
// geometry.
bool Drawn(const DrawItem& item) {
    return item.color.a > 0.0f && Finite(item.corners[0]) && Finite(item.corners[1]) &&
           Finite(item.corners[2]) && Finite(item.corners[3]);
}

bool Upright(const DrawItem& item) {
    const Vector2* c = item.corners;
    return c[0].y == c[1].y && c[1].x == c[2].x && c[2].y == c[3].y && c[3].x == c[0].x && c[1].x > c[0].x &&
           c[3].y > c[0].y;
}

// Drawn by the compositor alone (not handed to the renderer): an upright fill, or an upright quad
// of whole texels of a texture that exists; or not drawn at all.
bool Compositable(const DrawItem& item, const TextureStore& textures) {
    if (!Drawn(item)) return true;
    if (item.kind != DrawItem::Kind::Quad || !Upright(item)) return false;
    if (item.texture < 0) return true;
    return item.texture < textures.count() && WholeTexels(item, textures.Get(item.texture)).has_value();
}

// Font size, alignment, weight and text are compared for texts alone, since they do not affect how
// a quad looks; a difference there would cause a needless redraw.
bool SameItem(const DrawItem& a, const DrawItem& b) {
    for (int k = 0; k < 4; ++k)
        if (a.corners[k] != b.corners[k]) return false;
    return a.kind == b.kind && a.texture == b.texture && a.uv == b.uv && a.color == b.color &&
           (a.kind == DrawItem::Kind::Quad ||
            (a.fontSize == b.fontSize && a.align == b.align && a.bold == b.bold && a.text == b.text));
}

// A texture whose pixels were replaced leaves its items equal, so DrawChanges compares this number
// as well. Plain fills and missing textures count as 0.
int VersionOf(const DrawItem& item, const TextureStore& textures) {
    return item.texture >= 0 && item.texture < textures.count() ? textures.Get(item.texture).version : 0;
}

}  // namespace

PixelRect SdlRenderer::Bounds(const DrawItem& item) {
    if (!Drawn(item)) return {};
    // The box starts inside out, so that a text without glyphs adds no point and fails the test
    // further down, which returns an empty rectangle.
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    const auto add = [&](float x, float y) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    };
    if (item.kind == DrawItem::Kind::Text) {
        // A text is measured by its glyphs, the pixels it really draws, and not by its box. This
        // overwrites m_Glyphs.
        if (!LayOut(item)) return {};
        const TextFrame place(item);
        for (const GlyphQuad& g : m_Glyphs)
            for (const SDL_FPoint p :
                 {place(g.x0, g.y0), place(g.x1, g.y0), place(g.x1, g.y1), place(g.x0, g.y1)})
                add(p.x, p.y);
    } else {
        for (const Vector2& c : item.corners) add(c.x, c.y);
    }
    if (!(x1 >= x0) || !(y1 >= y0)) return {};
    // Filtering and rounding to pixel edges reach a pixel past the corners.
    const auto at = [](float v) { return float(std::clamp(double(v), -double(1 << 24), double(1 << 24))); };
    // A span from 10.3 to 20.6 becomes 8 up to 23: floor and ceiling give 10 and 21, and the
    // margin adds two on either side. Too large a rectangle costs some redrawing, while too small
    // a one would leave traces of the old picture.
    const int left = int(std::floor(at(x0))) - 2, top = int(std::floor(at(y0))) - 2;
    const int right = int(std::ceil(at(x1))) + 2, bottom = int(std::ceil(at(y1))) + 2;
    return {left, top, right - left, bottom - top};
}

// Needed when something else has written to the target's pixels: the comparison in DrawChanges
// assumes that they still show the last frame. The next frame is then drawn whole.
void SdlRenderer::Invalidate() {
    m_HasLast = false;
    ReleaseKept();
}

void SdlRenderer::ReleaseKept() {
    // While PrepareAhead's request stands, the buffer goes back to being the spare, so the next
    // kept picture finds one ready instead of allocating again.
    if (m_KeepSpare && !m_Backdrop.empty()) m_Spare = std::move(m_Backdrop);
    m_Backdrop.Free();
    m_BackdropItems = 0;
}

// A backdrop in use is left alone; with m_KeepSpare off, ReleaseKept will free it instead of
// setting it aside.
void SdlRenderer::ReleaseAhead() {
    m_Compositor.ReleaseAhead();
    m_KeepSpare = false;
    m_Spare.Free();
}

void SdlRenderer::PrepareAhead(const DrawItem& item, const TextureStore& textures) {
    // The picture kept under the screen's fade needs a buffer the size of the target: made and
    // written once here, its pages are not faulted in on the fade's first frame (about 6 ms for a
    // 972 x 1728 window), and it is kept from then on.
    const size_t size = size_t(m_Target.width) * size_t(m_Target.height);
    if (m_HasTarget && m_Spare.size != size && m_Backdrop.size != size) {
        m_Spare.Allocate(size);
        std::fill_n(m_Spare.data(), size, 0u);
    }
    m_KeepSpare = true;
    if (!Drawn(item)) return;
    if (item.kind == DrawItem::Kind::Text) {
        // Laying the text out and uploading its atlas does the costly part of its first frame;
        // nothing is drawn.
        if (const FontAtlas* atlas = LayOut(item)) AtlasTexture(*atlas);
        return;
    }
    if (item.texture < 0 || !TextureExists(item.texture, textures)) return;
    const TextureData& data = textures.Get(item.texture);
    const std::optional<PixelRect> source = WholeTexels(item, data);
    // These are the conditions under which DrawOne takes the compositor path, so the work done
    // ahead is for the path that will be used. Any other textured quad gets its SDL texture
    // uploaded instead.
    if (m_HasTarget && m_BlitAxisAligned && Upright(item) && source) {
        const PixelRect destination = QuadRect(item);
        m_Compositor.PrepareAhead(m_Target, item.texture, data, *source, destination.width,
                                  destination.height);
    } else {
        TextureFor(item.texture, textures);
    }
}

void SdlRenderer::Remember(const DrawList& list, const TextureStore& textures) {
    m_LastItems.resize(list.items.size());
    m_LastVersions.resize(list.items.size());
    for (size_t i = 0; i < list.items.size(); ++i) {
        m_LastItems[i] = list.items[i];  // keeps each text's storage from frame to frame
        m_LastVersions[i] = VersionOf(list.items[i], textures);
    }
    m_LastClear = list.clearColor;
    m_HasLast = true;
}

// Holds both writers to the same rectangle, since direct writes do not pass through SDL's
// clipping. An empty clip stands for no limit, not for drawing nothing: SDL gets null for it.
void SdlRenderer::SetClip(const PixelRect& clip) {
    m_Target.clip = clip;
    const SDL_Rect rect{clip.x, clip.y, clip.width, clip.height};
    SDL_RenderSetClipRect(m_Renderer, clip.empty() ? nullptr : &rect);
}

// Finds where drawing has to start for the items before `end`. The search goes from the top down,
// as a covering quad hides all that is under it: with covers at 1 and 3 it returns 3, and items 0
// to 2 are not drawn. Without a cover the target is cleared and drawing starts at 0.
size_t SdlRenderer::Base(const DrawList& list, size_t end) {
    for (size_t i = end; i > 0; --i)
        if (CoversEverything(list.items[i - 1], list)) return i - 1;
    const SDL_Color clear = ToSdl(list.clearColor);
    m_Compositor.Clear(m_Target, {clear.r, clear.g, clear.b, clear.a});
    m_DrawCalls = 1;
    return 0;
}

// Draws the items from `from` up to but not including `to`. The closing Flush leaves nothing in
// the batch that could be drawn later under another clip.
void SdlRenderer::DrawItems(const DrawList& list, const TextureStore& textures, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) DrawOne(list.items[i], textures);
    Flush();
}

void SdlRenderer::DrawOne(const DrawItem& item, const TextureStore& textures) {
    if (!Drawn(item)) return;
    if (item.kind == DrawItem::Kind::Text) {
        AddText(item);
        // Set although the glyphs may still be in the batch, since SyncRenderer is what flushes it
        // before the next direct write.
        m_RendererPending = true;
        return;
    }
    if (m_HasTarget && m_BlitAxisAligned && Composite(item, textures)) return;
    SDL_Texture* texture = nullptr;
    if (item.texture >= 0) {
        texture = TextureFor(item.texture, textures);
        if (!texture) return;
    }
    // The last two of three ways: the compositor has declined or is not in use, so SDL's rectangle
    // copy is tried, then triangles, which take any shape. Both go through SDL, so the next direct
    // write has to wait for them.
    if (!m_BlitAxisAligned || !Blit(item, texture)) AddQuad(item, texture);
    m_RendererPending = true;
}

// Redraws the damaged rectangle from the kept picture and the items from `from` on. Each band of
// rows is restored and drawn over before the next begins, which keeps the pixels being worked on
// close together in memory. `dim`, when given, is the item just below `from` and is blended during
// the restore. The target's clip must hold the damage on entry, and holds it again before the
// deferred items are drawn.
void SdlRenderer::DrawBanded(const DrawList& list, const TextureStore& textures, size_t from,
                             const DrawItem* dim) {
    const PixelRect damage = m_Target.clip;
    const int width = m_Target.width;
    // The items that go with the bands: those the compositor draws alone, unless one left to the
    // renderer (a text) before them overlaps them. Those left are drawn after, in their order: no
    // pixel sees two items in another order than the list's.
    m_Banded.clear();
    m_Deferred.clear();
    m_DeferredBounds.clear();
    for (size_t i = from; i < list.items.size(); ++i) {
        const DrawItem& item = list.items[i];
        if (!Drawn(item)) continue;
        bool banded = Compositable(item, textures);
        const PixelRect bounds = banded ? Bounds(item) : PixelRect{};
        // Deferral spreads: a fill over a deferred text must wait for that text, and a sprite that
        // overlaps the fill must then wait for the fill. An item clear of all their bounds may go
        // ahead, since the order does not show where nothing overlaps.
        for (const PixelRect& r : m_DeferredBounds)
            if (banded && !r.Intersected(bounds).empty()) banded = false;
        if (banded) {
            m_Banded.push_back({i, bounds.y, bounds.y + bounds.height});
        } else {
            m_Deferred.push_back(i);
            m_DeferredBounds.push_back(Bounds(item));
        }
    }
    const int callsBefore = m_DrawCalls;
    int bandCalls = 0;
    for (int y = damage.y; y < damage.y + damage.height; y += BAND_ROWS) {
        m_Target.clip = {damage.x, y, damage.width, std::min(BAND_ROWS, damage.y + damage.height - y)};
        if (dim) {
            m_Compositor.FillOverCopy(m_Target, m_Backdrop.data(), size_t(width), QuadRect(*dim),
                                      TintOf(*dim));
        } else {
            // The two pictures have different row lengths: the backdrop is counted in pixels and
            // packed, the target in bytes by its pitch. In a backdrop 100 wide, row 3 at x 10 is
            // pixel 310.
            const PixelRect& r = m_Target.clip;
            for (int row = r.y; row < r.y + r.height; ++row)
                std::memcpy(m_Target.pixels + size_t(row) * size_t(m_Target.pitch) + size_t(r.x) * 4,
                            m_Backdrop.data() + size_t(row) * size_t(width) + size_t(r.x),
                            size_t(r.width) * 4);
        }
        for (const auto& [i, top, bottom] : m_Banded)
            if (top < y + BAND_ROWS && bottom > y) Composite(list.items[i], textures);
        if (y == damage.y) bandCalls = m_DrawCalls - callsBefore;
    }
    m_Target.clip = damage;
    m_DrawCalls = callsBefore + bandCalls + (dim ? 1 : 0);
    for (const size_t i : m_Deferred) DrawOne(list.items[i], textures);
    Flush();
}

// Brings the target from the last list to this one. `first` becomes the index of the first changed
// item and `damage` the rectangle around all changes. After that the frame goes one of three ways:
// draw everything and keep the picture below `first`, restore the damage from a picture kept
// earlier and draw the items above it, or redraw the damage from the topmost cover or a clear.
void SdlRenderer::DrawChanges(const DrawList& list, const TextureStore& textures) {
    const PixelRect whole{0, 0, m_Target.width, m_Target.height};
    const size_t count = list.items.size();
    size_t first = 0;
    PixelRect damage = whole;
    if (m_HasLast && list.clearColor == m_LastClear) {
        const size_t last = m_LastItems.size();
        // An index past the end of either list counts as changed, so items that were added or
        // removed are damage too.
        const auto same = [&](size_t i) {
            return i < count && i < last && m_LastVersions[i] == VersionOf(list.items[i], textures) &&
                   SameItem(list.items[i], m_LastItems[i]);
        };
        while (first < std::min(count, last) && same(first)) ++first;
        // Pixels that no changed item touches, before or now, are covered by the same items in the
        // same order as before: they keep their colour.
        damage = {};
        // Items are matched by index, so one inserted in the middle shifts those after it, and
        // they are compared with their former neighbours.
        for (size_t i = first; i < std::max(count, last); ++i) {
            if (same(i)) continue;
            // Both the old and the new place are damaged: a quad that moves from x 10 to x 50
            // uncovers what was behind it at 10.
            if (i < last) damage = damage.United(Bounds(m_LastItems[i]));
            if (i < count) damage = damage.United(Bounds(list.items[i]));
        }
        damage = damage.Intersected(whole);
    }
    const bool repeated = first == m_LastFirstChange;
    // Saved before it is overwritten below: merging the dimming layer needs to know where the
    // change began in the frame before.
    const size_t firstBefore = m_LastFirstChange;
    // Nothing was drawn above the unchanged items: the target shows them alone.
    const bool belowShown =
        m_HasLast && list.clearColor == m_LastClear &&
        std::none_of(m_LastItems.begin() + std::ptrdiff_t(first), m_LastItems.end(), Drawn);
    m_LastFirstChange = first;
    // Replaces the last frame's items, so the damage and `belowShown`, which read them, have to be
    // worked out before this.
    Remember(list, textures);
    m_Damage = damage;
    if (damage.empty()) return;

    // A kept picture of 12 items outlives a change that starts at item 12, but one at item 5
    // alters something inside it. A target of another size makes it useless as well.
    if (m_BackdropItems > first || m_Backdrop.size != size_t(whole.width) * size_t(whole.height))
        ReleaseKept();
    m_Compositor.BeginFrame();
    // The kept picture is packed; the target's rows may be longer (a window wider than the frame).
    const size_t stride = size_t(m_Target.pitch) / 4;
    uint32_t* pixels = reinterpret_cast<uint32_t*>(m_Target.pixels);
    const bool packed = m_Target.pitch % 4 == 0;
    // Keeping the picture costs a copy of the whole target, so it waits until the change has begun
    // at the same item twice running and the damage is at least a quarter of the area. On a target
    // of 1000 x 1600, a damage of 1000 x 400 is just enough. The products are taken in 64 bits so
    // that they cannot overflow.
    if (packed && m_Backdrop.empty() && repeated && first > 0 &&
        int64_t(damage.width) * damage.height * 4 >= int64_t(whole.width) * whole.height) {
        // The change starts at the same item as in the last frame and covers much of the picture:
        // the picture of the items below it is kept, drawn once more whole unless the target
        // shows them alone already (a popup opening over a still game).
        SetClip({});
        if (!belowShown) DrawItems(list, textures, Base(list, first), first);
        // The copy below reads the target's memory, so whatever SDL still has queued must be in it
        // first.
        SyncRenderer();
        const size_t size = size_t(whole.width) * size_t(whole.height);
        if (m_Spare.size == size)
            m_Backdrop = std::move(m_Spare);
        else
            m_Backdrop.Allocate(size);
        for (int y = 0; y < whole.height; ++y)
            std::memcpy(m_Backdrop.data() + size_t(y) * size_t(whole.width), pixels + size_t(y) * stride,
                        size_t(whole.width) * 4);
        m_BackdropItems = first;
        DrawItems(list, textures, first, count);
        // The lower items may have been drawn over the whole target, so the reported damage grows
        // to match.
        m_Damage = whole;
    } else {
        SetClip(damage);
        size_t cover = count;
        for (size_t i = count; i > 0 && cover == count; --i)
            if (CoversEverything(list.items[i - 1], list)) cover = i - 1;
        // A cover above the kept items hides the kept picture completely, so restoring it would be
        // wasted and Base starts at the cover instead. With no cover, or with one inside the kept
        // picture, the restore is worth doing.
        if (packed && !m_Backdrop.empty() && (cover == count || cover < m_BackdropItems)) {
            size_t from = m_BackdropItems;
            // Gives null past the end of the list too, as when all the items above the kept
            // picture have gone.
            const auto plainFill = [&](size_t i) {
                const DrawItem* item = i < count ? &list.items[i] : nullptr;
                return item && item->kind == DrawItem::Kind::Quad && item->texture < 0 && Drawn(*item) &&
                               Upright(*item)
                           ? item
                           : nullptr;
            };
            const DrawItem* dim = plainFill(from);
            if (dim && first > from && firstBefore > from) {
                // The dimming layer right above the kept picture has held still for two frames: it is
                // blended into the kept picture once, and the frames after only copy back.
                const PixelTarget kept{reinterpret_cast<uint8_t*>(m_Backdrop.data()),
                                       whole.width,
                                       whole.height,
                                       whole.width * 4,
                                       {},
                                       m_Target.blueFirst};
                // Source and destination are the same buffer, so the layer is blended into the
                // kept picture in place, over its whole area and not just the damage.
                m_Compositor.FillOverCopy(kept, m_Backdrop.data(), size_t(whole.width), QuadRect(*dim),
                                          TintOf(*dim));
                // The layer now belongs to the kept picture. With 8 items kept, the layer at index
                // 8 and the changes starting at 9, the count becomes 9 and drawing goes on from
                // item 9. A later change to the layer itself gives `first` 8, and the picture is
                // released.
                m_BackdropItems = ++from;
                dim = nullptr;
            }
            // A plain dimming layer right above the kept picture is blended in while the picture is
            // copied back, in one pass over the pixels instead of two.
            DrawBanded(list, textures, from + (dim ? 1 : 0), dim);
        } else {
            DrawItems(list, textures, Base(list, count), count);
        }
    }
    // Finishes SDL's share while the clip still stands, so that the target's memory holds the
    // complete frame on return.
    SyncRenderer();
    SetClip({});
    m_Compositor.EndFrame();
}

void SdlRenderer::Draw(const DrawList& list, const TextureStore& textures) {
    m_DrawCalls = 0;
    m_BatchTexture = nullptr;
    m_Vertices.clear();
    m_Indices.clear();
    if (m_HasTarget && m_BlitAxisAligned) {
        DrawChanges(list, textures);
        return;
    }
    // This path keeps no record of what it drew, so the first frame after a switch to direct
    // drawing is drawn whole.
    m_HasLast = false;
    m_Damage = {0, 0, m_Target.width, m_Target.height};
    // The same search as in Base, but the clear goes through SDL, since there may be no pixel
    // target to write to.
    const size_t base = [&] {
        for (size_t i = list.items.size(); i > 0; --i)
            if (CoversEverything(list.items[i - 1], list)) return i - 1;
        const SDL_Color clear = ToSdl(list.clearColor);
        SDL_SetRenderDrawColor(m_Renderer, clear.r, clear.g, clear.b, clear.a);
        SDL_RenderClear(m_Renderer);
        m_RendererPending = true;
        m_DrawCalls = 1;
        return size_t(0);
    }();
    DrawItems(list, textures, base, list.items.size());
}

OffscreenRenderer::OffscreenRenderer() = default;

// Both fonts are held by address and stay the caller's, so they must outlive this object. Without
// a bold font, bold text uses the regular one.
OffscreenRenderer::OffscreenRenderer(Font& regular, Font* bold) : m_RegularFont(&regular), m_BoldFont(bold) {}

OffscreenRenderer::~OffscreenRenderer() {
    // The drawing object goes first because it destroys its textures, which belong to the SDL
    // renderer and would already be gone after it. The renderer in turn goes before the surface it
    // draws on.
    m_Renderer.reset();
    if (m_SdlRenderer) SDL_DestroyRenderer(m_SdlRenderer);
    if (m_Surface) SDL_FreeSurface(m_Surface);
}

bool OffscreenRenderer::Open(const std::string& fontPath, const std::string& boldFontPath,
                             std::string& error) {
    std::string detail;
    if (!m_Regular.LoadOrFallBack(fontPath, DEFAULT_FONT, detail)) {
        error = FontErrorMessage(detail);
        return false;
    }
    m_RegularFont = &m_Regular;
    m_BoldFont = m_Bold.LoadOrFallBack(boldFontPath, DEFAULT_BOLD_FONT, detail) ? &m_Bold : nullptr;
    if (!m_BoldFont) Logger::LogError("bold text uses the regular font: " + detail);
    return true;
}

// Builds a surface, a software renderer and a drawing object over the given memory, replacing the
// old ones. The surface borrows the pixels and does not free them, so they must stay valid as long
// as it is in use. On failure m_Renderer and m_Surface are null, and the next render attaches
// again.
bool OffscreenRenderer::Attach(uint8_t* pixels, int width, int height, int pitch, uint32_t sdlFormat) {
    m_Renderer.reset();
    if (m_SdlRenderer) SDL_DestroyRenderer(m_SdlRenderer);
    if (m_Surface) SDL_FreeSurface(m_Surface);
    m_SdlRenderer = nullptr;
    m_Rendered = false;
    m_Surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, 32, pitch, sdlFormat);
    if (!m_Surface) {
        Logger::LogError(std::string("offscreen: cannot create a surface: ") + SDL_GetError());
        return false;
    }
    m_SdlRenderer = SDL_CreateSoftwareRenderer(m_Surface);
    if (!m_SdlRenderer) {
        Logger::LogError(std::string("offscreen: cannot create the software renderer: ") + SDL_GetError());
        SDL_FreeSurface(m_Surface);
        m_Surface = nullptr;
        return false;
    }
    m_Renderer = std::make_unique<SdlRenderer>(m_SdlRenderer, *m_RegularFont, m_BoldFont);
    m_Renderer->SetBlitAxisAligned(m_BlitAxisAligned);
    m_Format = sdlFormat;
    m_Target = {pixels, width, height, pitch};
    // These formats are values of the form 0xAARRGGBB, which little-endian memory stores as B, G,
    // R, A.
    m_Target.blueFirst = sdlFormat == SDL_PIXELFORMAT_ARGB8888 || sdlFormat == SDL_PIXELFORMAT_XRGB8888;
    m_Renderer->SetPixelTarget(&m_Target);
    return true;
}

bool OffscreenRenderer::EnsureSurface(int width, int height) {
    if (m_Surface && !m_External && m_Surface->w == width && m_Surface->h == height) return true;
    m_External = false;
    m_Image.width = width;
    m_Image.height = height;
    // The surface points into this buffer, and assign may move it, so Attach has to follow even
    // when a surface exists.
    m_Image.rgba.assign(size_t(width) * size_t(height), 0);
    return Attach(reinterpret_cast<uint8_t*>(m_Image.rgba.data()), width, height, width * 4,
                  SDL_PIXELFORMAT_RGBA32);
}

// Draws into the caller's memory. When the address, size, pitch and format match the last call,
// the attachment is reused and just the changes are drawn, so the pixels must still hold the
// previous frame; Invalidate is needed if they do not. A format with another byte order, a null
// address, rows too short or an unloaded font gives false before anything is drawn.
bool OffscreenRenderer::RenderInto(const DrawList& list, const TextureStore& textures, uint8_t* pixels,
                                   int pitch, uint32_t sdlFormat) {
    // Bytes R, G, B, A or B, G, R, A in memory, on this byte order.
    const bool known = SDL_BYTEORDER == SDL_LIL_ENDIAN &&
                       (sdlFormat == SDL_PIXELFORMAT_ABGR8888 || sdlFormat == SDL_PIXELFORMAT_XBGR8888 ||
                        sdlFormat == SDL_PIXELFORMAT_ARGB8888 || sdlFormat == SDL_PIXELFORMAT_XRGB8888);
    const int width = std::clamp(list.width, 1, 8192);
    const int height = std::clamp(list.height, 1, 8192);
    if (!known || !pixels || pitch < width * 4 || !m_RegularFont->loaded()) return false;
    const bool same = m_Surface && m_External && m_Surface->pixels == pixels && m_Surface->w == width &&
                      m_Surface->h == height && m_Surface->pitch == pitch && m_Format == sdlFormat;
    if (!same) {
        // The image of an earlier Render is dropped, so WritePng reports that there is no frame
        // instead of saving an old one.
        m_Image = {};
        m_External = true;
        if (!Attach(pixels, width, height, pitch, sdlFormat)) return false;
    }
    m_Renderer->Draw(list, textures);
    SDL_RenderFlush(m_SdlRenderer);
    m_Rendered = true;
    return true;
}

void OffscreenRenderer::SetBlitAxisAligned(bool enabled) {
    m_BlitAxisAligned = enabled;
    if (m_Renderer) m_Renderer->SetBlitAxisAligned(enabled);
}

// Returns a reference to the image held here, which the next Render updates in place; copy it to
// keep a frame. On failure the result is m_Empty, which callers recognise by its lack of pixels.
const RenderedImage& OffscreenRenderer::Render(const DrawList& list, const TextureStore& textures) {
    const int width = std::clamp(list.width, 1, 8192);
    const int height = std::clamp(list.height, 1, 8192);
    if (!m_RegularFont->loaded() || !EnsureSurface(width, height)) {
        m_Rendered = false;
        return m_Empty;
    }
    m_Renderer->Draw(list, textures);
    // SDL may still have drawing queued; after this the image holds it.
    SDL_RenderFlush(m_SdlRenderer);
    m_Rendered = true;
    return m_Image;
}

int OffscreenRenderer::lastDrawCalls() const {
    return m_Renderer ? m_Renderer->lastDrawCalls() : 0;
}

PixelRect OffscreenRenderer::lastDamage() const {
    if (!m_Rendered) return {};
    return m_Renderer ? m_Renderer->lastDamage() : PixelRect{0, 0, m_Image.width, m_Image.height};
}

void OffscreenRenderer::Invalidate() {
    if (m_Renderer) m_Renderer->Invalidate();
}

void OffscreenRenderer::ReleaseKept() {
    if (m_Renderer) m_Renderer->ReleaseKept();
}

bool OffscreenRenderer::PrepareAhead(const DrawItem& item, const TextureStore& textures) {
    // There is no drawing object until a first render has attached one, and false tells the caller
    // that nothing was prepared.
    if (!m_Renderer) return false;
    m_Renderer->PrepareAhead(item, textures);
    return true;
}

void OffscreenRenderer::ReleaseAhead() {
    if (m_Renderer) m_Renderer->ReleaseAhead();
}

bool OffscreenRenderer::WritePng(const std::string& pngPath, std::string& error) const {
    if (!m_Rendered || m_Image.rgba.empty()) {
        error = "no frame was rendered";
        return false;
    }
    // Encoded in memory and written by the atomic writer, so a full disk is an error rather
    // than an empty PNG, and a link or device at the path is left alone.
    std::string png;
    // The encoder may hand over its output in several pieces, which are joined in the order they
    // come.
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
    };
    if (!stbi_write_png_to_func(append, &png, m_Image.width, m_Image.height, 4, m_Image.rgba.data(),
                                m_Image.width * 4) ||
        png.empty()) {
        error = "cannot encode PNG '" + pngPath + "'";
        return false;
    }
    return SystemFiles().WriteAtomically(pngPath, png, error);
}

// Renders one list with a renderer made for this call. Render has no error text of its own, so an
// image without pixels is the sign of failure and SDL's last error is reported.
bool WriteDrawListPng(const DrawList& list, const TextureStore& textures, const std::string& fontPath,
                      const std::string& boldFontPath, const std::string& pngPath, std::string& error) {
    OffscreenRenderer renderer;
    if (!renderer.Open(fontPath, boldFontPath, error)) return false;
    if (renderer.Render(list, textures).rgba.empty()) {
        error = "cannot render offscreen: " + std::string(SDL_GetError());
        return false;
    }
    return renderer.WritePng(pngPath, error);
}

}  // namespace Tolm
