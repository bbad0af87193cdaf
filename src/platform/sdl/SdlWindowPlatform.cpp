#include "platform/sdl/SdlWindowPlatform.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string_view>

#include "engine/Engine.h"
#include "engine/Logger.h"
#include "engine/Preferences.h"
#include "engine/Services.h"
#include "engine/TextureStore.h"
#include "platform/sdl/SdlRenderer.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace Tolm {

namespace {
constexpr float MAX_FRAME_SECONDS = 1.0f / 20.0f;
constexpr int MAX_LOGICAL_SIZE = 16384;
constexpr unsigned GL_RENDERER_NAME = 0x1F01;  // GL_RENDERER

#if defined(_WIN32)
using GlGetString = const unsigned char*(__stdcall*)(unsigned);
#else
using GlGetString = const unsigned char* (*)(unsigned);
#endif

bool ContainsIgnoringCase(std::string_view text, std::string_view word) {
    const auto lower = [](char c) { return char(std::tolower(static_cast<unsigned char>(c))); };
    return std::search(text.begin(), text.end(), word.begin(), word.end(),
                       [&](char a, char b) { return lower(a) == lower(b); }) != text.end();
}

// The GL renderer's context is current once SDL has created it; null for other renderers.
const char* CurrentGlRenderer(const SDL_RendererInfo& info) {
    if (std::string_view(info.name).rfind("opengl", 0) != 0) return nullptr;
    const auto getString = reinterpret_cast<GlGetString>(SDL_GL_GetProcAddress("glGetString"));
    return getString ? reinterpret_cast<const char*>(getString(GL_RENDERER_NAME)) : nullptr;
}
}  // namespace

bool HasGpuDevice(const std::string& devices) {
    std::error_code ignored;
    for (const char* node : {"dri", "nvidia0"})
        if (std::filesystem::exists(std::filesystem::path(devices) / node, ignored)) return true;
    return false;
}

namespace {

// Making an OpenGL context only to find it rasterised on the CPU costs about 300 M instructions,
// more than the rest of the start: where no GPU device exists, the software renderer is taken at
// once (unless SDL is told which renderer to use).
bool SkipAcceleratedRenderer() {
#if defined(__linux__) && !defined(__ANDROID__)
    return !SDL_GetHint(SDL_HINT_RENDER_DRIVER) && !HasGpuDevice("/dev");
#else
    return false;
#endif
}

}  // namespace

bool PrefersCpuCompositing(const SDL_RendererInfo& info, const char* glRenderer) {
    if ((info.flags & SDL_RENDERER_SOFTWARE) != 0 || std::string_view(info.name) == "software") return true;
    if (!glRenderer) return false;
    for (std::string_view rasteriser : {"llvmpipe", "softpipe", "swrast", "software", "swiftshader"})
        if (ContainsIgnoringCase(glRenderer, rasteriser)) return true;
    return false;
}

float DefaultWindowScale(int logicalWidth, int logicalHeight, int displayWidth, int displayHeight) {
    constexpr float SHARE_OF_DISPLAY = 0.9f;
    float scale = 0;
    if (displayHeight > 0 && logicalHeight > 0) scale = float(displayHeight) / float(logicalHeight);
    if (displayWidth > 0 && logicalWidth > 0) {
        const float byWidth = float(displayWidth) / float(logicalWidth);
        scale = scale > 0 ? std::min(scale, byWidth) : byWidth;
    }
    return scale > 0 ? SHARE_OF_DISPLAY * scale : 1.0f;
}

SdlWindowPlatform::SdlWindowPlatform(WindowOptions options, PlatformServices& services)
    : m_Options(std::move(options)),
      m_Services(services),
      m_StartCounter(SDL_GetPerformanceCounter()),
      m_CounterPeriod(1.0 / double(SDL_GetPerformanceFrequency())) {
    m_Options.logicalWidth = std::clamp(m_Options.logicalWidth, 1, MAX_LOGICAL_SIZE);
    m_Options.logicalHeight = std::clamp(m_Options.logicalHeight, 1, MAX_LOGICAL_SIZE);
    if (!std::isfinite(m_Options.windowScale) || m_Options.windowScale < 0) m_Options.windowScale = 0;
}

