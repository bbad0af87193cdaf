// Draws the engine's draw list on an SDL renderer: a window's, or a software one into a surface.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <SDL2/SDL.h>

#include "engine/DrawList.h"
#include "platform/sdl/Font.h"
#include "platform/sdl/SoftwareCompositor.h"

namespace Tolm {

class TextureStore;

class SdlRenderer {
public:
    // The renderer and fonts must outlive this object; without a bold font bold text uses the regular one.
    SdlRenderer(SDL_Renderer* renderer, Font& regular, Font* bold);
    ~SdlRenderer();
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // Clears to the list's colour and draws its items in order; the caller presents.
    void Draw(const DrawList& list, const TextureStore& textures);
    int lastDrawCalls() const { return m_DrawCalls; }
    // Upright quads as rectangle fills and copies instead of triangles: on by default for the
    // software renderer, where it is much faster.
    void SetBlitAxisAligned(bool enabled) { m_BlitAxisAligned = enabled; }
    // Forgets every uploaded texture, as after a lost device; they are uploaded again on use.
    void ReleaseTextures();
    // The pixels a software renderer draws into, when the caller owns them: upright quads are then
    // composited there directly (far faster than the renderer's tinted, scaled and blended copies),
    // texts and turned quads still go through the renderer. Null turns it off.
    void SetPixelTarget(const PixelTarget* target);
    const SoftwareCompositor& compositor() const { return m_Compositor; }
    // Where the last Draw into the pixel target changed pixels (the whole target when it drew
    // without one); empty when nothing changed.
    PixelRect lastDamage() const { return m_Damage; }
    // The next Draw into the pixel target repaints all of it, as after its pixels were touched.
    void Invalidate();
    // Frees the picture kept under a repeating change (see DrawChanges); it is made again if the
    // change goes on. For a window about to idle.
    void ReleaseKept();
    // Makes what drawing this item into the pixel target will need (its texture painted, its
    // scaled copy, its text size's glyphs) without drawing it; the copies are kept until
    // ReleaseAhead. Items are in the target's pixels, as Draw takes them.
    void PrepareAhead(const DrawItem& item, const TextureStore& textures);
    void ReleaseAhead();

private:
    struct CachedTexture {
        SDL_Texture* texture = nullptr;
        int version = -1;
        int width = 0;
        int height = 0;
    };
    bool TextureExists(int index, const TextureStore& textures);
    SDL_Texture* TextureFor(int index, const TextureStore& textures);
    SDL_Texture* AtlasTexture(const FontAtlas& atlas);
    void AddQuad(const DrawItem& item, SDL_Texture* texture);
    bool Blit(const DrawItem& item, SDL_Texture* texture);
    void AddText(const DrawItem& item);
    const FontAtlas* LayOut(const DrawItem& item);
    // The pixels an item may touch, a little wider for filtering; empty when it draws nothing.
    PixelRect Bounds(const DrawItem& item);
    void DrawItems(const DrawList& list, const TextureStore& textures, size_t from, size_t to);
    void DrawOne(const DrawItem& item, const TextureStore& textures);
    // Inside the target's clip: the kept picture copied back (with the dimming layer blended in, if
    // given) and the items from `from` on drawn over it, those the compositor draws a band of rows
    // at a time.
    void DrawBanded(const DrawList& list, const TextureStore& textures, size_t from, const DrawItem* dim);
    // Draws into the pixel target only where this frame differs from the last one.
    void DrawChanges(const DrawList& list, const TextureStore& textures);
    // Clears the target's clip, or starts from the last item covering everything before `end`.
    size_t Base(const DrawList& list, size_t end);
    void Remember(const DrawList& list, const TextureStore& textures);
    void SetClip(const PixelRect& clip);
    bool Composite(const DrawItem& item, const TextureStore& textures);
    // Our own drawing must come after what was handed to the renderer before it.
    void SyncRenderer();
    void Use(SDL_Texture* texture);
    void Flush();

    SDL_Renderer* m_Renderer;
    Font& m_Regular;
    Font* m_Bold;
    std::vector<CachedTexture> m_Textures;
    struct AtlasUpload {
        SDL_Texture* texture;
        size_t places;  // of the atlas's rendered places, those in the texture
    };
    std::unordered_map<uint64_t, AtlasUpload> m_AtlasTextures;  // by atlas serial
    std::vector<uint32_t> m_AtlasPixels;                        // kept for its storage
    std::unordered_set<int> m_ReportedMissing;                  // logged once, not every frame
    // Consecutive items with the same texture go to SDL in one geometry call.
    std::vector<SDL_Vertex> m_Vertices;
    std::vector<int> m_Indices;
    SDL_Texture* m_BatchTexture = nullptr;
    std::vector<GlyphQuad> m_Glyphs;
    int m_DrawCalls = 0;
    bool m_BlitAxisAligned = false;
    PixelTarget m_Target;
    bool m_HasTarget = false;
    bool m_RendererPending = false;  // commands handed to SDL and not yet drawn
    SoftwareCompositor m_Compositor;
    // Rows drawn at a time below a repeating change: a band of a window's rows fits the cache.
    static constexpr int BAND_ROWS = 32;

