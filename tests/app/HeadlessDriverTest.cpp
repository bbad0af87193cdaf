// The script driver inside one process: what each line does to the engine, frame by frame.
#include "app/HeadlessDriver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/HeadlessGame.h"
#include "content/Scenes.h"
#include "engine/Engine.h"
#include "engine/Ui.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/standins/StandIns.h"
#include "support/EngineFixture.h"
#include "support/GameFixture.h"

namespace Tolm::Testing {
namespace {

// Records what the game would see of touches, the back key and focus.
class InputProbe final : public Component {
public:
    // One touch as Update saw it: frame is the engine's frameCount at that moment, and position is
    // in engine coordinates, counted from the bottom of the screen.
    struct Seen {
        long frame;
        TouchPhase phase;
        Vector2 position;
    };
    std::vector<Seen> touches;
    std::vector<long> backFrames;
    std::vector<bool> focus;

protected:
    void Update() override {
        const long frame = engine().clock().frameCount;
        // Resting fingers are left out, so a touch that is held without moving adds no entries and
        // the tests can count phases exactly.
        for (const Touch& t : engine().input().touches())
            if (t.phase != TouchPhase::Stationary) touches.push_back({frame, t.phase, t.position});
        if (engine().input().backPressed()) backFrames.push_back(frame);
    }
    void OnApplicationFocus(bool hasFocus) override { focus.push_back(hasFocus); }
};

class HeadlessDriverTest : public ::testing::Test {
protected:
    // The probe exists before any script runs, so it sees input and focus from the first frame on.
    // The pointer is borrowed from the engine's object.
    HeadlessDriverTest() { probe = engine->CreateObject("Probe")->AddComponent<InputProbe>(); }

    // Runs a script given as text and returns the driver's exit code. Each call replaces errors,
    // so a check after two runs sees only the messages of the second.
    int Run(const std::string& script) {
        std::istringstream in(script);
        std::stringstream err;
        // The driver reports to std::cerr, so its buffer is swapped for a local one and put back
        // before err goes out of scope; otherwise cerr would keep a dangling buffer.
        auto* old = std::cerr.rdbuf(err.rdbuf());
        const int code = driver->RunScript(in);
        std::cerr.rdbuf(old);
        errors = err.str();
        return code;
    }