SdlWindowPlatform::~SdlWindowPlatform() {
    if (m_FrameLog) std::fclose(m_FrameLog);
    m_Compositor.reset();
    if (m_FrameTexture) SDL_DestroyTexture(m_FrameTexture);
    m_Renderer.reset();
    if (m_SdlRenderer) SDL_DestroyRenderer(m_SdlRenderer);
    if (m_Window) SDL_DestroyWindow(m_Window);
    m_Audio.Close();
    if (m_VideoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

double SdlWindowPlatform::RealSeconds() const {
    return double(SDL_GetPerformanceCounter() - m_StartCounter) * m_CounterPeriod;
}

LocalDateTime SdlWindowPlatform::LocalNow() const {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return {};
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

int SdlWindowPlatform::lastDrawCalls() const {
    if (m_Compositor) return m_Compositor->lastDrawCalls();
    return m_Renderer ? m_Renderer->lastDrawCalls() : 0;
}

bool SdlWindowPlatform::Open(std::string& error) {
    std::string detail;
    if (!m_Regular.LoadOrFallBack(m_Options.fontPath, DEFAULT_FONT, detail)) {
        error = FontErrorMessage(detail);
        return false;
    }
    m_HasBold = m_Bold.LoadOrFallBack(m_Options.boldFontPath, DEFAULT_BOLD_FONT, detail);
    if (!m_HasBold) Logger::LogError("bold text uses the regular font: " + detail);

    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // A software renderer presents straight to the window, not through a GL texture of it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The mouse is finger 0 by itself; SDL must not also report it as a touch.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot start SDL video: ") + SDL_GetError();
        return false;
    }
    m_VideoStarted = true;

    float scale = m_Options.windowScale;
    if (scale <= 0) {
        SDL_Rect usable{0, 0, 0, 0};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) {
            SDL_DisplayMode mode;
            if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
                usable.w = mode.w;
                usable.h = mode.h;
            } else {
                usable = {0, 0, 0, 0};
            }
        }
        scale = DefaultWindowScale(m_Options.logicalWidth, m_Options.logicalHeight, usable.w, usable.h);
    }
    const int width = std::max(1, int(std::lround(float(m_Options.logicalWidth) * scale)));
    const int height = std::max(1, int(std::lround(float(m_Options.logicalHeight) * scale)));
    m_Window = SDL_CreateWindow("Tolm", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
    if (!m_Window) {
        error = std::string("cannot open the window: ") + SDL_GetError();
        return false;
    }
    // No vsync: the loop paces itself to the game's frame rate.
    if (SkipAcceleratedRenderer()) {
        Logger::Log("no GPU device; using the software renderer");
    } else {
        m_SdlRenderer = SDL_CreateRenderer(m_Window, -1, SDL_RENDERER_ACCELERATED);
        if (!m_SdlRenderer)
            Logger::Log(std::string("no accelerated renderer (") + SDL_GetError() +
                        "); using the software one");
    }
    if (!m_SdlRenderer) m_SdlRenderer = SDL_CreateRenderer(m_Window, -1, SDL_RENDERER_SOFTWARE);
    if (!m_SdlRenderer) {
        error = std::string("cannot create a renderer: ") + SDL_GetError();
        return false;
    }
    SDL_RenderSetLogicalSize(m_SdlRenderer, m_Options.logicalWidth, m_Options.logicalHeight);
    m_Renderer = std::make_unique<SdlRenderer>(m_SdlRenderer, m_Regular, m_HasBold ? &m_Bold : nullptr);
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(m_SdlRenderer, &info) == 0) {
        const char* glRenderer = CurrentGlRenderer(info);
        // Without a GPU, every frame drawn in full costs most of a core: compositing in memory and
        // copying only the changed rows to the window costs a small part of one.
        if (PrefersCpuCompositing(info, glRenderer)) {
            if ((info.flags & SDL_RENDERER_SOFTWARE) == 0) {
                m_Renderer.reset();
                SDL_DestroyRenderer(m_SdlRenderer);
                m_SdlRenderer = SDL_CreateRenderer(m_Window, -1, SDL_RENDERER_SOFTWARE);
                if (!m_SdlRenderer) {
                    error = std::string("cannot create a renderer: ") + SDL_GetError();
                    return false;
                }
                SDL_RenderSetLogicalSize(m_SdlRenderer, m_Options.logicalWidth, m_Options.logicalHeight);
                m_Renderer =
                    std::make_unique<SdlRenderer>(m_SdlRenderer, m_Regular, m_HasBold ? &m_Bold : nullptr);
            }
            m_Compositor = std::make_unique<OffscreenRenderer>(m_Regular, m_HasBold ? &m_Bold : nullptr);
        }
        Logger::Log("window " + std::to_string(width) + "x" + std::to_string(height) + ", renderer " +
                    info.name + (glRenderer ? std::string(" (") + glRenderer + ")" : std::string()) +
                    (m_Compositor ? ", composited in memory on the software one" : ""));
    }

    if (!m_Options.frameLogPath.empty()) {
        m_FrameLog = std::fopen(m_Options.frameLogPath.c_str(), "w");
        if (!m_FrameLog) Logger::LogError("window: cannot write the frame log " + m_Options.frameLogPath);
    }
    return true;
}