    // The items of the last frame drawn into the pixel target, with their textures' versions.
    std::vector<DrawItem> m_LastItems;
    std::vector<int> m_LastVersions;
    Color m_LastClear;
    bool m_HasLast = false;
    PixelRect m_Damage;
    // While the items above the same one keep changing (a fade over the game), the picture of
    // the items below it is kept and copied back instead of drawn again.
    struct Pixels {
        std::unique_ptr<uint32_t[]> pixels;
        size_t size = 0;
        Pixels() = default;
        Pixels& operator=(Pixels&& other) noexcept {
            pixels = std::move(other.pixels);
            size = std::exchange(other.size, 0);
            return *this;
        }
        // Left unset: the kept picture is written whole before it is read.
        void Allocate(size_t count) {
            pixels.reset(new uint32_t[count]);
            size = count;
        }
        void Free() {
            pixels.reset();
            size = 0;
        }
        uint32_t* data() const { return pixels.get(); }
        bool empty() const { return size == 0; }
    };
    Pixels m_Backdrop;
    size_t m_BackdropItems = 0;
    // Once a screen was prepared ahead, the kept picture's buffer is kept between fades, its
    // pages in memory.
    Pixels m_Spare;
    bool m_KeepSpare = false;
    size_t m_LastFirstChange = 0;
    // DrawBanded's items (those banded with the rows they may touch), kept for their storage.
    struct BandedItem {
        size_t index;
        int top, bottom;
    };
    std::vector<BandedItem> m_Banded;
    std::vector<size_t> m_Deferred;
    std::vector<PixelRect> m_DeferredBounds;
};

// Pixels read back from an offscreen frame: row-major from the top, bytes R, G, B, A.
struct RenderedImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgba;
};

// Renders draw lists with SDL's software renderer into memory: no window or video driver needed.
// Keeps the surface, renderer and fonts between shots.
class OffscreenRenderer {
public:
    OffscreenRenderer();
    // Draws with fonts the caller has loaded and keeps alive; Open is then not needed.
    OffscreenRenderer(Font& regular, Font* bold);
    ~OffscreenRenderer();
    OffscreenRenderer(const OffscreenRenderer&) = delete;
    OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

    // Loads the fonts; a missing bold font falls back to the regular one.
    bool Open(const std::string& fontPath, const std::string& boldFontPath, std::string& error);
    // Draws the list at its own size; the surface is recreated when the size changes.
    const RenderedImage& Render(const DrawList& list, const TextureStore& textures);
    // Draws the list, at its own size, into pixels the caller owns (a window's surface) in a
    // 32-bit SDL format whose bytes are R, G, B, A or B, G, R, A (alpha or padding); only what
    // changed since the last call into the same pixels is drawn (lastDamage). False when it
    // cannot (another format, or SDL refuses).
    bool RenderInto(const DrawList& list, const TextureStore& textures, uint8_t* pixels, int pitch,
                    uint32_t sdlFormat);
    bool WritePng(const std::string& pngPath, std::string& error) const;
    const RenderedImage& image() const { return m_Rendered ? m_Image : m_Empty; }
    int lastDrawCalls() const;
    // See SdlRenderer::lastDamage, Invalidate and ReleaseKept.
    PixelRect lastDamage() const;
    void Invalidate();
    void ReleaseKept();
    // See SdlRenderer::PrepareAhead; false before the first RenderInto or Render, which makes
    // the target it prepares for.
    bool PrepareAhead(const DrawItem& item, const TextureStore& textures);
    void ReleaseAhead();
    // The scaled copies the compositor holds.
    size_t preparedCount() const { return m_Renderer ? m_Renderer->compositor().cachedCount() : 0; }
    // See SdlRenderer::SetBlitAxisAligned; on unless turned off here.
    void SetBlitAxisAligned(bool enabled);

private:
    bool EnsureSurface(int width, int height);
    // A surface and software renderer over the pixels; false (and none) when SDL refuses.
    bool Attach(uint8_t* pixels, int width, int height, int pitch, uint32_t sdlFormat);

    Font m_Regular;
    Font m_Bold;
    Font* m_RegularFont = &m_Regular;
    Font* m_BoldFont = nullptr;  // null: bold text uses the regular font
    bool m_BlitAxisAligned = true;
    SDL_Surface* m_Surface = nullptr;
    SDL_Renderer* m_SdlRenderer = nullptr;
    std::unique_ptr<SdlRenderer> m_Renderer;
    // The surface draws straight into the image's pixels: nothing is copied out after a frame.
    RenderedImage m_Image;
    RenderedImage m_Empty;
    PixelTarget m_Target;
    bool m_Rendered = false;
    bool m_External = false;  // the surface is over the caller's pixels, not m_Image
    uint32_t m_Format = 0;
};

// Renders one draw list with the software renderer and writes it as a PNG.
bool WriteDrawListPng(const DrawList& list, const TextureStore& textures, const std::string& fontPath,
                      const std::string& boldFontPath, const std::string& pngPath, std::string& error);

// The list in pixels of another size (corners and font sizes scaled), as a window shows it.
void ScaleDrawList(DrawList& list, int width, int height);

// The message shown when the configured font cannot be used.
std::string FontErrorMessage(const std::string& detail);

}  // namespace Tolm