    // Declaration order matters: game is built from data.path(), and the reference and pointers
    // below are taken from game. Destruction runs the other way, so the game is gone before its
    // folder object.
    TempDir data;
    HeadlessGame game{BareSetup(data.path())};
    HeadlessPlatform& platform = game.platform();
    Engine* const engine = &game.engine();
    HeadlessDriver* const driver = &game.driver();
    InputProbe* probe = nullptr;
    std::string errors;
};

TEST_F(HeadlessDriverTest, TouchLinesTakeOneFrameEachWithTheOriginFlippedToTheBottom) {
    ASSERT_EQ(Run("down 100 200\nmove 110 300\nup 110 300\n"), 0) << errors;
    ASSERT_EQ(probe->touches.size(), 3u);
    const float h = float(engine->screen().height);
    EXPECT_EQ(probe->touches[0].phase, TouchPhase::Began);
    // Scripts count y from the top and the engine from the bottom: script y 200 arrives as h -
    // 200, while x is unchanged.
    EXPECT_EQ(probe->touches[0].position, (Vector2{100, h - 200}));
    EXPECT_EQ(probe->touches[1].phase, TouchPhase::Moved);
    EXPECT_EQ(probe->touches[1].position, (Vector2{110, h - 300}));
    EXPECT_EQ(probe->touches[2].phase, TouchPhase::Ended);
    // The first line lands in frame 1 and the third in frame 3, so a touch line costs exactly one
    // frame.
    EXPECT_EQ(probe->touches[0].frame, 1);
    EXPECT_EQ(probe->touches[2].frame, 3);
    EXPECT_EQ(platform.frames(), 3);
}

TEST_F(HeadlessDriverTest, WaitsBecomeWholeFramesRoundedUp) {
    // At 60 frames a second 0.7 s is 42 frames. 0.001 s is 0.06 of a frame and still costs a whole
    // one, but a wait of 0 costs none.
    const std::pair<const char*, long> cases[] = {{"wait 0", 0},     {"wait 0.7", 42}, {"wait 1", 60},
                                                  {"wait 0.001", 1}, {"wait 3", 180},  {"frames 7", 7}};
    for (const auto& [line, frames] : cases) {
        // The cases share one game whose frame counter keeps running, so each is measured as a
        // difference.
        const long before = platform.frames();
        ASSERT_EQ(Run(line), 0) << line << ": " << errors;
        EXPECT_EQ(platform.frames() - before, frames) << line;
    }
}

TEST_F(HeadlessDriverTest, VirtualClocksMoveOneSixtiethPerFrame) {
    const LocalDateTime start = platform.LocalNow();
    ASSERT_EQ(Run("wait 90"), 0);
    EXPECT_DOUBLE_EQ(platform.RealSeconds(), 90.0);
    EXPECT_NEAR(Time::time(), 90.0, 1e-3);
    // 90 s is one minute and 30 seconds. The minute grows by one as long as the start second is
    // below 30; from 30 on, the carry would make it two.
    EXPECT_EQ(platform.LocalNow().minute, (start.minute + 1) % 60);
    EXPECT_EQ(platform.LocalNow().second, (start.second + 30) % 60);
}

TEST_F(HeadlessDriverTest, FocusAndBackReachTheGame) {
    ASSERT_EQ(Run("focus 0\nfocus 1\nback\n"), 0) << errors;
    EXPECT_EQ(probe->focus, (std::vector<bool>{false, true}));
    // The back key is seen in frame 1 although two focus lines come before it, so focus lines take
    // no frame of their own.
    EXPECT_EQ(probe->backFrames, (std::vector<long>{1}));
}

TEST_F(HeadlessDriverTest, ABadLineStopsTheRunBeforeItsFirstFrame) {
    EXPECT_EQ(Run("frames 5\nwait 1\nfly away\n"), 2);
    EXPECT_NE(errors.find("script line 3: unknown command 'fly'"), std::string::npos) << errors;
    EXPECT_EQ(platform.frames(), 0);
}

TEST_F(HeadlessDriverTest, TapPressesTheNamedButton) {
    GameObject* canvas = engine->CreateObject("TestCanvas");
    canvas->AddComponent<Canvas>();
    GameObject* buttonObject = engine->CreateObject("PlayButton", canvas);
    buttonObject->AddComponent<RectTransform>();
    buttonObject->AddComponent<Image>();
    int clicks = 0;
    buttonObject->AddComponent<Button>()->onClick = [&] { ++clicks; };
    ASSERT_EQ(Run("frames 2\ntap PlayButton\n"), 0) << errors;
    EXPECT_EQ(clicks, 1);

    // A tap finds its target by name among active objects only. Once the button is inactive the
    // same line fails with status 2 and the click count stays at 1.
    buttonObject->SetActive(false);
    EXPECT_EQ(Run("tap PlayButton\n"), 2);
    EXPECT_NE(errors.find("script line 1: no active object named 'PlayButton'"), std::string::npos) << errors;
    EXPECT_EQ(clicks, 1);
}

TEST_F(HeadlessDriverTest, NewCommandsJoinTheTable) {
    int seen = 0;
    // A command handler receives the words after the command name and returns either an action to
    // run or an error text, which the driver reports with the script line in front.
    driver->AddCommand(
        "ping", [&](const HeadlessDriver::Args& args) -> std::variant<HeadlessDriver::Action, std::string> {
            if (args.size() != 1) return std::string("expected 'ping N'");
            // n is copied because the action may run after args is gone; seen is held by reference
            // since it outlives both runs.
            return [&seen, n = args[0]] {
                seen += std::stoi(n);
                return HeadlessDriver::Outcome::Continue();
            };
        });
    // The text after # is dropped before the handler counts its arguments; otherwise 'ping 3 #
    // twice' would have three and be refused. The sum is 2 + 3 = 5.
    ASSERT_EQ(Run("ping 2\nping 3 # twice\n"), 0) << errors;
    EXPECT_EQ(seen, 5);
    EXPECT_EQ(Run("ping\n"), 2);
    EXPECT_NE(errors.find("script line 1: expected 'ping N'"), std::string::npos);
}

TEST_F(HeadlessDriverTest, RunWithoutScriptEndsShortlyAfterBoot) {
    ASSERT_EQ(driver->RunUntilBooted(), 0);
    EXPECT_TRUE(IsBootDone(*engine));
    // Fewer than 60 frames means that booting takes under one second of virtual time.
    EXPECT_LT(platform.frames(), 60);
}

// Quitting takes focus away from the game and leaves prefs.json on disk. The count stays at 1, so
// the 100 frames after quit are not played.
TEST_F(HeadlessDriverTest, QuitRunsTheQuitPath) {
    ASSERT_EQ(Run("frames 1\nquit\nframes 100\n"), 0) << errors;
    EXPECT_EQ(probe->focus, (std::vector<bool>{false}));
    EXPECT_TRUE(std::filesystem::exists(data.path() + "/prefs.json"));
    EXPECT_EQ(platform.frames(), 1);
}

}  // namespace
}  // namespace Tolm::Testing
