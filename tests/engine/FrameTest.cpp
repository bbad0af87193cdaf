/*
 * Records the lifecycle callbacks of probe components in one global journal and compares it with
 * the exact order expected of a frame. Within a frame, Start comes first, then Update, then
 * resumed tasks, then LateUpdate, with scene loads at the end. Tests usually set up objects, clear
 * the journal, call Step and compare, so entries made during setup do not count. The rest covers
 * handles to destroyed objects, scene loading and the arithmetic of nested transforms.
 */
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Scene.h"
#include "support/EngineFixture.h"

namespace Tolm {
namespace {

using Testing::EngineTest;

std::vector<std::string> g_Calls;  // the probes' shared journal; cleared by each test

class Probe final : public Component {
public:
    // Outside a scene load, Awake and OnEnable run inside AddComponent, before a caller can set
    // the label. Those two entries then carry this default.
    std::string label = "p";
    std::function<void()> onUpdate;

protected:
    void Awake() override { g_Calls.push_back(label + ".Awake"); }
    void OnEnable() override { g_Calls.push_back(label + ".OnEnable"); }
    void Start() override { g_Calls.push_back(label + ".Start"); }
    void Update() override {
        g_Calls.push_back(label + ".Update");
        // Called after the entry is written, so whatever the hook causes shows up behind this
        // probe's own Update.
        if (onUpdate) onUpdate();
    }
    void LateUpdate() override { g_Calls.push_back(label + ".LateUpdate"); }
    void OnDisable() override { g_Calls.push_back(label + ".OnDisable"); }
    void OnApplicationFocus(bool focus) override {
        g_Calls.push_back(label + (focus ? ".Focus1" : ".Focus0"));
    }
    void OnDestroy() override { g_Calls.push_back(label + ".OnDestroy"); }
};

class FrameTest : public EngineTest {
protected:
    // The journal is global and outlives the fixture, so leftovers of an earlier test would spoil
    // the comparison.
    FrameTest() { g_Calls.clear(); }
    Probe* Make(const std::string& label, GameObject* parent = nullptr) {
        auto* p = E().CreateObject(label, parent)->AddComponent<Probe>();
        p->label = label;
        return p;
    }
};

// A coroutine that is suspended once. The label is taken by value so that the coroutine owns a
// copy that is still there when it resumes.
Task Journal(std::string label) {
    g_Calls.push_back(label + ".step1");
    co_await NextFrame();
    g_Calls.push_back(label + ".step2");
}

TEST_F(FrameTest, CallbacksRunInFrameOrder) {
    GameObject* object = E().CreateObject("a");
    auto* probe = object->AddComponent<Probe>();
    probe->label = "a";
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"p.Awake", "p.OnEnable"}))
        << "outside a scene load Awake runs at once";
    g_Calls.clear();
    // The task begins before the probe's Start, and its wait ends within the same Step, between
    // Update and LateUpdate.
    probe->StartTask(Journal("t"));
    Step();
    EXPECT_EQ(g_Calls,
              (std::vector<std::string>{"t.step1", "a.Start", "a.Update", "t.step2", "a.LateUpdate"}));
}

TEST_F(FrameTest, ComponentAddedDuringUpdateStartsNextFrame) {
    Probe* host = Make("h");
    Probe* added = nullptr;
    // The guard adds a single probe, during the first frame. The journal is cleared after that
    // frame, so finding n.Start in the second one shows that it had been held back.
    host->onUpdate = [&] {
        if (!added) added = Make("n");
    };
    Step();
    g_Calls.clear();
    Step();
    EXPECT_EQ(g_Calls,
              (std::vector<std::string>{"n.Start", "h.Update", "n.Update", "h.LateUpdate", "n.LateUpdate"}));
}

