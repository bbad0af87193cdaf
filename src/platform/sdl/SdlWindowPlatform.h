// The desktop window: runs the engine's frames, renders them, and turns mouse and touch into fingers.
#pragma once
#include <cstdint>
#include <memory>
#include <cstdio>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "engine/DrawList.h"
#include "engine/Platform.h"
#include "engine/ScreenSize.h"
#include "platform/files/PosixFiles.h"
#include "platform/sdl/Font.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/SoftwareCompositor.h"

namespace Tolm {

class Engine;
class OffscreenRenderer;
class TextureStore;
class SdlRenderer;

struct WindowOptions {
    int logicalWidth = SCREEN_WIDTH;
    int logicalHeight = REFERENCE_SCREEN_HEIGHT;  // from the aspect ratio, computed by the app
    float windowScale = 0;                        // 0: fit ~90% of the display
    std::string fontPath = DEFAULT_FONT;
    std::string boldFontPath = DEFAULT_BOLD_FONT;
    // Per frame: "wall-clock seconds, milliseconds of work (logic and drawing), 1 when drawn,
    // milliseconds of that showing it on the display"; tools/window-frames reads it. Empty: no log.
    std::string frameLogPath;
    Files* files = nullptr;  // the file layer the stores write through; null: the system's
    // While nothing animates, the loop sleeps until input, a timed wait or at most
    // QUIET_WAKE_SECONDS instead of running empty frames. Off: a frame at the game's rate always.
    bool sleepWhenIdle = true;
};

// Whether frames are better composited in memory and shown as one texture than drawn item by item:
// so with a software renderer, or OpenGL rasterised on the CPU (glRenderer may be null).
bool PrefersCpuCompositing(const SDL_RendererInfo& info, const char* glRenderer);

// Whether a folder of device nodes (/dev on Linux) has a GPU: a DRM device (every Mesa driver's)
// or NVIDIA's own. Without one, OpenGL could only be rasterised on the CPU.
bool HasGpuDevice(const std::string& devices);

// Window pixels per logical pixel when none is asked for: about 90 % of the display, so that
// both the width and the height fit (a display size of 0 is unknown and not a limit).
float DefaultWindowScale(int logicalWidth, int logicalHeight, int displayWidth, int displayHeight);

class SdlWindowPlatform final : public Platform {
public:
    SdlWindowPlatform(WindowOptions options, PlatformServices& services);
    ~SdlWindowPlatform() override;
    SdlWindowPlatform(const SdlWindowPlatform&) = delete;
    SdlWindowPlatform& operator=(const SdlWindowPlatform&) = delete;

    // Window, renderer and fonts. The sound device opens once the first frames are shown (the
    // game runs silent when there is none).
    bool Open(std::string& error);
    // Frames until the window closes or the game asks to quit; returns the exit code.
    int Run(Engine& engine);
#ifdef __EMSCRIPTEN__
    // The browser runs the frames from its animation loop: this returns at once and the page
    // keeps playing. Focus and visibility changes reach the game inside the browser's own event,
    // so the save on a hidden tab is done before the page can be closed.
    void RunInBrowser(Engine& engine);
    // Called by SDL as an event is sent (inside the browser's callback).
    void OnSentEvent(const SDL_Event& event);
#endif

    double RealSeconds() const override;
    LocalDateTime LocalNow() const override;
    AudioDevice& audio() override {
        return m_Audio;
    }
    PlatformServices& services() override {
        return m_Services;
    }
    Files& files() override {
        return m_Options.files ? *m_Options.files : SystemFiles();
    }
    // Kept and prepared at the window's size in idle time, a slice a pass (PrepareSomeAhead).
    void PrepareAhead(const DrawList& list) override;

    int lastDrawCalls() const;
    bool compositesOnCpu() const {
        return m_Compositor != nullptr;
    }
    // Frames actually drawn: an idle game skips them.
    long renderedFrames() const {
        return m_RenderedFrames;
    }
    // Passes of the loop (engine frames), drawn or not.
    long steps() const {
        return m_Steps;
    }