Vector2 SdlWindowPlatform::ToEngine(float x, float y) const {
    return {x, float(m_Options.logicalHeight) - y};
}

int SdlWindowPlatform::FingerFor(SDL_FingerID id, bool create) {
    for (const TouchFinger& f : m_Fingers)
        if (f.sdlId == id) return f.fingerId;
    if (!create) return -1;
    // The smallest number no other finger (nor a held mouse button, which is 0) is using.
    int candidate = m_MouseDown ? 1 : 0;
    for (bool taken = true; taken;) {
        taken = false;
        for (const TouchFinger& f : m_Fingers)
            if (f.fingerId == candidate) {
                taken = true;
                ++candidate;
            }
    }
    m_Fingers.push_back({id, candidate});
    return candidate;
}

void SdlWindowPlatform::HandleFinger(const SDL_TouchFingerEvent& finger, Engine& engine) {
    // With a logical size set, SDL reports fingers normalised to the letterboxed logical area.
    const Vector2 position =
        ToEngine(finger.x * float(m_Options.logicalWidth), finger.y * float(m_Options.logicalHeight));
    if (finger.type == SDL_FINGERDOWN) {
        const int id = FingerFor(finger.fingerId, true);
        engine.input().PushDown(id, position);
    } else if (finger.type == SDL_FINGERMOTION) {
        const int id = FingerFor(finger.fingerId, false);
        if (id >= 0) engine.input().PushMove(id, position);
    } else {
        const int id = FingerFor(finger.fingerId, false);
        if (id < 0) return;
        engine.input().PushUp(id, position);
        std::erase_if(m_Fingers, [&](const TouchFinger& f) { return f.sdlId == finger.fingerId; });
    }
    m_HadInput = true;
}

void SdlWindowPlatform::CancelFingers(Engine& engine) {
    if (m_MouseDown) engine.input().PushCancel(0);
    for (const TouchFinger& f : m_Fingers) engine.input().PushCancel(f.fingerId);
    m_MouseDown = false;
    m_Fingers.clear();
}

void SdlWindowPlatform::UpdateFocus(Engine& engine) {
    const bool focused = m_WindowFocused && !m_Minimised && !m_Hidden && !m_Terminating;
    if (focused == m_DeliveredFocus) return;
    m_DeliveredFocus = focused;
    // A finger held while the app goes away never sends its release: end it here.
    if (!focused) CancelFingers(engine);
    engine.DispatchFocus(focused);
    m_NeedsRender = true;
}

