// The screen stack, the popup queue and the back key, driven frame by frame on the fake clock.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/EventSystem.h"
#include "engine/Input.h"
#include "engine/Object.h"
#include "engine/Ui.h"
#include "support/EngineFixture.h"
#include "ui/GUIBasePopup.h"
#include "ui/Popup.h"
#include "ui/ScreenManager.h"

namespace Tolm {
namespace {

using ScreenMgr::BaseScreen;
using ScreenMgr::LayerPriority;
using ScreenMgr::PopupAction;
using ScreenMgr::ScreenManager;
using ScreenMgr::ScreenNotFound;

// A screen whose animations take a set time of game time, like a sliding popup.
class TimedScreen final : public BaseScreen {
public:
    // Read when an animation starts, so a test must set it before the show or hide it is meant to
    // affect. With 0 the screen takes no animation time of its own.
    float animationSeconds = 0.2f;

protected:
    void OnAnimationIn() override { StartEnd(true); }
    void OnAnimationOut() override { StartEnd(false); }

private:
    // Static and given a handle instead of this, because a screen can be destroyed during the
    // wait, as hidden copies are. The handle then tests false and the task ends without touching
    // the screen.
    static Task End(Handle<BaseScreen> screen, float seconds, bool in) {
        co_await WaitSeconds(seconds);
        if (!screen) co_return;
        // These calls report that the animation is over. Until the in-end call the screen counts
        // as transitioning, and the manager ignores a hide of it.
        if (in)
            screen->OnAnimationInEnd();
        else
            screen->OnAnimationOutEnd();
    }
    // The task is started on the manager, so it is not tied to the screen object, which is
    // deactivated or destroyed when it is hidden. The screen must therefore belong to a manager
    // before it animates.
    void StartEnd(bool in) { screenManager->StartTask(End(HandleAs<BaseScreen>(), animationSeconds, in)); }
};

class ScreenManagerTest : public Testing::EngineTest {
protected:
    ScreenManagerTest() {
        root = E().CreateObject("Screens");
        manager = root->AddComponent<ScreenManager>();
        // Records names in the order the screens are shown, repeats included, which lets the queue
        // tests compare the full history and not just the final state.
        manager->onScreenShow = [this](BaseScreen* s) { shown.push_back(s->gameObject().name()); };
    }

    // Creates the screen as a child of the manager's object. Tests step once after adding, so that
    // the manager knows its children before a Show by name; a screen created later is handed over
    // with AddScreen.
    TimedScreen* Add(const std::string& name, LayerPriority priority = LayerPriority::Normal) {
        GameObject* object = E().CreateObject(name, root);
        auto* screen = object->AddComponent<TimedScreen>();
        screen->layerPriority = priority;
        return screen;
    }
    std::string CurrentName() {
        return manager->Current() ? manager->Current()->gameObject().name() : "none";
    }
    // Listed from the bottom of the stack to the top, so the last name is the screen that is, or
    // is about to become, current.
    std::vector<std::string> StackNames() {
        std::vector<std::string> out;
        for (BaseScreen* s : manager->Breadcrumbs()) out.push_back(s ? s->gameObject().name() : "none");
        return out;
    }
    // Listed from the front, where the popup being shown stands; those behind it wait their turn.
    std::vector<std::string> QueueNames() {
        std::vector<std::string> out;
        for (BaseScreen* s : manager->ScreenQueue()) out.push_back(s ? s->gameObject().name() : "none");
        return out;
    }
    // Lets every pending switch and animation finish.
    void Settle() { StepSeconds(1.5f); }