    // Frames in a row that changed nothing before the loop may sleep: an Update that only sets
    // state for the next frame still gets it.
    static constexpr int QUIET_AFTER_FRAMES = 3;
    // The longest quiet sleep: work posted from other threads and Updates that poll waits no longer.
    static constexpr double QUIET_WAKE_SECONDS = 0.5;
    // Idle time spent preparing ahead before input is looked at again.
    static constexpr double AHEAD_SLICE_SECONDS = 0.004;

private:
    struct TouchFinger {
        SDL_FingerID sdlId;
        int fingerId;
    };
    // One pass of the loop: events, the frame, the drawing. False once the game should end.
    bool Step(Engine& engine);
    // How long the loop may sleep before the next frame, 0 when it is due at the normal rate.
    double QuietSeconds(Engine& engine, double period) const;
    // Before a quiet sleep: what only an animation needs is freed.
    void ReleaseIdleMemory();
    // Prepares the next items of the list PrepareAhead named, for about AHEAD_SLICE_SECONDS (at
    // least one item); false when nothing is left, so the loop may sleep.
    bool PrepareSomeAhead(const TextureStore& textures);
    // Returns true when the event asks to quit.
    bool HandleEvent(const SDL_Event& event, Engine& engine);
    // Focus, visibility and minimising; true when the event was one of them.
    bool HandleLifecycle(const SDL_Event& event, Engine& engine);
    void HandleFinger(const SDL_TouchFingerEvent& finger, Engine& engine);
    void UpdateFocus(Engine& engine);
    void CancelFingers(Engine& engine);
#ifdef __EMSCRIPTEN__
    void BrowserFrame();
#endif
    int FingerFor(SDL_FingerID id, bool create);
    Vector2 ToEngine(float x, float y) const;
    void Render(Engine& engine);
    // False when the frame could not be composited; the caller then draws it through the renderer.
    // `present` is false when the window already shows the frame.
    bool DrawComposited(const TextureStore& textures, bool& present);
    // Composites straight into the window's own pixels and shows the changed part; false when
    // the window's surface is not one the compositor can write (then a texture is used).
    bool DrawOnWindowSurface(const TextureStore& textures, const PixelRect& place);
    // Where the logical screen sits in the window's pixels.
    PixelRect FramePlace() const;

    WindowOptions m_Options;
    PlatformServices& m_Services;
    Uint64 m_StartCounter;
    double m_CounterPeriod;
    SDL_Window* m_Window = nullptr;
    SDL_Renderer* m_SdlRenderer = nullptr;
    Font m_Regular;
    Font m_Bold;
    bool m_HasBold = false;
    std::unique_ptr<SdlRenderer> m_Renderer;
    std::unique_ptr<OffscreenRenderer> m_Compositor;  // null: items are drawn by m_Renderer
    SDL_Texture* m_FrameTexture = nullptr;            // the composited frame, streamed each draw
    int m_FrameCopy = 0;                              // how pixels go into it
    bool m_FullRedraw = true;                         // the window's pixels are not m_Shown's
    SdlAudioDevice m_Audio;
    DrawList m_DrawList;
    // What PrepareAhead named, and the same in the window's pixels for the place it was scaled to.
    DrawList m_Ahead;
    DrawList m_AheadScaled;
    PixelRect m_AheadPlace;
    size_t m_AheadNext = 0;
    bool m_VideoStarted = false;

    bool m_MouseDown = false;
    std::vector<TouchFinger> m_Fingers;
    bool m_WindowFocused = true;
    bool m_Minimised = false;
    bool m_Hidden = false;            // a browser tab in the background, or a hidden window
    bool m_Terminating = false;       // the page or the app is going away
    bool m_LifecycleWatched = false;  // lifecycle events are handled as they are sent, not polled
    Engine* m_WatchedEngine = nullptr;
    double m_StepStarted = 0;
    double m_LastFrame = 0;
    bool m_DeliveredFocus = true;
    bool m_NeedsRender = true;
    bool m_HadInput = false;
    uint64_t m_RenderedVersion = 0;
    long m_RenderedFrames = 0;
    long m_Steps = 0;
    int m_UnchangedFrames = 0;
    bool m_Trimmed = false;
    bool m_AudioTried = false;
    double m_PresentSeconds =
        0;  // of the last drawn frame  // ReleaseIdleMemory ran since the last drawn frame
    std::FILE* m_FrameLog = nullptr;
};

}  // namespace Tolm