bool SdlWindowPlatform::HandleLifecycle(const SDL_Event& event, Engine& engine) {
    if (event.type == SDL_WINDOWEVENT) {
        switch (event.window.event) {
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                m_WindowFocused = true;
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                m_WindowFocused = false;
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                m_Minimised = true;
                break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
                m_Minimised = false;
                break;
#ifdef __EMSCRIPTEN__
            // The tab went to the background or came back (the page's visibility).
            case SDL_WINDOWEVENT_HIDDEN:
                m_Hidden = true;
                break;
            case SDL_WINDOWEVENT_SHOWN:
                m_Hidden = false;
                break;
#endif
            default:
                return false;
        }
    } else if (event.type == SDL_APP_WILLENTERBACKGROUND || event.type == SDL_APP_DIDENTERFOREGROUND) {
        m_Minimised = event.type == SDL_APP_WILLENTERBACKGROUND;
    } else if (event.type == SDL_APP_TERMINATING) {
        m_Terminating = true;
    } else {
        return false;
    }
    UpdateFocus(engine);
    return true;
}

bool SdlWindowPlatform::HandleEvent(const SDL_Event& event, Engine& engine) {
    // Where a watch already handled them as they were sent, the queued copies are stale.
    if (!m_LifecycleWatched) HandleLifecycle(event, engine);
    switch (event.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            return true;
        case SDL_WINDOWEVENT:
            m_NeedsRender = true;
            m_FullRedraw = true;
            return false;
        case SDL_RENDER_DEVICE_RESET:
            m_Renderer->ReleaseTextures();
            if (m_FrameTexture) SDL_DestroyTexture(m_FrameTexture);
            m_FrameTexture = nullptr;
            m_FullRedraw = true;
            m_NeedsRender = true;
            return false;
        case SDL_RENDER_TARGETS_RESET:
            m_NeedsRender = true;
            m_FullRedraw = true;
            return false;
        case SDL_KEYDOWN:
            if (!event.key.repeat &&
                (event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_AC_BACK)) {
                engine.input().PushBack();
                m_HadInput = true;
            } else if (!event.key.repeat && event.key.keysym.sym == SDLK_F2) {
                engine.input().PushKey(Key::Tuning);
                m_HadInput = true;
            } else if (event.key.keysym.sym == SDLK_BACKSPACE) {
                engine.input().PushKey(Key::Backspace);
                m_HadInput = true;
            } else if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER) {
                engine.input().PushKey(Key::Return);
                m_HadInput = true;
            }
            return false;
        case SDL_TEXTINPUT:
            engine.input().PushText(event.text.text);
            m_HadInput = true;
            return false;
        case SDL_MOUSEBUTTONDOWN:
            // Touches arrive as finger events; SDL's mouse copy of them is dropped.
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT ||
                m_MouseDown)
                return false;
            for (const TouchFinger& f : m_Fingers)
                if (f.fingerId == 0) return false;
            m_MouseDown = true;
            engine.input().PushDown(0, ToEngine(float(event.button.x), float(event.button.y)));
            m_HadInput = true;
            return false;
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID || !m_MouseDown) return false;
            engine.input().PushMove(0, ToEngine(float(event.motion.x), float(event.motion.y)));
            m_HadInput = true;
            return false;
        case SDL_MOUSEBUTTONUP:
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT ||
                !m_MouseDown)
                return false;
            m_MouseDown = false;
            engine.input().PushUp(0, ToEngine(float(event.button.x), float(event.button.y)));
            m_HadInput = true;
            return false;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            HandleFinger(event.tfinger, engine);
            return false;
        default:
            return false;
    }
}

void SdlWindowPlatform::Render(Engine& engine) {
    m_PresentSeconds = 0;
    engine.BuildDrawList(m_DrawList);
    bool present = true;
    const bool tried = m_Compositor != nullptr;
    if (!tried || !DrawComposited(engine.textures(), present)) {
        if (tried) engine.BuildDrawList(m_DrawList);  // it was scaled to the window's pixels
        // The renderer may draw over the composited pixels: the next composite starts afresh.
        if (m_Compositor) m_Compositor->Invalidate();
        m_Renderer->Draw(m_DrawList, engine.textures());
        m_FullRedraw = true;  // the window no longer shows the last composited frame
        present = true;
    }
    if (present) {
        const double started = RealSeconds();
        SDL_RenderPresent(m_SdlRenderer);
        m_PresentSeconds = RealSeconds() - started;
    }
    m_RenderedVersion = engine.visualVersion();
    ++m_RenderedFrames;
    m_Trimmed = false;
}