// The frame drops components without an Update or LateUpdate from its walks: the rest still run
// in creation order, through destroys and through components added later.
TEST_F(FrameTest, ComponentsWithoutUpdatesDoNotDisturbTheOrderOfTheOthers) {
    class Quiet final : public Component {};
    E().CreateObject("q1")->AddComponent<Quiet>();
    Make("a");
    GameObject* quiet = E().CreateObject("q2");
    quiet->AddComponent<Quiet>();
    Probe* b = Make("b");
    // Frames run before anything is destroyed or added, so the later changes meet walks that have
    // already been thinned out.
    Step();
    Step();
    E().Destroy(quiet);
    E().Destroy(&b->gameObject());
    Make("c");
    g_Calls.clear();
    Step();
    Step();
    // The probe added last gets its Start once and then follows the older one in both walks. The
    // destroyed probe leaves no entry, since the journal was cleared after its removal.
    EXPECT_EQ(g_Calls,
              (std::vector<std::string>{"c.Start", "a.Update", "c.Update", "a.LateUpdate", "c.LateUpdate",
                                        "a.Update", "c.Update", "a.LateUpdate", "c.LateUpdate"}));
}

TEST_F(FrameTest, DestroyedObjectGetsNoFurtherCallbacksAndHandlesReadNull) {
    Probe* parent = Make("p");
    Probe* child = Make("c", &parent->gameObject());
    Step();
    // Handles are taken while the objects live. The raw pointers cannot be used after the destroy,
    // whereas a handle then tests as false.
    Handle<GameObject> childHandle = child->gameObject().handle();
    Handle<Probe> probeHandle = child->HandleAs<Probe>();
    g_Calls.clear();
    parent->onUpdate = [&] { E().Destroy(&parent->gameObject()); };
    Step();
    EXPECT_FALSE(childHandle);
    EXPECT_FALSE(probeHandle);
    // Destroying the parent takes the child along: the parent is disabled and destroyed first,
    // then the child. Neither reaches LateUpdate in that frame.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"p.Update", "p.OnDisable", "p.OnDestroy", "c.OnDisable",
                                                 "c.OnDestroy"}))
        << "the child updated after its parent destroyed it";
    g_Calls.clear();
    Step();
    EXPECT_TRUE(g_Calls.empty());
}

TEST_F(FrameTest, DeactivationDisablesSubtreeAndReactivationDoesNotStartAgain) {
    Probe* parent = Make("p");
    Make("c", &parent->gameObject());
    // Start has to be behind both probes already; otherwise the last comparison could not show
    // that it is not repeated.
    Step();
    g_Calls.clear();
    parent->gameObject().SetActive(false);
    Step();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"p.OnDisable", "c.OnDisable"}));
    g_Calls.clear();
    parent->gameObject().SetActive(true);
    Step();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"p.OnEnable", "c.OnEnable", "p.Update", "c.Update",
                                                 "p.LateUpdate", "c.LateUpdate"}));
}

TEST_F(FrameTest, InactiveObjectAwakesWhenFirstActivated) {
    GameObject* object = E().CreateObject("x");
    object->SetActive(false);
    // Nothing runs while the object is inactive, so the label is set before Awake and the entries
    // read x instead of the default.
    object->AddComponent<Probe>()->label = "x";
    EXPECT_TRUE(g_Calls.empty());
    object->SetActive(true);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"x.Awake", "x.OnEnable"}));
}

TEST_F(FrameTest, FocusReachesEveryActiveComponent) {
    Make("a");
    Probe* b = Make("b");
    b->gameObject().SetActive(false);
    g_Calls.clear();
    // Focus changes are delivered at once, without a frame in between.
    E().DispatchFocus(false);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"a.Focus0"}));
}

