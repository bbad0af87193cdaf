// Fitting the view, the canvas and per-screen placements to the phone's shape.
#include <gtest/gtest.h>

#include <string>

#include "app/RunTolm.h"
#include "content/Scenes.h"
#include "engine/Engine.h"
#include "engine/Logger.h"
#include "engine/Object.h"
#include "engine/Render.h"
#include "engine/Ui.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/standins/StandIns.h"
#include "support/EngineFixture.h"
#include "support/GameFixture.h"
#include "ui/CanvasResize.h"
#include "ui/MultipleResolutionCamera.h"
#include "ui/SettingByMultipleScreen.h"

namespace Tolm {
namespace {

EngineSettings ScreenSettings(int width, int height, Rect safeArea = {}) {
    EngineSettings settings;
    settings.screenWidth = width;
    settings.screenHeight = height;
    settings.safeArea = safeArea;
    return settings;
}

class ScreenAdaptationTest : public Testing::EngineTest {
protected:
    // An inactive object: components added to it wait for activation, as authored ones do.
    GameObject* Authoring(const char* name) {
        GameObject* object = E().CreateObject(name);
        // Deactivating first lets a test fill the placement lists after AddComponent;
        // SetActive(true) then applies them. On an active object the component would act before
        // its lists were written.
        object->SetActive(false);
        return object;
    }
};

// Aspect is width over height, and the half-height is half the view width divided by it: 11.81 / 2
// / 0.5625 = 10.4978 and 11 / 2 / 0.45 = 12.2222. The pairs on either side of 0.6 and 0.55 show
// that each edge value belongs to the band above it.
TEST(MultipleResolutionCamera, HalfHeightKeepsTheViewWidthByAspectBand) {
    const std::pair<float, float> cases[] = {
        {0.5625f, 10.4978f},                       // 9:16: 11.81 units across
        {0.75f, 10.4978f},                         // 3:4 and every aspect from 0.6 keep the 9:16 half-height
        {0.6f, 10.4978f},    {0.5999f, 9.8433f},   // 11.81 across just below 0.6
        {0.55f, 10.7364f},   {0.5499f, 10.0018f},  // 11 units across below 0.55
        {0.5f, 11.0f},       {0.45f, 12.2222f},
    };
    // The expected values are rounded to four decimals, hence the tolerance.
    for (auto [aspect, halfHeight] : cases)
        EXPECT_NEAR(MultipleResolutionCamera::HalfHeightForAspect(aspect), halfHeight, 5e-4f)
            << "aspect " << aspect;
}

TEST_F(ScreenAdaptationTest, CameraOnTheSameObjectIsSizedForTheScreenWhenCreated) {
    const std::pair<int, float> cases[] = {
        {1280, 10.4978f}, {960, 10.4978f}, {1440, 11.0f}, {1600, 12.2222f}};
    // The size is worked out when the component is created, so each height gets its own boot. 720
    // x 1440 is aspect 0.5 and gives 11 / 2 / 0.5 = 11.
    for (auto [height, halfHeight] : cases) {
        Boot(ScreenSettings(720, height));
        GameObject* object = E().CreateObject("MainCamera");
        auto* camera = object->AddComponent<Camera>();
        // A size that matches none of the cases, so a component that left the camera alone would
        // fail. The camera also has to be there before MultipleResolutionCamera is added, which
        // otherwise logs an error.
        camera->SetOrthographicSize(5);
        object->AddComponent<MultipleResolutionCamera>();
        EXPECT_NEAR(camera->orthographicSize(), halfHeight, 5e-4f) << "720 x " << height;
    }
}

TEST_F(ScreenAdaptationTest, CameraComponentWithoutACameraLogsAndDoesNothingElse) {
    // The capture has to be open before the component is added, because the error is logged during
    // creation.
    Logger::ScopedCapture capture;
    E().CreateObject("NoCamera")->AddComponent<MultipleResolutionCamera>();
    ASSERT_EQ(capture.errors().size(), 1u);
    EXPECT_NE(capture.errors()[0].find("no camera"), std::string::npos);
}

TEST(SettingByMultipleScreen, ScreenTypeByAspectBand) {
    using T = MultipleScreenType;
    // The lower edge of a band belongs to it: 0.47 is still SCREEN_1080x2280 and 0.4699 is not.
    // Each named shape lands in its own band, as 1080 / 2280 = 0.474, 720 / 1560 = 0.462 and 1080
    // / 2400 = 0.45.
    const std::pair<float, T> cases[] = {
        {0.75f, T::SCREEN_9x16},  // never SCREEN_3x4
        {0.5625f, T::SCREEN_9x16},      {0.55f, T::SCREEN_9x16},       {0.5499f, T::SCREEN_1080x2280},
        {0.47f, T::SCREEN_1080x2280},   {0.4699f, T::SCREEN_720x1560}, {0.46f, T::SCREEN_720x1560},
        {0.4599f, T::SCREEN_1080x2400}, {0.45f, T::SCREEN_1080x2400},
    };
    for (auto [aspect, type] : cases)
        EXPECT_EQ(SettingByMultipleScreen::ScreenTypeForAspect(aspect), type) << "aspect " << aspect;
}

TEST_F(ScreenAdaptationTest, NewPlacementListsHoldOneZeroEntryPerTypeInOrder) {
    // Built without a game object, so the five entries must come from construction alone.
    SettingByMultipleScreen setting;
    for (auto* list : {&setting.localPositions(), &setting.anchoredPositions()}) {
        ASSERT_EQ(list->size(), 5u);
        for (int i = 0; i < 5; ++i) {
            // Entry i holds the type with value i, so the enum has to keep its consecutive values
            // from 0. The scale starts at 0 here, unlike the scale of one used when a type has no
            // entry.
            EXPECT_EQ((*list)[size_t(i)].screenType, MultipleScreenType(i));
            EXPECT_EQ((*list)[size_t(i)].position, (Vector3{0, 0, 0}));
            EXPECT_EQ((*list)[size_t(i)].scale, (Vector3{0, 0, 0}));
        }
    }
}

TEST_F(ScreenAdaptationTest, WorldObjectTakesTheLastEntryForItsScreenTypeWhenCreated) {
    Boot(ScreenSettings(720, 1600));  // aspect 0.45: SCREEN_1080x2400
    GameObject* object = Authoring("Banner");
    object->SetLocalPosition({5, 5, 5});
    auto* setting = object->AddComponent<SettingByMultipleScreen>();
    // Two entries share the screen's type and the later one wins, giving y -2 and scale 0.8. The
    // starting z of 5 must go as well, since the whole position is replaced.
    setting->localPositions() = {
        {MultipleScreenType::SCREEN_9x16, {1, 1, 0}, {2, 2, 1}},
        {MultipleScreenType::SCREEN_1080x2400, {0, -1, 0}, {0.9f, 0.9f, 1}},
        {MultipleScreenType::SCREEN_1080x2400, {0, -2, 0}, {0.8f, 0.8f, 1}},
    };
    object->SetActive(true);
    EXPECT_EQ(object->localPosition(), (Vector3{0, -2, 0}));
    EXPECT_EQ(object->localScale(), (Vector3{0.8f, 0.8f, 1}));
}

TEST_F(ScreenAdaptationTest, UiObjectMovesItsAnchoredPositionAndLeavesItsLocalListAlone) {
    Boot(ScreenSettings(720, 1280));  // SCREEN_9x16
    GameObject* canvas = E().CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* object = E().CreateObject("PauseButton", canvas);
    object->SetActive(false);
    auto* rect = object->AddComponent<RectTransform>();
    auto* setting = object->AddComponent<SettingByMultipleScreen>();
    // This choice of list has to be made before activation, when the placement is applied.
    setting->SetIsUIObject(true);
    setting->anchoredPositions() = {{MultipleScreenType::SCREEN_9x16, {-60, -80, 0}, {1.2f, 1.2f, 1}}};
    // Values that would be obvious on the object if the local list were read by mistake.
    setting->localPositions() = {{MultipleScreenType::SCREEN_9x16, {999, 999, 0}, {3, 3, 3}}};
    object->SetActive(true);
    EXPECT_EQ(rect->anchoredPosition(), (Vector2{-60, -80}));
    EXPECT_EQ(object->localScale(), (Vector3{1.2f, 1.2f, 1}));
}

TEST_F(ScreenAdaptationTest, ObjectWithoutAnEntryForItsTypeGoesToTheOriginAtScaleOne) {
    Boot(ScreenSettings(720, 1500));  // aspect 0.48: SCREEN_1080x2280
    GameObject* object = Authoring("Header");
    object->SetLocalPosition({3, 4, 0});
    object->SetLocalScale({2, 2, 2});
    // The list has an entry for SCREEN_9x16 only, while the screen is SCREEN_1080x2280. The object
    // does not keep its own (3, 4, 0) and scale 2 in that case; it is reset.
    object->AddComponent<SettingByMultipleScreen>()->localPositions() = {
        {MultipleScreenType::SCREEN_9x16, {1, 1, 0}, {2, 2, 1}}};
    object->SetActive(true);
    EXPECT_EQ(object->localPosition(), (Vector3{0, 0, 0}));
    EXPECT_EQ(object->localScale(), Vector3::one());
}

TEST_F(ScreenAdaptationTest, FillCurrentSettingsCopiesThePlacementIntoEveryEntryKeepingTypes) {
    GameObject* object = E().CreateObject("Tray");
    auto* setting = object->AddComponent<SettingByMultipleScreen>();
    // Placed after the component was added, because creating it on an active object can already
    // move and scale that object. FillCurrentSettings then reads the placement as it stands at the
    // call.
    object->SetLocalPosition({1, -7, 0});
    object->SetLocalScale({0.9f, 0.9f, 1});
    setting->FillCurrentSettings();
    ASSERT_EQ(setting->localPositions().size(), 5u);
    for (int i = 0; i < 5; ++i) {
        const SettingByScreenType& entry = setting->localPositions()[size_t(i)];
        EXPECT_EQ(entry.screenType, MultipleScreenType(i));
        EXPECT_EQ(entry.position, (Vector3{1, -7, 0}));
        EXPECT_EQ(entry.scale, (Vector3{0.9f, 0.9f, 1}));
    }
    // The object is not marked as a UI object, so the local list is the one filled and the
    // anchored list keeps its zeros.
    EXPECT_EQ(setting->anchoredPositions()[0].scale, (Vector3{0, 0, 0})) << "the list not in use changed";
}

TEST(CanvasResize, TallScreensMatchTheWidthAndSquatOnesTheHeight) {
    // The ratio here is height over width, with the limit at 1.5. 1920 / 1080 = 1.778 is above it
    // and matches the width (0); 1620 / 1080 is exactly 1.5 and still matches the height (1).
    const std::tuple<float, float, float> cases[] = {
        {1080, 1920, 0},  // 1.778
        {1536, 2048, 1},  // 1.333
        {1080, 1620, 1},  // exactly 2:3 is not taller than 2:3
        {720, 1600, 0},  {720, 960, 1},
    };
    for (auto [width, height, match] : cases)
        EXPECT_EQ(CanvasResize::MatchForScreen(width, height), match) << width << " x " << height;
}

TEST(CanvasResize, SafeAreaAnchorsRaiseABottomInsetBy25Pixels) {
    struct Case {
        const char* what;
        Rect safeArea;
        Vector2 min, max;
    };
    // With a bottom inset the whole area moves up by 25 and keeps its height: 60 + 25 = 85 and 60
    // + 1180 + 25 = 1265, both over 1280. Without one nothing is added, as the top-inset case
    // shows. Side insets are never shifted, so 40 and 680 go straight over 720.
    const Case cases[] = {
        {"whole screen", {0, 0, 720, 1280}, {0, 0}, {1, 1}},
        {"top inset only", {0, 0, 720, 1200}, {0, 0}, {1, 1200.0f / 1280}},
        {"bottom inset", {0, 60, 720, 1180}, {0, 85.0f / 1280}, {1, 1265.0f / 1280}},
        {"side and bottom", {40, 30, 640, 1200}, {40.0f / 720, 55.0f / 1280}, {680.0f / 720, 1255.0f / 1280}},
    };
    for (const Case& c : cases) {
        CanvasResize::Anchors anchors;
        ASSERT_TRUE(CanvasResize::SafeAreaAnchors(c.safeArea, {720, 1280}, anchors)) << c.what;
        EXPECT_FLOAT_EQ(anchors.min.x, c.min.x) << c.what;
        EXPECT_FLOAT_EQ(anchors.min.y, c.min.y) << c.what;
        EXPECT_FLOAT_EQ(anchors.max.x, c.max.x) << c.what;
        EXPECT_FLOAT_EQ(anchors.max.y, c.max.y) << c.what;
    }
    CanvasResize::Anchors unused;
    // A screen of zero size has nothing to divide by, so the call reports false.
    EXPECT_FALSE(CanvasResize::SafeAreaAnchors({0, 0, 1, 1}, {0, 0}, unused));
}

TEST_F(ScreenAdaptationTest, CanvasComponentSetsTheMatchAndStretchesSafeAreaOverTheInset) {
    Boot(ScreenSettings(720, 960, {0, 40, 720, 900}));  // 3:4 with a bottom inset
    GameObject* object = E().CreateObject("UICanvas");
    auto* canvas = object->AddComponent<Canvas>();
    canvas->SetMatchWidthOrHeight(0);
    // The child has to exist before CanvasResize is added, because its anchors are set when that
    // component is created.
    RectTransform* safeArea = CanvasResize::AddSafeArea(*object);
    auto* resize = object->AddComponent<CanvasResize>();
    EXPECT_EQ(canvas->matchWidthOrHeight(), 1);
    // Height over width, the inverse of the aspect that the camera bands use.
    EXPECT_FLOAT_EQ(resize->aspectRatio(), 960.0f / 720);
    EXPECT_EQ(safeArea->anchorMin(), (Vector2{0, 65.0f / 960}));
    // 40 + 900 + 25 = 965 is more than the 960 pixels of the screen, and the anchor is not clamped
    // to 1.
    EXPECT_EQ(safeArea->anchorMax(), (Vector2{1, 965.0f / 960}));
}

TEST_F(ScreenAdaptationTest, CanvasWithoutASafeAreaChildStillGetsItsMatch) {
    Boot(ScreenSettings(720, 1600));
    GameObject* object = E().CreateObject("UICanvas");
    auto* canvas = object->AddComponent<Canvas>();
    // Starts at the opposite of the expected value, so the 0 must have been written by the
    // component.
    canvas->SetMatchWidthOrHeight(1);
    object->AddComponent<CanvasResize>();
    EXPECT_EQ(canvas->matchWidthOrHeight(), 0);
}

// The shipped scenes, booted headless on a screen of the given shape.
class BootedGame {
public:
    BootedGame(int height, Rect safeArea = {}) : m_Game(Setup(m_Data.path(), height, safeArea)) {
        HeadlessPlatform& platform = m_Game.platform();
        // Steps until the boot is done, for at most 3600 steps. Running out raises no error here,
        // so a test has to check IsBootDone itself.
        for (int i = 0; i < 60 * 60 && !IsBootDone(engine()); ++i) platform.Step(engine());
        platform.Run(engine(), 10);
    }
    Engine& engine() { return m_Game.engine(); }

private:
    static GameSetup Setup(const std::string& dataDir, int height, Rect safeArea) {
        GameSetup setup = Testing::BareSetup(dataDir);
        // Height and safe area are overridden here; the width stays as BareSetup gives it, which
        // the tests take to be 720.
        setup.engine.screenHeight = height;
        setup.engine.safeArea = safeArea;
        return setup;
    }