PixelRect SdlWindowPlatform::FramePlace() const {
    int outWidth = 0, outHeight = 0;
    if (SDL_GetRendererOutputSize(m_SdlRenderer, &outWidth, &outHeight) != 0 || outWidth < 1 || outHeight < 1)
        return {0, 0, m_Options.logicalWidth, m_Options.logicalHeight};
    // As the renderer fits the logical size: the whole width or height, centred.
    const double scale =
        std::min(double(outWidth) / m_Options.logicalWidth, double(outHeight) / m_Options.logicalHeight);
    const int width = std::clamp(int(m_Options.logicalWidth * scale), 1, 8192);
    const int height = std::clamp(int(m_Options.logicalHeight * scale), 1, 8192);
    return {(outWidth - width) / 2, (outHeight - height) / 2, width, height};
}

namespace {

// How composited pixels (bytes R, G, B, A) are written into the frame texture.
enum class FrameCopy { Same, SwapRedBlue, Converted };

FrameCopy CopyFor(Uint32 windowFormat, Uint32& textureFormat) {
    textureFormat = SDL_PIXELFORMAT_RGBA32;
    if constexpr (SDL_BYTEORDER != SDL_LIL_ENDIAN) return FrameCopy::Converted;
    if (windowFormat == SDL_PIXELFORMAT_ABGR8888 || windowFormat == SDL_PIXELFORMAT_XBGR8888) {
        textureFormat = windowFormat;
        return FrameCopy::Same;
    }
    // The texture in the window's own format is copied to it without a conversion.
    if (windowFormat == SDL_PIXELFORMAT_ARGB8888 || windowFormat == SDL_PIXELFORMAT_XRGB8888) {
        textureFormat = windowFormat;
        return FrameCopy::SwapRedBlue;
    }
    return FrameCopy::Converted;
}

}  // namespace

bool SdlWindowPlatform::DrawOnWindowSurface(const TextureStore& textures, const PixelRect& place) {
    SDL_Surface* surface = SDL_GetWindowSurface(m_Window);
    if (!surface || SDL_MUSTLOCK(surface) || surface->format->BytesPerPixel != 4 || place.x < 0 ||
        place.y < 0 || place.x + place.width > surface->w || place.y + place.height > surface->h)
        return false;
    uint8_t* origin = static_cast<uint8_t*>(surface->pixels) + size_t(place.y) * size_t(surface->pitch) +
                      size_t(place.x) * 4;
    if (!m_Compositor->RenderInto(m_DrawList, textures, origin, surface->pitch, surface->format->format))
        return false;
    SDL_Rect shown{place.x + m_Compositor->lastDamage().x, place.y + m_Compositor->lastDamage().y,
                   m_Compositor->lastDamage().width, m_Compositor->lastDamage().height};
    if (m_FullRedraw) {
        // The letterbox bars take the clear colour, as when the renderer draws the items itself.
        const auto byte = [](float v) {
            return v > 0.0f ? Uint8(std::lround(std::min(v, 1.0f) * 255.0f)) : Uint8(0);
        };
        const Color& clear = m_DrawList.clearColor;
        const Uint32 bar = SDL_MapRGB(surface->format, byte(clear.r), byte(clear.g), byte(clear.b));
        const SDL_Rect bars[] = {
            {0, 0, surface->w, place.y},
            {0, place.y + place.height, surface->w, surface->h - place.y - place.height},
            {0, place.y, place.x, place.height},
            {place.x + place.width, place.y, surface->w - place.x - place.width, place.height}};
        for (const SDL_Rect& r : bars)
            if (r.w > 0 && r.h > 0) SDL_FillRect(surface, &r, bar);
        shown = {0, 0, surface->w, surface->h};
    }
    // Only the changed rectangle goes to the display.
    if (shown.w > 0 && shown.h > 0) {
        const double started = RealSeconds();
        SDL_UpdateWindowSurfaceRects(m_Window, &shown, 1);
        m_PresentSeconds = RealSeconds() - started;
    }
    m_FullRedraw = false;
    return true;
}

