/*
 * Drives a real SDL window platform and engine on dummy drivers and checks what a game component
 * sees. A fixture opens the platform, builds the engine on it and attaches a recorder; each test
 * then pushes SDL events, from its body or from inside a frame, and calls Run, which returns once
 * the engine is asked to quit. The recorder gathers touches, focus changes and back presses during
 * the loop, and the assertions read them afterwards. Two further tests need no window and check
 * the choice of window scale and of CPU compositing from tables.
 */
#include "platform/sdl/SdlWindowPlatform.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/Services.h"
#include "engine/Task.h"
#include "support/EngineFixture.h"

namespace Tolm {
namespace {

struct Seen {
    int finger;
    TouchPhase phase;
    Vector2 position;
    // Positions compare as exact floats, so the expected values in the tests are ones the
    // coordinate mapping reproduces without rounding.
    bool operator==(const Seen&) const = default;
};
// GoogleTest finds this operator and uses it to print a Seen when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Seen& s) {
    return os << "{" << s.finger << " phase " << int(s.phase) << " at " << s.position.x << "," << s.position.y
              << "}";
}

// Records what the game sees of the window's events, and quits after a number of frames.
class Recorder final : public Component {
public:
    // Counted down once per Update, and the run ends when it reaches zero. Starting at -1 moves it
    // away from zero, so something else must end the loop.
    int quitAfterFrames = 12;
    std::vector<Seen> touches;  // every phase but Stationary
    std::vector<bool> focus;
    int backPresses = 0;
    // Runs at the start of Update, before that frame's touches are recorded, so a hook sees the
    // list as the previous frame left it. Frames count from 1.
    std::function<void(int frame)> onFrame;

protected:
    void Update() override {
        if (onFrame) onFrame(++m_Frame);
        for (const Touch& t : engine().input().touches())
            if (t.phase != TouchPhase::Stationary) touches.push_back({t.fingerId, t.phase, t.position});
        if (engine().input().backPressed()) ++backPresses;
        if (--quitAfterFrames == 0) engine().RequestQuit();
    }
    void OnApplicationFocus(bool hasFocus) override { focus.push_back(hasFocus); }

private:
    int m_Frame = 0;
};

// A real window and loop on SDL's dummy video driver (software renderer, no display needed);
// events are pushed into SDL's queue as the system would deliver them.
class WindowLoop : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL reads these when its subsystems start, so they must be set before the platform
        // opens. The final 1 overrides a value already in the environment.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        WindowOptions options;
        // One window pixel per logical pixel, so a mouse x of 100 is expected back as 100 and only
        // y is flipped.
        options.windowScale = 1;
        // The recorder counts frames that change nothing; the quiet loop is tested on its own.
        options.sleepWhenIdle = sleepWhenIdle;
        m_Platform = std::make_unique<SdlWindowPlatform>(options, m_Services);
        std::string error;
        ASSERT_TRUE(m_Platform->Open(error)) << error;
        EngineSettings settings;
        settings.dataDir = m_DataDir.path();
        m_Engine = std::make_unique<Engine>(*m_Platform, settings);
        recorder = m_Engine->CreateObject("recorder")->AddComponent<Recorder>();
    }
    void TearDown() override {
        // The engine was built on a reference to the platform, so it goes first. The recorder
        // pointer must not be used after this.
        m_Engine.reset();
        m_Platform.reset();
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("SDL_AUDIODRIVER");
    }
    int Run() { return m_Platform->Run(*m_Engine); }
    // Fingers overlap in time, so picking out one of them gives a sequence that doesn't depend on
    // how the two interleave.
    std::vector<Seen> Of(int finger) const {
        std::vector<Seen> out;
        for (const Seen& s : recorder->touches)
            if (s.finger == finger) out.push_back(s);
        return out;
    }

    // SDL copies the event into its queue, so the address of a parameter is enough.
    static void Push(SDL_Event event) { SDL_PushEvent(&event); }
    static void Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            // The left button is marked as held in every motion, even when hovering. The drag test
            // therefore passes only if presses are tracked from button events, not from this mask.
            e.motion = {type, 0, 0, which, SDL_BUTTON_LMASK, x, y, 0, 0};
        } else {
            e.button.type = type;
            e.button.which = which;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = x;
            e.button.y = y;
        }
        Push(e);
    }
    // SDL finger positions are fractions of the window: on 720 by 1280, (0.5, 0.25) is 360 across
    // and 320 down, which the game sees as y = 1280 - 320 = 960.
    static void Finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.tfinger.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        Push(e);
    }
    static void Window(Uint8 event) {
        SDL_Event e{};
        e.window.type = SDL_WINDOWEVENT;
        e.window.event = event;
        Push(e);
    }
    static void Key(SDL_Keycode key, Uint8 repeat = 0) {
        SDL_Event e{};
        e.key.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.repeat = repeat;
        e.key.keysym.sym = key;
        Push(e);
    }

    Recorder* recorder = nullptr;
    // SetUp reads this, so a fixture has to change it in its constructor; a test body would be too
    // late.
    bool sleepWhenIdle = false;