    // Must stay declared before m_Game: members are initialised in this order and the game's setup
    // needs the directory's path. Destruction runs in reverse, so the game ends before its
    // directory goes.
    Testing::TempDir m_Data;
    HeadlessGame m_Game;
};

TEST(ScreenAdaptationInGame, CameraKeepsItsSizeForTheScreenAfterTheGameHasStarted) {
    const std::pair<int, float> cases[] = {
        {1280, 10.4978f}, {1560, 11.9167f}, {1600, 12.2222f}, {960, 10.4978f}};
    for (auto [height, halfHeight] : cases) {
        // Scoped to one pass of the loop, so a game is torn down before the next height boots and
        // Camera::main() is read from the current one. Height 1560 is aspect 0.4615, hence 11 / 2
        // / 0.4615 = 11.9167.
        BootedGame game(height);
        ASSERT_TRUE(IsBootDone(game.engine())) << height;
        const Camera* camera = Camera::main();
        ASSERT_NE(camera, nullptr);
        EXPECT_NEAR(camera->orthographicSize(), halfHeight, 5e-4f) << "720 x " << height;
    }
}

TEST(ScreenAdaptationInGame, EverySafeAreaCoversTheInsetScreenRaisedAboveTheBottomBar) {
    // The area ends at 48 + 1352 = 1400, and the 160 pixels above it up to 1560 are the notch.
    const Rect safe{0, 48, 720, 1352};  // 9:19.5 with a notch of 160 and a gesture bar of 48
    BootedGame game(1560, safe);
    int found = 0;
    for (const Component* component : game.engine().components()) {
        const auto* rect = dynamic_cast<const RectTransform*>(component);
        // Destroyed components can still be in the engine's list, so they are passed over before
        // the name is compared.
        if (!rect || rect->destroyed() || rect->gameObject().name() != CanvasResize::SAFE_AREA_NAME) continue;
        ++found;
        Vector3 corners[4];
        rect->GetWorldCorners(corners);  // screen pixels, origin bottom left
        EXPECT_NEAR(corners[0].x, 0, 0.01f);
        EXPECT_NEAR(corners[0].y, 48 + 25, 0.01f);
        EXPECT_NEAR(corners[2].x, 720, 0.01f);
        // The top edge is raised along with the bottom one, to 1425, so the area keeps its 1352
        // pixels of height.
        EXPECT_NEAR(corners[2].y, 48 + 25 + 1352, 0.01f);
    }
    // Without this count the loop would pass without having checked anything.
    EXPECT_GE(found, 1) << "the game's canvas has no SafeArea child";
}

TEST(CanvasResize, SafeAreaGivenOnTheCommandLineReachesTheGameCanvas) {
    Testing::TempDir data;
    // Runs the program with real arguments and reads the result from its error output. The inset
    // of 60 becomes 85 / 1280 = 0.066406 at the bottom and 1265 / 1280 = 0.988281 at the top,
    // printed with six digits.
    const auto run =
        Testing::RunTolm({"--headless", "--data-dir", data.path(), "--assets", Testing::SourcePath("assets"),
                          "--aspect", "9:16", "--safe-area", "0,60,720,1180"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("CanvasResize: safe area 0,60,720,1180 on 720x1280 -> anchors (0, 0.066406) - (1, "
                           "0.988281)"),
              std::string::npos)
        << run.err;
}

}  // namespace
}  // namespace Tolm