bool SdlWindowPlatform::DrawComposited(const TextureStore& textures, bool& present) {
    const PixelRect place = FramePlace();
    // In the window's pixels, so the frame is composited at the size it is shown, not scaled after.
    ScaleDrawList(m_DrawList, place.width, place.height);
    if (DrawOnWindowSurface(textures, place)) {
        present = false;
        return true;
    }
    const RenderedImage& image = m_Compositor->Render(m_DrawList, textures);
    if (image.rgba.empty()) return false;
    int width = 0, height = 0;
    if (m_FrameTexture) SDL_QueryTexture(m_FrameTexture, nullptr, nullptr, &width, &height);
    if (!m_FrameTexture || width != image.width || height != image.height) {
        if (m_FrameTexture) SDL_DestroyTexture(m_FrameTexture);
        Uint32 format = SDL_PIXELFORMAT_RGBA32;
        m_FrameCopy = int(CopyFor(SDL_GetWindowPixelFormat(m_Window), format));
        m_FrameTexture =
            SDL_CreateTexture(m_SdlRenderer, format, SDL_TEXTUREACCESS_STREAMING, image.width, image.height);
        if (!m_FrameTexture) {
            Logger::LogError(std::string("window: cannot create the frame texture (") + SDL_GetError() +
                             "); drawing item by item");
            m_Compositor.reset();
            return false;
        }
        // The frame is opaque where it matters: a plain copy, no blending.
        SDL_SetTextureBlendMode(m_FrameTexture, SDL_BLENDMODE_NONE);
        m_FullRedraw = true;
    }
    // The window keeps what was shown: only what changed is copied to it.
    const PixelRect whole{0, 0, image.width, image.height};
    const PixelRect changed = m_FullRedraw ? whole : m_Compositor->lastDamage().Intersected(whole);
    if (changed.empty()) {
        present = false;
        return true;
    }
    const SDL_Rect band{changed.x, changed.y, changed.width, changed.height};
    const uint32_t* from = &image.rgba[size_t(changed.y) * size_t(image.width) + size_t(changed.x)];
    if (FrameCopy(m_FrameCopy) == FrameCopy::Converted) {
        SDL_UpdateTexture(m_FrameTexture, &band, from, image.width * 4);
    } else {
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(m_FrameTexture, &band, &pixels, &pitch) != 0) {
            Logger::LogError(std::string("window: cannot write the frame texture (") + SDL_GetError() +
                             "); drawing item by item");
            m_Compositor.reset();
            return false;
        }
        for (int y = 0; y < changed.height; ++y) {
            const uint32_t* src = from + size_t(y) * size_t(image.width);
            auto* dst =
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + size_t(y) * size_t(pitch));
            if (FrameCopy(m_FrameCopy) == FrameCopy::Same) {
                std::memcpy(dst, src, size_t(changed.width) * 4);
            } else {
                for (int x = 0; x < changed.width; ++x) {
                    const uint32_t p = src[x];
                    dst[x] = (p & 0xFF00FF00u) | (p & 0xFFu) << 16 | (p >> 16 & 0xFFu);
                }
            }
        }
        SDL_UnlockTexture(m_FrameTexture);
    }
    // Copied pixel for pixel: the logical size would scale it, so it is set aside meanwhile.
    SDL_RenderSetLogicalSize(m_SdlRenderer, 0, 0);
    if (m_FullRedraw) {
        // The letterbox bars take the clear colour, as when the renderer draws the items itself.
        const auto byte = [](float v) {
            return v > 0.0f ? Uint8(std::lround(std::min(v, 1.0f) * 255.0f)) : Uint8(0);
        };
        const Color& clear = m_DrawList.clearColor;
        SDL_SetRenderDrawColor(m_SdlRenderer, byte(clear.r), byte(clear.g), byte(clear.b), 255);
        SDL_RenderClear(m_SdlRenderer);
    }
    const SDL_Rect target{place.x + changed.x, place.y + changed.y, changed.width, changed.height};
    SDL_RenderCopy(m_SdlRenderer, m_FrameTexture, &band, &target);
    SDL_RenderSetLogicalSize(m_SdlRenderer, m_Options.logicalWidth, m_Options.logicalHeight);
    m_FullRedraw = false;
    return true;
}