    GameObject* root = nullptr;
    ScreenManager* manager = nullptr;
    std::vector<std::string> shown;
};

struct PushCase {
    const char* name;
    LayerPriority first;
    LayerPriority second;
    const char* current;
    std::vector<std::string> stack;
    // Read straight after the second Show, before any frame is stepped, so it separates what the
    // push itself does from what the manager's later pass does.
    bool firstHiddenAtOnce;
};

TEST_F(ScreenManagerTest, PushesOrderTheStackByPriority) {
    const std::vector<PushCase> cases = {
        {"popup over normal", LayerPriority::Normal, LayerPriority::Popup, "B", {"A", "B"}, true},
        {"low waits below", LayerPriority::Normal, LayerPriority::Low, "A", {"B", "A"}, false},
        {"equal priority, newest on top",
         LayerPriority::Normal,
         LayerPriority::Normal,
         "B",
         {"A", "B"},
         true},
        {"alert over high", LayerPriority::High, LayerPriority::Alert, "B", {"A", "B"}, true},
    };
    for (const PushCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh engine, so the root and manager made by the fixture's constructor
        // are replaced here. The new manager has no onScreenShow, so shown stays empty in this
        // test.
        Boot();
        root = E().CreateObject("Screens");
        manager = root->AddComponent<ScreenManager>();
        TimedScreen* a = Add("A", c.first);
        TimedScreen* b = Add("B", c.second);
        Step();
        manager->Show("A");
        Settle();
        ASSERT_EQ(CurrentName(), "A");
        manager->Show(b);
        // A Low screen pushed onto a Normal one goes underneath, giving {B, A}; A remains on top
        // and must not be hidden. In the other cases B takes the top, so A is hidden before the
        // next frame.
        EXPECT_EQ(!a->isVisible, c.firstHiddenAtOnce) << "the current screen is hidden by the push itself";
        Settle();
        EXPECT_EQ(CurrentName(), c.current);
        EXPECT_EQ(StackNames(), c.stack);
        EXPECT_EQ(b->isVisible, std::string(c.current) == "B");
    }
}

TEST_F(ScreenManagerTest, NonForcedPushesAreDroppedWhileBusyAndForcedOnesAppend) {
    Add("A");
    Add("B");
    Step();
    manager->Show("A");
    // The request is lost rather than postponed: after Settle the stack holds A alone, with no B
    // following it.
    manager->Show("B");  // a change is pending: dropped
    EXPECT_EQ(StackNames(), (std::vector<std::string>{"A"}));
    Settle();
    manager->Show("A");  // already on top: nothing changes
    EXPECT_EQ(StackNames(), (std::vector<std::string>{"A"}));
    EXPECT_FALSE(manager->screenQueueDirty());
    // Forcing gets past the check for a screen already on top, which is why A is now on the stack
    // twice and would need two hides.
    manager->ShowScreen("A", true);  // forced: a duplicate entry is appended
    EXPECT_EQ(StackNames(), (std::vector<std::string>{"A", "A"}));
}

TEST_F(ScreenManagerTest, HideIsIgnoredWhileTheCurrentScreenAnimatesIn) {
    TimedScreen* a = Add("A");
    // Long enough for the checks at 0.25 s to fall inside the in-animation.
    a->animationSeconds = 1.0f;
    Step();
    manager->Show("A");
    StepSeconds(0.25f);
    ASSERT_EQ(CurrentName(), "A");
    ASSERT_TRUE(a->IsTransitioning());
    manager->Hide();
    EXPECT_FALSE(manager->screenQueueDirty());
    // By now the animation is over and A is still current, so the earlier hide was dropped and not
    // merely delayed.
    StepSeconds(2.0f);
    EXPECT_EQ(CurrentName(), "A");
    manager->Hide();  // idle now: the hide goes through
    Settle();
    EXPECT_EQ(CurrentName(), "none");
    EXPECT_FALSE(a->gameObject().activeSelf());
}

TEST_F(ScreenManagerTest, HideAllAndShowShowsTheScreenHalfASecondAfterTheRemoval) {
    Add("A");
    Add("B", LayerPriority::Popup);
    Add("C");
    Step();
    manager->Show("A");
    Settle();
    manager->Show("B");
    Settle();
    manager->HideAllAndShow("C");
    // The two waits bracket the pause. At 0.3 s the old screens are gone and C is on the stack
    // without being current; at 0.8 s it is showing.
    StepSeconds(0.3f);
    EXPECT_EQ(CurrentName(), "none");
    EXPECT_EQ(StackNames(), (std::vector<std::string>{"C"}));
    StepSeconds(0.5f);
    EXPECT_EQ(CurrentName(), "C");
    Settle();
    EXPECT_EQ(StackNames(), (std::vector<std::string>{"C"}));
}

TEST_F(ScreenManagerTest, TheDefaultScreenBecomesCurrentWithoutBeingPushed) {
    TimedScreen* home = Add("Home");
    Add("A");
    // Set before the first step, in which the manager starts and pushes its default screen.
    manager->defaultScreen = home->HandleAs<BaseScreen>();
    Step();
    Settle();
    EXPECT_EQ(CurrentName(), "Home");
    manager->Show("A");
    Settle();
    // Hiding A uncovers the entry Home got at the start. Had Home been pushed again to come back,
    // the stack would read {Home, Home}.
    manager->Hide();
    Settle();
    EXPECT_EQ(CurrentName(), "Home");
    EXPECT_EQ(StackNames(), (std::vector<std::string>{"Home"})) << "only the start's push is on the stack";
}

// Popups close by a hide of the current screen, as their close buttons do.
class PopupQueueTest : public ScreenManagerTest {
protected:
    PopupQueueTest() {
        for (const char* name : {"A", "B", "C", "D", "X"}) Add(name, LayerPriority::Popup);
        Step();
    }
    // Call this only on a settled popup, since a hide during the in-animation is ignored. The
    // settling afterwards also leaves time for the next popup in the queue to come in.
    void CloseCurrent() {
        manager->Hide();
        Settle();
    }
};

TEST_F(PopupQueueTest, ForceClosesTheCurrentPopupAndShowsItAgainAfterwards) {
    manager->AddPopup("A");
    Settle();
    manager->AddPopup("B", PopupAction::FORCE);
    Settle();
    EXPECT_EQ(CurrentName(), "B");
    // B went in ahead of A, and A kept its place in the queue although it was closed. That is why
    // closing B brings A back, and why A appears twice in shown.
    EXPECT_EQ(QueueNames(), (std::vector<std::string>{"B", "A"}));
    CloseCurrent();
    EXPECT_EQ(CurrentName(), "A");
    CloseCurrent();
    EXPECT_EQ(CurrentName(), "none");
    EXPECT_EQ(shown, (std::vector<std::string>{"A", "B", "A"}));
}

TEST_F(PopupQueueTest, RightNextAndNormalOrders) {
    manager->AddPopup("X");  // an empty queue shows it at once
    Settle();
    EXPECT_EQ(CurrentName(), "X");
    CloseCurrent();
    manager->AddPopup("A");
    Settle();
    manager->AddPopup("D");
    // RIGHT_NEXT puts C directly behind the popup now showing and ahead of D, which was queued
    // earlier. Closing three times then shows the rest in that order and empties the queue.
    manager->AddPopup("C", PopupAction::RIGHT_NEXT);
    EXPECT_EQ(QueueNames(), (std::vector<std::string>{"A", "C", "D"}));
    CloseCurrent();
    CloseCurrent();
    CloseCurrent();
    EXPECT_EQ(shown, (std::vector<std::string>{"X", "A", "C", "D"}));
}

TEST_F(PopupQueueTest, AWaitingPopupAddedAgainMovesInsteadOfQueueingTwice) {
    manager->AddPopup("A");
    manager->AddPopup("B");
    manager->AddPopup("C");
    // B is already waiting in second place, so it moves to the end: {A, B, C} becomes {A, C, B}.
    manager->AddPopup("B");
    EXPECT_EQ(QueueNames(), (std::vector<std::string>{"A", "C", "B"}));
    // The third argument allows a duplicate: the waiting C keeps its place and another is
    // appended, where the default would have moved it.
    manager->AddPopup("C", PopupAction::NORMAL, true);
    EXPECT_EQ(QueueNames(), (std::vector<std::string>{"A", "C", "B", "C"}));
}

TEST_F(PopupQueueTest, ForceWithoutClosingKeepsThePreviousPopupUnderneath) {
    manager->AddPopup("A");
    Settle();
    BaseScreen* a = manager->Current();
    manager->AddPopup("B", PopupAction::FORCE_WITHOUT_CLOSE_PREV_POPUP);
    Settle();
    EXPECT_EQ(CurrentName(), "B");
    EXPECT_TRUE(a->isVisible) << "the set-aside popup stays visible";
    CloseCurrent();
    // A is current again as the same object, and its queue entry was kept while B was on top. With
    // plain FORCE it would have been closed and shown a second time.
    EXPECT_EQ(manager->Current(), a);
    EXPECT_EQ(QueueNames(), (std::vector<std::string>{"A"}));
}

TEST_F(ScreenManagerTest, CopiesAreNamedByIdAndDestroyedOnceHidden) {
    TimedScreen* dialog = Add("Dialog", LayerPriority::Popup);
    // A screen with makeCopy set is not shown itself; the manager shows what this function returns
    // and renames it with its ID. The original keeps its plain name for the next request.
    dialog->makeCopy = [this](GameObject* parent) -> BaseScreen* {
        return E().CreateObject("Dialog", parent)->AddComponent<TimedScreen>();
    };
    Step();
    auto* copy = manager->ShowPopup<TimedScreen>("Dialog");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->gameObject().name(), "Dialog (" + std::to_string(copy->ID) + ")");
    EXPECT_NE(copy->ID, dialog->ID);
    // Taken while the copy is alive, because the copy pointer dangles once the manager has
    // destroyed it. The handle can still be tested then.
    Handle<GameObject> object = copy->gameObject().handle();
    Settle();
    EXPECT_EQ(manager->Current(), copy);
    EXPECT_FALSE(manager->IsScreenAvailable(copy->gameObject().name())) << "copies are not registered";
    manager->Hide();
    Settle();
    EXPECT_FALSE(object) << "the copy is destroyed after its out-animation";
    EXPECT_TRUE(dialog->gameObject().handle()) << "the original stays";
}

TEST_F(ScreenManagerTest, UnknownNamesRaiseNotFoundWithTheirMessage) {
    Add("A");
    Step();
    // Wrapped as functions so that one loop can run the different entry points. AddPopup and
    // ShowPopup report the same text as Show, while HideAllAndShow and GetScreenByName have their
    // own. The cast on nullptr picks the screen overload of Show over the one taking a name.
    const std::vector<std::pair<std::function<void()>, std::string>> calls = {
        {[this] { manager->Show("nope"); },
         "ScreenManager: Show failed. Screen with name 'nope' does not exist."},
        {[this] { manager->AddPopup("nope"); },
         "ScreenManager: Show failed. Screen with name 'nope' does not exist."},
        {[this] { manager->ShowPopup<BaseScreen>("nope"); },
         "ScreenManager: Show failed. Screen with name 'nope' does not exist."},
        {[this] { manager->HideAllAndShow("nope"); },
         "ScreenManager: HideAllAndShow failed. Screen with name 'nope' does not exist."},
        {[this] { manager->GetScreenByName("nope"); },
         "ScreenManager: Get failed. Screen with name 'nope' does not exist."},
        {[this] { manager->Show(static_cast<BaseScreen*>(nullptr)); },
         "ScreenManager: Show(BaseScreen) failed, screen is Null."},
    };
    for (const auto& [call, message] : calls) {
        try {
            call();
            ADD_FAILURE() << "no error for: " << message;
        } catch (const ScreenNotFound& e) {
            // The message is a std::string, so this compares the text and not the pointers.
            EXPECT_EQ(e.what(), message);
        }
    }
    EXPECT_TRUE(StackNames().empty()) << "a failed request changes nothing";
    EXPECT_FALSE(manager->screenQueueDirty());
}

// A popup whose close button carries the back key's trigger.
class BackKeyTest : public ScreenManagerTest {
protected:
    // Builds a popup with two buttons that both carry a CancelTrigger, and starts each test with
    // it open and idle. Close is the popup's cancel and default selection, and its click hides the
    // current screen. Body gives the tests something else to select; trigger refers to the one on
    // Close.
    BackKeyTest() {
        popup = Add("Popup", LayerPriority::Popup);
        GameObject* close = E().CreateObject("Close", &popup->gameObject());
        close->AddComponent<RectTransform>();
        auto* button = close->AddComponent<Button>();
        button->onClick = [this] { manager->Hide(); };
        trigger = close->AddComponent<ScreenMgr::CancelTrigger>();
        GameObject* body = E().CreateObject("Body", &popup->gameObject());
        body->AddComponent<RectTransform>();
        body->AddComponent<Button>();
        body->AddComponent<ScreenMgr::CancelTrigger>();
        popup->cancelSelection = button->HandleAs<Selectable>();
        popup->defaultSelection = button->HandleAs<Selectable>();
        // Makes the manager select the default again when the selection is lost, which the idle
        // test relies on. It is set before the first step.
        manager->alwaysOnSelection = true;
        Step();
        manager->Show("Popup");
        Settle();
    }
    void Back() {
        E().input().PushBack();
        // One step takes the key in; the settling then lets a popup that was closed by it finish
        // leaving.
        Step();
        Settle();
    }
    TimedScreen* popup = nullptr;
    ScreenMgr::CancelTrigger* trigger = nullptr;
};

TEST_F(BackKeyTest, TheBackKeyClosesTheTopPopup) {
    manager->instantCancelButton = true;
    ASSERT_EQ(CurrentName(), "Popup");
    Back();
    EXPECT_EQ(CurrentName(), "none");
}

TEST_F(BackKeyTest, WithoutInstantCancelTheFirstBackSelectsTheCloseButtonAndTheSecondPressesIt) {
    GameObject* body = popup->gameObject().Find("Body");
    ASSERT_NE(body, nullptr);
    // The selection starts on Close, where one back press would be enough, so it is moved to Body
    // first. The first press then moves it to the popup's cancelSelection, and the second clicks
    // that button.
    E().eventSystem().SetSelectedGameObject(body);
    Back();
    EXPECT_EQ(CurrentName(), "Popup");
    EXPECT_EQ(E().eventSystem().currentSelectedGameObject(), &trigger->gameObject());
    Back();
    EXPECT_EQ(CurrentName(), "none");
}

// Between changes the manager asks for no frame, so an idle window sleeps; a lost selection and
// a request still take effect on the pass's 0.1 s beat, in the frame a polling pass would have.
TEST_F(BackKeyTest, AnIdleManagerAsksForNoFrameAndStillKeepsItsBeat) {
    constexpr long BEAT = 6;  // frames in 0.1 s
    GameObject* close = &trigger->gameObject();
    EventSystem& events = E().eventSystem();
    ASSERT_EQ(events.currentSelectedGameObject(), close);
    const auto frame = [&] { return E().clock().frameCount; };
    // Frames until `done` holds, at most a second.
    const auto stepUntil = [&](const std::function<bool()>& done) {
        for (int n = 0; n < 60 && !done(); ++n) Step();
        return done();
    };
    events.SetSelectedGameObject(nullptr);
    // The selection returns only when a pass runs, so the frame in which it comes back marks a
    // beat. Later frames are measured against this one.
    ASSERT_TRUE(stepUntil([&] { return events.currentSelectedGameObject() == close; }));
    const long beat = frame();  // a pass ran in this frame
    // Tries each offset inside a beat, 0 to 5 frames. Every round ends in the frame where the
    // selection came back, which is itself a beat, so the next round's step count starts from one.
    for (long phase = 0; phase < BEAT; ++phase) {
        SCOPED_TRACE("a selection lost " + std::to_string(phase) + " frames after a beat");
        Step(int(2 * BEAT + phase));  // from a beat
        // Infinity means that no frame is needed at all; clearing the selection must change this
        // to 0 at once, or a sleeping window would not notice the loss.
        EXPECT_EQ(E().SecondsUntilFrameNeeded(), std::numeric_limits<double>::infinity());
        events.SetSelectedGameObject(nullptr);
        EXPECT_EQ(E().SecondsUntilFrameNeeded(), 0) << "the next frame notices it";
        const long lost = frame();
        ASSERT_TRUE(stepUntil([&] { return events.currentSelectedGameObject() == close; }));
        // For phase 2 the selection is lost 14 frames after a beat. 14 % 6 = 2, so it must return
        // 6 - 2 = 4 frames later, on frame 18. Lost exactly on a beat, it waits the full 6 frames
        // for the next one.
        EXPECT_EQ(frame(), lost + BEAT - (lost - beat) % BEAT) << "not on the beat";
    }
    // The manager has already started, so the new screen has to be registered by hand before Show
    // can find it by name.
    manager->AddScreen(Add("Other", LayerPriority::Popup));
    popup->animationSeconds = 0;  // out of the way before the beat
    // Eight steps from a beat leave the request 2 frames past one, so Other is expected 4 frames
    // after it was asked for.
    Step(int(BEAT + 2));
    const long asked = frame();
    manager->Show("Other");
    ASSERT_TRUE(stepUntil([&] { return CurrentName() == "Other"; }));
    EXPECT_EQ(frame(), asked + BEAT - (asked - beat) % BEAT) << "a request is shown on the beat";
}

TEST_F(BackKeyTest, ADisabledTriggerDoesNothing) {
    manager->instantCancelButton = true;
    // Only the trigger on Close is disabled. The selection rests on Close, so the back key is not
    // acted on there, and the enabled trigger on Body does not step in.
    trigger->disableCancelHandler = true;
    Back();
    EXPECT_EQ(CurrentName(), "Popup");
}

}  // namespace
}  // namespace Tolm

