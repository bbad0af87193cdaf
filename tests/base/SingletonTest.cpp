/*
 * Tests how singleton behaviours are found, created and torn down, then a per-type id counter and
 * the release of a destroyed component's fields. The singleton tests use small derived classes on
 * the engine fixture: a scene builder adds a component, the scene is loaded, and Instance() is
 * compared with the object that was built. State that changes at the end of a frame is checked
 * after Step(), while state that changes at once is checked directly after the call.
 */
#include <array>
#include <map>
#include <string>
#include <vector>

#include "support/EngineFixture.h"
#include "base/PersistentSingleton.h"
#include "base/Singleton.h"
#include "base/UniqueID.h"

namespace Tolm::SingletonTests {

class Controller final : public Singleton<Controller> {
public:
    // Lets Instance() build the object when no copy exists. SceneController leaves this out, so
    // the same call on it is treated as an error.
    static constexpr bool CREATED_ON_DEMAND = true;
    int updates = 0;

protected:
    void Update() override { ++updates; }
};

class Keeper final : public PersistentSingleton<Keeper> {
public:
    static constexpr bool CREATED_ON_DEMAND = true;
};

// Comes from its scene only, as the game controller does.
class SceneController final : public Singleton<SceneController> {};

}  // namespace Tolm::SingletonTests

namespace Tolm {
namespace {

using SingletonTests::Controller;
using SingletonTests::Keeper;
using SingletonTests::SceneController;

class SingletonTest : public Testing::EngineTest {};

TEST_F(SingletonTest, InstanceCreatesANamedObjectOnceWhenNoSceneCopyExists) {
    EXPECT_FALSE(Controller::s_InstanceExists());
    Controller* first = Controller::Instance();
    ASSERT_NE(first, nullptr);
    // The name is the fully qualified type name plus a suffix, so moving or renaming the class
    // changes this text.
    EXPECT_EQ(first->gameObject().name(), "Tolm::SingletonTests::Controller (Singleton)");
    EXPECT_EQ(Controller::Instance(), first);
    EXPECT_TRUE(Controller::s_InstanceExists());
}

TEST_F(SingletonTest, ReadingAControllerItsSceneShouldProvideIsAProgrammerError) {
    // The threadsafe style runs the death test in a freshly started copy of the test binary, which
    // does not depend on the threads of this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In a build with NDEBUG this macro just runs the statement and expects no death.
    EXPECT_DEBUG_DEATH(SceneController::Instance(), "comes from its scene");
}

TEST_F(SingletonTest, InstanceFindsTheSceneCopy) {
    E().scenes().Register("Level",
                          [&](Scene&) { E().CreateObject("controller")->AddComponent<Controller>(); });
    E().scenes().LoadSceneNow("Level");
    EXPECT_EQ(Controller::Instance()->gameObject().name(), "controller");
}

TEST_F(SingletonTest, LookupBeforeTheCopyAwakesKeepsThatCopy) {
    Controller* looked = nullptr;
    Controller* built = nullptr;
    E().scenes().Register("Level", [&](Scene&) {
        built = E().CreateObject("controller")->AddComponent<Controller>();
        looked = Controller::Instance();  // the copy exists but has not run its creation step
    });
    E().scenes().LoadSceneNow("Level");
    EXPECT_EQ(looked, built);
    EXPECT_FALSE(built->destroyed());
    EXPECT_EQ(Controller::Instance(), built);
}

TEST_F(SingletonTest, SecondCopyIsDestroyedBeforeAnyFurtherCallback) {
    Controller* first = Controller::Instance();
    // A handle turns false once its object is gone, so it can be tested after the frames in which
    // a raw pointer would dangle.
    Handle<GameObject> copy;
    E().scenes().Register("Level", [&](Scene&) {
        GameObject* o = E().CreateObject("copy");
        o->AddComponent<Controller>();
        copy = o->handle();
    });
    E().scenes().LoadSceneAsync("Level");
    Step(3);
    EXPECT_FALSE(copy);
    EXPECT_EQ(Controller::Instance(), first);
    // The counter belongs to the object, so 3 after Step(3) means the first instance kept updating
    // while the copy came and went.
    EXPECT_EQ(first->updates, 3);
}

TEST_F(SingletonTest, DestroyingTheInstanceClearsTheRegistration) {
    Controller* first = Controller::Instance();
    E().Destroy(&first->gameObject());
    // Checked before Step(): the registration goes with the Destroy call, not with the end of the
    // frame.
    EXPECT_FALSE(Controller::s_InstanceExists());
    Step();
    Controller* second = Controller::Instance();
    EXPECT_NE(second, nullptr);
    EXPECT_FALSE(second->destroyed());
}

TEST_F(SingletonTest, PersistentInstanceSurvivesASingleSceneLoad) {
    E().scenes().Register("A", [&](Scene&) { E().CreateObject("keeper")->AddComponent<Keeper>(); });
    E().scenes().Register("B", [](Scene&) {});
    E().scenes().LoadSceneNow("A");
    Keeper* keeper = Keeper::Instance();
    E().scenes().LoadSceneNow("B", /*additive=*/false);
    EXPECT_FALSE(keeper->destroyed());
    EXPECT_EQ(Keeper::Instance(), keeper);
}

struct TagA {};
struct TagB {};

// The tags live in this file's unnamed namespace, so no other test file can advance their counters
// before these calls.
TEST(UniqueID, CountsPerType) {
    EXPECT_EQ(UniqueID<TagA>::NextUID(), 1);
    EXPECT_EQ(UniqueID<TagA>::NextUID(), 2);
    EXPECT_EQ(UniqueID<TagB>::NextUID(), 1);
    EXPECT_EQ(UniqueID<TagA>::NextUID(), 3);
}

class Holder final : public BaseBehaviour {
public:
    std::vector<int> list{1, 2, 3};
    std::array<GameObject*, 2> slots{};
    std::map<std::string, int> byName{{"a", 1}};
    std::shared_ptr<std::vector<int>> shared;
    std::string label = "kept?";
    Vector3 offset{1, 2, 3};
    GameObject* target = nullptr;
    int count = 7;
    bool flag = true;

protected:
    void ReleaseReferences() override {
        ReleaseFields(list, slots, byName, shared, label, offset, target, count, flag);
    }
};

TEST_F(SingletonTest, DestroyedComponentReleasesReferencesButKeepsPrimitives) {
    GameObject* o = E().CreateObject("holder");
    Holder* h = o->AddComponent<Holder>();
    h->slots = {o, o};
    h->target = o;
    // The test keeps its own pointer, so it can tell a list that was emptied from one that was
    // merely let go.
    auto sharedList = std::make_shared<std::vector<int>>(std::vector<int>{4, 5});
    h->shared = sharedList;
    E().Destroy(o);
    // The memory lives until the frame ends, so the fields can still be read here.
    EXPECT_TRUE(h->list.empty());
    EXPECT_EQ(h->slots.size(), 2u);
    // A fixed-size array cannot shrink, so its elements are nulled and its size stays 2.
    EXPECT_EQ(h->slots[0], nullptr);
    EXPECT_TRUE(h->byName.empty());
    EXPECT_TRUE(sharedList->empty()) << "a shared list is emptied for its other holders too";
    EXPECT_EQ(h->label, "");
    EXPECT_EQ(h->offset, (Vector3{0, 0, 0}));
    EXPECT_EQ(h->target, nullptr);
    EXPECT_EQ(h->count, 7);
    EXPECT_TRUE(h->flag);
}

}  // namespace
}  // namespace Tolm