bool SdlWindowPlatform::Step(Engine& engine) {
    bool quit = false;
    SDL_Event event;
    while (!quit && SDL_PollEvent(&event)) quit = HandleEvent(event, engine);
    if (quit || engine.quitRequested()) return false;

    const double now = RealSeconds();
    m_StepStarted = now;
    const float dt = std::min(float(now - m_LastFrame), MAX_FRAME_SECONDS);
    m_LastFrame = now;
    m_Services.Pump();  // SDK completions, on the main thread before the frame that sees them
    const bool changed = engine.Frame(dt);
    ++m_Steps;
    if (engine.quitRequested()) return false;
    // The version also catches changes made outside Frame (queued SDK work, focus handlers).
    const bool draw = changed || m_HadInput || m_NeedsRender || engine.visualVersion() != m_RenderedVersion;
    if (draw) Render(engine);
    // The sound device opens once the game shows, on a thread of its own (finding none can take
    // a tenth of a second); nothing plays before it is open.
    if (!m_AudioTried && m_RenderedFrames >= 2) {
        m_AudioTried = true;
        m_Audio.OpenInBackground();  // logs which driver is in use; the game runs silent without one
    }
    m_UnchangedFrames = draw ? 0 : std::min(m_UnchangedFrames + 1, QUIET_AFTER_FRAMES);
    m_Audio.Idle(now);
    if (m_FrameLog) {
        timespec wall{};
        clock_gettime(CLOCK_REALTIME, &wall);
        std::fprintf(m_FrameLog, "%lld.%06ld %.3f %d %.3f\n", static_cast<long long>(wall.tv_sec),
                     wall.tv_nsec / 1000, (RealSeconds() - now) * 1000.0, draw ? 1 : 0,
                     draw ? m_PresentSeconds * 1000.0 : 0.0);
    }
    m_HadInput = false;
    m_NeedsRender = false;
    return true;
}

double SdlWindowPlatform::QuietSeconds(Engine& engine, double period) const {
    if (!m_Options.sleepWhenIdle || m_UnchangedFrames < QUIET_AFTER_FRAMES) return 0;
    // A held finger may be read every frame (a piece resting under it); posted work is due by frames.
    if (m_MouseDown || !m_Fingers.empty() || m_Services.mainThread.pendingCount() > 0) return 0;
    const double due = std::min(engine.SecondsUntilFrameNeeded(), QUIET_WAKE_SECONDS);
    return due > 2 * period ? due : 0;
}

void SdlWindowPlatform::ReleaseIdleMemory() {
    m_Trimmed = true;
    if (m_Compositor) m_Compositor->ReleaseKept();
#ifdef __GLIBC__
    // Freed picture buffers go back to the system instead of staying in the heap's free lists.
    malloc_trim(0);
#endif
}

void SdlWindowPlatform::PrepareAhead(const DrawList& list) {
    m_Ahead = list;
    m_AheadPlace = {};
    m_AheadNext = 0;
    if (m_Compositor) m_Compositor->ReleaseAhead();
}

bool SdlWindowPlatform::PrepareSomeAhead(const TextureStore& textures) {
    if (!m_Compositor || m_Ahead.items.empty()) return false;
    // Prepared for the size the frames are composited at: again if the window changed it.
    const PixelRect place = FramePlace();
    if (!(place == m_AheadPlace)) {
        m_AheadPlace = place;
        m_AheadScaled = m_Ahead;
        ScaleDrawList(m_AheadScaled, place.width, place.height);
        m_AheadNext = 0;
    }
    if (m_AheadNext >= m_AheadScaled.items.size()) return false;
    const double started = RealSeconds();
    do {
        if (!m_Compositor->PrepareAhead(m_AheadScaled.items[m_AheadNext], textures)) return false;
        ++m_AheadNext;
    } while (m_AheadNext < m_AheadScaled.items.size() && RealSeconds() - started < AHEAD_SLICE_SECONDS);
    return true;
}