namespace Tolm {
namespace {

TEST_F(ScreenManagerTest, ASlidingPopupMovesItsContentAndFadesItsShadowBothWays) {
    GameObject* object = E().CreateObject("Slide", root);
    object->AddComponent<RectTransform>();
    auto* shadow = object->AddComponent<Image>();
    // An alpha other than 1, so the later check can tell a return to the authored value from a
    // fade to fully opaque.
    shadow->SetColor({0, 0, 0, 0.6f});
    auto* popup = object->AddComponent<ScreenMgr::GUIBasePopup>();
    GameObject* content = E().CreateObject("Content", object);
    popup->popupContent = content->AddComponent<RectTransform>();
    popup->layerPriority = LayerPriority::Popup;
    Step();
    manager->Show("Slide");
    // Covers the wait for the manager's pass and part of the slide, so the content is caught
    // between its start at 1200 and its resting place at 0.
    StepSeconds(0.3f);
    EXPECT_LT(popup->popupContent->anchoredPosition().y, 1200.0f);
    EXPECT_GT(popup->popupContent->anchoredPosition().y, 0.0f);
    EXPECT_TRUE(popup->isTransitioningIn);
    StepSeconds(1.0f);
    EXPECT_FLOAT_EQ(popup->popupContent->anchoredPosition().y, 0.0f);
    EXPECT_NEAR(shadow->color().a, 0.6f, 1e-4f) << "the shadow returns to its authored alpha";
    EXPECT_FALSE(popup->isTransitioningIn);
    // The target frame rate is 30 while the popup rests on screen and goes back to 60 once it has
    // been hidden, so a popup that fails to finish its exit would leave the lower rate behind.
    EXPECT_EQ(E().screen().targetFrameRate, 30);
    manager->Hide();
    // Still inside the exit. The further 0.5 s takes the content back to 1200, and the object may
    // be deactivated only after that.
    StepSeconds(0.2f);
    EXPECT_TRUE(popup->isTransitioningOut);
    StepSeconds(0.5f);
    EXPECT_FLOAT_EQ(popup->popupContent->anchoredPosition().y, 1200.0f);
    EXPECT_FALSE(object->activeSelf()) << "hidden once the content has left";
    EXPECT_EQ(E().screen().targetFrameRate, 60);
}

}  // namespace
}  // namespace Tolm

