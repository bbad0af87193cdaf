// Every scene component lets go of all its fields when destroyed: a field missing from a class's
// release list would keep pointing at what the next scene frees.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/Board.h"
#include "core/GridElement.h"
#include "core/ScoreController.h"
#include "engine/Engine.h"
#include "flow/GameManager.h"
#include "flow/IntroController.h"
#include "pieces/Block.h"
#include "pieces/PlayerInput.h"
#include "services/RemoteConfigure.h"
#include "supply/BlockSpawner.h"
#include "support/GameFixture.h"
#include "ui/FloatingScore.h"
#include "ui/GUIGameOver.h"
#include "ui/GUILoading.h"
#include "ui/GUIMenu.h"
#include "ui/GUIMovementItem.h"
#include "ui/GUIPausePopup.h"
#include "ui/GameDisplay.h"
#include "ui/MultipleResolutionCamera.h"
#include "ui/SettingByMultipleScreen.h"
#include "ui/SoundManager.h"

namespace Tolm::Testing {
namespace {

// The bytes of `T` after its last base that no listed field covers, beyond alignment padding.
template <class T, class LastBase>
std::string Unreleased(T& component) {
    std::vector<BaseBehaviour::ReleasedField> fields;
    // Offsets are measured from the end of the `LastBase` part, so `LastBase` must be the base
    // laid out directly before the fields of `T` itself; the cast finds that part even when `T`
    // has several bases.
    const auto* begin = reinterpret_cast<const char*>(static_cast<LastBase*>(&component)) + sizeof(LastBase);
    const auto* end = reinterpret_cast<const char*>(&component) + sizeof(T);
    // The listener records the address, size and alignment of each field that the component's
    // release reports.
    component.ReleaseReferencesListening([&](const BaseBehaviour::ReleasedField& f) { fields.push_back(f); });
    // The sweep below needs address order, which the order of reporting need not follow.
    std::sort(fields.begin(), fields.end(), [](auto& a, auto& b) { return a.at < b.at; });
    std::string gaps;
    const char* cursor = begin;
    // A hole smaller than the next field's alignment can be plain padding, so only larger ones
    // count. With a bool at 0 and a pointer of alignment 8 at 8, the 7 bytes from 1 pass; an
    // unlisted pointer at 8 before one at 16 leaves 15 bytes, reported as " [1, 16)".
    const auto gap = [&](const char* to, size_t padding) {
        if (to > cursor && size_t(to - cursor) >= padding)
            gaps += " [" + std::to_string(cursor - begin) + ", " + std::to_string(to - begin) + ")";
    };
    for (const auto& f : fields) {
        const auto* at = static_cast<const char*>(f.at);
        if (at < begin || at >= end) continue;  // a base class's own
        gap(at, f.align);
        // The maximum keeps the cursor from moving back when a listed field lies inside one
        // already covered.
        cursor = std::max(cursor, at + f.size);
    }
    // After the last field, the compiler may pad up to the alignment of the whole type.
    gap(end, alignof(T));
    return gaps;
}

// The concrete type and its last base live only in the function behind `unreleased`, so checks for
// unrelated classes fit in one array.
struct Check {
    const char* name;
    std::string (*unreleased)(Component&);
};

template <class T, class LastBase>
Check For(const char* name) {
    return {name, [](Component& c) {
                auto* t = dynamic_cast<T*>(&c);
                // "-" means the component is no `T`; it can't be mistaken for a result, which is
                // empty or starts with " [".
                return t ? Unreleased<T, LastBase>(*t) : std::string("-");
            }};
}

class ReleaseListTest : public GameTest {};

TEST_F(ReleaseListTest, EverySceneComponentReleasesEveryFieldItHas) {
    const Check checks[] = {
        For<GameManager, PendingClear>("GameManager"),
        For<IntroController, BaseBehaviour>("IntroController"),
        For<GUIMenu, BaseBehaviour>("GUIMenu"),
        For<SoundManager, Singleton<SoundManager>>("SoundManager"),
        For<MultipleResolutionCamera, BaseBehaviour>("MultipleResolutionCamera"),
        For<SettingByMultipleScreen, BaseBehaviour>("SettingByMultipleScreen"),
        For<GUIMovementItem, BaseBehaviour>("GUIMovementItem"),
        For<FloatingScore, BaseBehaviour>("FloatingScore"),
        For<GUIGameOver, BaseBehaviour>("GUIGameOver"),
        For<GUILoading, BaseBehaviour>("GUILoading"),
        For<GameDisplay, BaseBehaviour>("GameDisplay"),
        For<GUIPausePopup, BaseBehaviour>("GUIPausePopup"),
        For<RemoteConfigure, Singleton<RemoteConfigure>>("RemoteConfigure"),
        For<PlayerInput, BaseBehaviour>("PlayerInput"),
        For<Block, BaseBehaviour>("Block"),
        For<BlockSpawner, BaseBehaviour>("BlockSpawner"),
        For<Board, BaseBehaviour>("Board"),
        For<GridElement, BaseBehaviour>("GridElement"),
        For<ScoreController, BaseBehaviour>("ScoreController"),
    };
    // Without this record the test would also pass if no component matched a check.
    std::set<std::string> seen;
    std::vector<Component*> components;
    for (Component* c : E().components())
        if (!c->destroyed()) components.push_back(c);
    for (Component* c : components)
        for (const Check& check : checks) {
            const std::string gaps = check.unreleased(*c);
            if (gaps == "-") continue;
            seen.insert(check.name);
            EXPECT_EQ(gaps, "") << check.name << ": bytes after its base that no release lists";
            // The first matching type settles a component, so a class derived from another listed
            // one would have to come before it.
            break;
        }
    // The other listed types are checked when they turn up but may be absent from this scene.
    for (const char* name : {"GameManager", "GameDisplay", "Board", "BlockSpawner", "Block", "GridElement",
                             "GUIPausePopup", "GUIMenu", "GUIGameOver", "ScoreController", "PlayerInput"})
        EXPECT_TRUE(seen.count(name)) << name << " is not in the game scene any more";
}

}  // namespace
}  // namespace Tolm::Testing