int SdlWindowPlatform::Run(Engine& engine) {
    if (!m_Renderer) {
        Logger::LogError("the window was not opened");
        return 1;
    }
    m_LastFrame = RealSeconds();
    double deadline = m_LastFrame;
    bool quit = false;
    SDL_Event event;
    while (Step(engine)) {
        const int rate = engine.screen().targetFrameRate;
        const double period = 1.0 / double(rate > 0 && rate <= 240 ? rate : 60);
        if (const double quiet = QuietSeconds(engine, period); quiet > 0) {
            // Idle time first goes to what a screen about to open will draw, a slice a pass.
            if (PrepareSomeAhead(engine.textures())) continue;
            if (!m_Trimmed) ReleaseIdleMemory();
            // Nothing changes before input or the next timed wait: sleep in the event wait without
            // taking the event, which the next pass handles before its frame.
            const double wake = RealSeconds() + quiet;
            for (double left = quiet; left > 0; left = wake - RealSeconds())
                if (SDL_WaitEventTimeout(nullptr, int(std::ceil(left * 1000.0))) == 1) break;
            // The skipped frames' time, less the coming frame's own step.
            const double now = RealSeconds();
            engine.SkipTime(now - period - m_LastFrame);
            m_LastFrame = std::max(m_LastFrame, now - period);
            deadline = now;
            continue;
        }
        // Sleep in the event wait until the next frame is due: events wake it early, and are
        // handled at once but only reach the game in the next frame.
        deadline += period;
        if (deadline < m_StepStarted) deadline = m_StepStarted + period;  // fell behind: do not catch up
        for (double left = deadline - RealSeconds(); !quit && left > 0; left = deadline - RealSeconds()) {
            if (SDL_WaitEventTimeout(&event, int(std::ceil(left * 1000.0))))
                quit = HandleEvent(event, engine);
        }
        if (quit) break;
    }
    engine.RunQuitPath();
    return 0;
}

#ifdef __EMSCRIPTEN__
namespace {

int WatchLifecycle(void* self, SDL_Event* event) {
    auto* platform = static_cast<SdlWindowPlatform*>(self);
    platform->OnSentEvent(*event);
    return 0;
}

}  // namespace

void SdlWindowPlatform::OnSentEvent(const SDL_Event& event) {
    if (!m_WatchedEngine || !HandleLifecycle(event, *m_WatchedEngine)) return;
    // A closing page gets no more frames: what is not saved now is lost.
    if (m_Terminating) m_WatchedEngine->prefs().Save();
}

void SdlWindowPlatform::RunInBrowser(Engine& engine) {
    if (!m_Renderer) {
        Logger::LogError("the window was not opened");
        return;
    }
    m_WatchedEngine = &engine;
    m_LifecycleWatched = true;
    SDL_AddEventWatch(&WatchLifecycle, this);
    m_LastFrame = RealSeconds();
    emscripten_set_main_loop_arg(
        [](void* self) {
            auto* platform = static_cast<SdlWindowPlatform*>(self);
            platform->BrowserFrame();
        },
        this, 0, 0);
}

void SdlWindowPlatform::BrowserFrame() {
    Engine& engine = *m_WatchedEngine;
    // The browser calls at the display's rate; the game may ask for fewer frames (30 after a
    // popup's entrance). A millisecond of slack keeps a 60 Hz display from dropping to 30.
    const int rate = engine.screen().targetFrameRate;
    const double period = 1.0 / double(rate > 0 && rate <= 240 ? rate : 60);
    if (RealSeconds() - m_StepStarted < period - 0.001) return;
    if (Step(engine)) return;
    emscripten_cancel_main_loop();
    SDL_DelEventWatch(&WatchLifecycle, this);
    engine.RunQuitPath();
    m_WatchedEngine = nullptr;
}
#endif

}  // namespace Tolm