namespace Tolm {
namespace {

TEST_F(ScreenManagerTest, AMessagePopupWritesItsTextAndPopsItsBodyUp) {
    GameObject* object = E().CreateObject("Message", root);
    auto* popup = object->AddComponent<ScreenMgr::Popup>();
    E().CreateObject("Backdrop", object);
    GameObject* body = E().CreateObject("Body", object);
    popup->textMessage = body->AddComponent<Text>();
    // Filled in before the popup is shown; the text component carries this string by the first
    // check, while the body is still growing.
    popup->Message = "Saved";
    Step();
    manager->Show("Message");
    // Short enough to catch the body below full size, with the in-transition still running.
    StepSeconds(0.15f);
    EXPECT_EQ(popup->textMessage->text(), "Saved");
    EXPECT_LT(body->localScale().x, 1.0f);
    EXPECT_TRUE(popup->isTransitioningIn);
    StepSeconds(0.5f);
    EXPECT_FLOAT_EQ(body->localScale().x, 1.0f);
    EXPECT_FALSE(popup->isTransitioningIn) << "the pop ends the in-transition, so the popup can be hidden";
    manager->Hide();
    // Enough for the whole exit, since the object has to be inactive at the end of it.
    StepSeconds(0.5f);
    EXPECT_FALSE(object->activeSelf());
}

}  // namespace
}  // namespace Tolm