TEST_F(FrameTest, SceneLoadsAtFrameEndAndAwakesAfterTheWholeSceneIsBuilt) {
    Probe* late = nullptr;
    // The builder runs when the load is carried out, not when it is registered. Awake is held back
    // until it returns, so objects can find each other whatever order they were created in.
    E().scenes().Register("Level", [&](Scene&) {
        Probe* first = Make("first");
        late = Make("second");
        EXPECT_TRUE(g_Calls.empty()) << "Awake ran while the scene was still being built";
        (void)first;
    });
    // This just queues the load. Until the next frame ends, the result is not done and the scene
    // cannot be found by name.
    auto load = E().scenes().LoadSceneAsync("Level");
    EXPECT_FALSE(load->isDone);
    EXPECT_EQ(E().scenes().GetSceneByName("Level"), nullptr);
    Step();
    ASSERT_TRUE(load->isDone);
    // No Start or Update appears, because the load comes after those parts of the frame.
    EXPECT_EQ(g_Calls,
              (std::vector<std::string>{"first.Awake", "first.OnEnable", "second.Awake", "second.OnEnable"}));
    Scene* level = E().scenes().GetSceneByName("Level");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(late->gameObject().scene(), level);

    Handle<GameObject> survivor = late->gameObject().handle();
    E().scenes().UnloadSceneAsync("Level");
    Step();
    EXPECT_FALSE(survivor);
    EXPECT_EQ(E().scenes().GetSceneByName("Level"), nullptr);
}

TEST_F(FrameTest, PersistentObjectSurvivesASingleSceneLoad) {
    E().scenes().Register("A", [&](Scene&) { Make("inA"); });
    E().scenes().Register("B", [&](Scene&) { Make("inB"); });
    E().scenes().LoadSceneNow("A");
    GameObject* keeper = E().CreateObject("keeper");
    E().scenes().DontDestroyOnLoad(keeper);
    Handle<GameObject> inA = E().FindObject("inA")->handle();
    // A load that is not additive removes the objects of the scene before it; the marked object is
    // spared, and no frame is needed.
    E().scenes().LoadSceneNow("B", /*additive=*/false);
    EXPECT_FALSE(inA);
    EXPECT_TRUE(keeper->handle());
    EXPECT_EQ(E().scenes().activeScene()->name(), "B");
}

TEST_F(FrameTest, UnknownSceneFailsTheLoadWithoutCrashing) {
    auto load = E().scenes().LoadSceneAsync("Nowhere");
    Step();
    // A failed load also counts as done, so code waiting for isDone does not wait for ever.
    // Whether it worked has to be read from failed.
    EXPECT_TRUE(load->isDone);
    EXPECT_TRUE(load->failed);
}

TEST(Transform, PointsRoundTripThroughRotatedScaledParents) {
    Testing::FakePlatform platform;
    Testing::TempDir dir;
    EngineSettings settings;
    settings.dataDir = dir.path();
    // Declared after the platform, the folder and the settings, so it is destroyed before them.
    Engine engine(platform, settings);
    GameObject* root = engine.CreateObject("root");
    root->SetLocalPosition({1, 2, 0});
    root->SetLocalScale({2, 3, 1});
    root->SetLocalRotationZ(90);
    GameObject* child = engine.CreateObject("child", root);
    // Scale, then rotation, then offset: (1, 0) becomes (2, 0), a quarter turn makes it (0, 2),
    // and adding (1, 2) gives the world point (1, 4).
    child->SetLocalPosition({1, 0, 0});
    const Vector3 world = child->position();
    EXPECT_NEAR(world.x, 1.0f, 1e-5f);
    EXPECT_NEAR(world.y, 4.0f, 1e-5f);
    // Setting a world position runs the same steps backwards: (-3, 5) less (1, 2) is (-4, 3),
    // turned back (3, 4), and divided by the scale (1.5, 1.33).
    child->SetPosition({-3, 5, 0});
    const Vector3 back = child->position();
    EXPECT_NEAR(back.x, -3.0f, 1e-5f);
    EXPECT_NEAR(back.y, 5.0f, 1e-5f);

    GameObject* other = engine.CreateObject("other");
    // The new parent has no scale of its own, so the child must take over the factor 3 in y that
    // it used to inherit.
    child->SetParent(other, /*worldPositionStays=*/true);
    EXPECT_NEAR(child->position().x, -3.0f, 1e-5f);
    EXPECT_NEAR(child->lossyScale().y, 3.0f, 1e-5f) << "world scale kept across re-parenting";
    EXPECT_EQ(other->Find("child"), child);
}

}  // namespace
}  // namespace Tolm