private:
    // Declared ahead of the platform and engine, so that the directory and services outlive both
    // even without TearDown's resets.
    Testing::TempDir m_DataDir;
    PlatformServices m_Services;

protected:
    std::unique_ptr<SdlWindowPlatform> m_Platform;
    std::unique_ptr<Engine> m_Engine;
};

using P = TouchPhase;

TEST_F(WindowLoop, MouseIsFingerZeroAndTouchesGetSmallIdsWithYFlipped) {
    // This id doesn't fit in 32 bits, yet the game gets finger 0 for it and 1 for the next touch.
    Finger(SDL_FINGERDOWN, 9'000'000'001, 0.5f, 0.25f);
    Finger(SDL_FINGERDOWN, 77, 0.25f, 0.5f);
    Mouse(SDL_MOUSEBUTTONDOWN, 360, 320, SDL_TOUCH_MOUSEID);  // SDL's copy of the first touch
    Finger(SDL_FINGERMOTION, 9'000'000'001, 0.5f, 0.5f);
    Finger(SDL_FINGERUP, 9'000'000'001, 0.5f, 0.5f);
    Finger(SDL_FINGERUP, 77, 0.25f, 0.5f);
    Mouse(SDL_MOUSEBUTTONUP, 360, 640, SDL_TOUCH_MOUSEID);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Of(0), (std::vector<Seen>{
                         {0, P::Began, {360, 960}}, {0, P::Moved, {360, 640}}, {0, P::Ended, {360, 640}}}));
    EXPECT_EQ(Of(1), (std::vector<Seen>{{1, P::Began, {180, 640}}, {1, P::Ended, {180, 640}}}));
    // Three phases of one finger and two of the other; a touch made from the mouse copies would
    // raise the total.
    EXPECT_EQ(recorder->touches.size(), 5u);
}

TEST_F(WindowLoop, LeftButtonDragIsOneFinger) {
    Mouse(SDL_MOUSEMOTION, 10, 10);  // hovering is no touch
    Mouse(SDL_MOUSEBUTTONDOWN, 100, 200);
    Mouse(SDL_MOUSEMOTION, 150, 300);
    Mouse(SDL_MOUSEBUTTONUP, 150, 300);
    Mouse(SDL_MOUSEMOTION, 400, 400);
    Key(SDLK_ESCAPE);
    Key(SDLK_ESCAPE, 1);  // auto-repeat is not a second press
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(recorder->touches,
              (std::vector<Seen>{
                  {0, P::Began, {100, 1080}}, {0, P::Moved, {150, 980}}, {0, P::Ended, {150, 980}}}));
    EXPECT_EQ(recorder->backPresses, 1);
}

// The first loss reports false, and the repeat and the minimise change nothing. The gain is held
// back until the restore, which reports true.
TEST_F(WindowLoop, FocusReachesTheGameOnlyWhenItChanges) {
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    Window(SDL_WINDOWEVENT_MINIMIZED);
    Window(SDL_WINDOWEVENT_FOCUS_GAINED);  // still minimised
    Window(SDL_WINDOWEVENT_RESTORED);
    EXPECT_EQ(Run(), 0);
    // The last loss is the quit path's, before it saves.
    EXPECT_EQ(recorder->focus, (std::vector<bool>{false, true, false}));
}

TEST_F(WindowLoop, HeldFingersAreCancelledWhenFocusGoes) {
    Mouse(SDL_MOUSEBUTTONDOWN, 100, 200);
    Finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f);
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    Mouse(SDL_MOUSEBUTTONUP, 100, 200);  // no release for a press already cancelled
    EXPECT_EQ(Run(), 0);
    // Two presses and two cancels; a late release would be a fifth entry. The assertion stops the
    // test before the indexing below could run past the end.
    ASSERT_EQ(recorder->touches.size(), 4u);
    EXPECT_EQ(recorder->touches[2].phase, P::Canceled);
    EXPECT_EQ(recorder->touches[3].phase, P::Canceled);
}

TEST_F(WindowLoop, CloseRunsTheQuitPath) {
    // Leaves the SDL quit event as the one thing that ends the loop.
    recorder->quitAfterFrames = -1;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(recorder->focus, (std::vector<bool>{false}));
}

TEST_F(WindowLoop, IdleFramesAreNotRedrawn) {
    recorder->quitAfterFrames = 40;
    // Should the hook not run, both stay at -1 and the lower bounds below fail.
    long idle = -1, afterPress = -1;
    recorder->onFrame = [&](int frame) {
        if (frame == 20) {
            idle = m_Platform->renderedFrames();
            Mouse(SDL_MOUSEBUTTONDOWN, 100, 200);
        }
        if (frame == 39) afterPress = m_Platform->renderedFrames();
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_GE(idle, 1);
    EXPECT_LE(idle, 2);  // the first picture, and perhaps the one after the first Start
    EXPECT_GE(afterPress - idle, 1);
    EXPECT_LE(afterPress - idle, 2);  // a finger held still is no change
}

TEST_F(WindowLoop, SoftwareRendererFramesAreCompositedAndEachChangeIsShown) {
    EXPECT_TRUE(m_Platform->compositesOnCpu());
    recorder->quitAfterFrames = 8;
    recorder->onFrame = [&](int frame) {
        if (frame == 2) Mouse(SDL_MOUSEBUTTONDOWN, 100, 200);
        if (frame == 4) Mouse(SDL_MOUSEBUTTONUP, 100, 200);
    };
    EXPECT_EQ(Run(), 0);
    // At least the first picture, one for the press and one for the release.
    EXPECT_GE(m_Platform->renderedFrames(), 3);
}

class QuietWindowLoop : public WindowLoop {
protected:
    QuietWindowLoop() { sleepWhenIdle = true; }
};

class Waiter final : public Component {};

// With nothing animating the loop sleeps instead of running empty frames, yet a timed wait
// resumes on time (game time moved on meanwhile) and a click is seen at once.
TEST_F(QuietWindowLoop, IdleLoopSleepsUntilATimedWaitOrInput) {
    recorder->quitAfterFrames = -1;
    Waiter* waiter = m_Engine->CreateObject("waiter")->AddComponent<Waiter>();
    double resumedReal = -1, resumedGame = -1, clickedReal = -1;
    long stepsBeforeClick = -1;
    // The closure has a name because a coroutine reaches its captures through the lambda object,
    // which must still exist when the wait resumes.
    auto body = [&]() -> Task {
        co_await WaitSeconds(0.6f);
        resumedReal = m_Platform->RealSeconds();
        resumedGame = m_Engine->clock().time;
        stepsBeforeClick = m_Platform->steps();
        Mouse(SDL_MOUSEBUTTONDOWN, 100, 200);
    };
    const double started = m_Platform->RealSeconds();
    waiter->StartTask(body());
    recorder->onFrame = [&](int) {
        // The hook runs before the recorder reads touches, so the click shows here one frame after
        // it was recorded. The negative check keeps the first time.
        if (clickedReal < 0 && !recorder->touches.empty()) {
            clickedReal = m_Platform->RealSeconds();
            m_Engine->RequestQuit();
        }
    };
    EXPECT_EQ(Run(), 0);
    ASSERT_GE(resumedReal, 0);
    EXPECT_NEAR(resumedReal - started, 0.6, 0.15);
    EXPECT_NEAR(resumedGame, resumedReal - started, 0.1);
    // 0.6 s at 60 frames a second would be 36 passes; asleep, a handful.
    EXPECT_LT(stepsBeforeClick, 15);
    ASSERT_GE(clickedReal, 0);
    EXPECT_LT(clickedReal - resumedReal, 0.1);
}

// The expected scale is nine tenths of the smaller ratio of display to logical size. For 1280 high
// on 1920 by 1080, the ratios are 2.67 and 0.84375, giving 0.759375. A zero dimension is left out,
// and with both zero the scale is plain 1.
TEST(DefaultWindowScale, TheWindowFitsTheDisplayInBothDimensions) {
    const struct {
        int logicalHeight, displayWidth, displayHeight;
        float scale;
    } cases[] = {
        {960, 1080, 1920, 1.35f},       // 3:4 on a portrait display: the width decides
        {1280, 1920, 1080, 0.759375f},  // 9:16 on a landscape display: the height decides
        {1280, 1080, 1920, 1.35f},      // both fit exactly
        {2160, 1440, 2560, 1.0666667f}, {1280, 0, 0, 1.0f},  // display unknown: one pixel per logical pixel
        {1280, 0, 1080, 0.759375f},                          // only the height known
    };
    for (const auto& c : cases) {
        const float scale = DefaultWindowScale(720, c.logicalHeight, c.displayWidth, c.displayHeight);
        EXPECT_NEAR(scale, c.scale, 1e-5f)
            << c.logicalHeight << " on " << c.displayWidth << "x" << c.displayHeight;
        // Zero means unknown here, and checking against it would fail for any positive scale.
        if (c.displayWidth > 0) {
            EXPECT_LE(720 * scale, float(c.displayWidth));
        }
        if (c.displayHeight > 0) {
            EXPECT_LE(float(c.logicalHeight) * scale, float(c.displayHeight));
        }
    }
}

// The software flag decides without a GL name. An accelerated renderer counts as software only
// when its GL name is that of a software rasteriser, and a null name gives false.
TEST(CpuCompositing, ChosenForSoftwareRasterisersOnly) {
    struct Case {
        const char* name;
        Uint32 flags;
        const char* glRenderer;
        bool expected;
    };
    const Case cases[] = {
        {"software", SDL_RENDERER_SOFTWARE, nullptr, true},
        {"opengl", SDL_RENDERER_ACCELERATED, "llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"opengles2", SDL_RENDERER_ACCELERATED, "softpipe", true},
        {"opengl", SDL_RENDERER_ACCELERATED, "Mesa Software Rasterizer", true},
        {"opengl", SDL_RENDERER_ACCELERATED, "Mesa Intel(R) UHD Graphics 620", false},
        {"opengl", SDL_RENDERER_ACCELERATED, nullptr, false},
        {"direct3d11", SDL_RENDERER_ACCELERATED, nullptr, false},
    };
    for (const Case& c : cases) {
        SDL_RendererInfo info{};
        info.name = c.name;
        info.flags = c.flags;
        // A null name is replaced in the message, since streaming a null char pointer is
        // undefined.
        EXPECT_EQ(PrefersCpuCompositing(info, c.glRenderer), c.expected)
            << c.name << " " << (c.glRenderer ? c.glRenderer : "");
    }
}

}  // namespace
}  // namespace Tolm
