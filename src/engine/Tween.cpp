/*
 * Creates tweens, steps them once per frame and lets callers adjust or end them through handles.
 * The manager owns the running tweens in m_Tweens, while a handle holds a weak reference, so its
 * calls do nothing once the tween is killed or gone. Killing marks a tween, and the next Update
 * drops it from the list. A tween added to a sequence leaves the manager's list too, because the
 * sequence then drives it. The factory methods build a getter and a setter around a value, and the
 * Tweens functions forward to the running engine's manager.
 */
#include "engine/Tween.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/Engine.h"
#include "engine/FrameCode.h"
#include "engine/Logger.h"
#include "engine/Object.h"
#include "engine/TweenCore.h"

namespace Tolm {

using TweenDetail::SequenceCore;
using TweenDetail::TweenCore;

// The handle is returned even when the tween is gone, so a chain of setters needs no checks
// between its calls. An earlier curve is dropped, since ease no longer says Custom.
template <class Self>
Self& TweenOps<Self>::SetEase(Ease ease) {
    if (auto c = m_Core.lock(); c && !c->killed) {
        c->ease = ease;
        c->curve.reset();
    }
    return self();
}

// The tween gets its own copy of the curve, so the caller may change or free the one passed in. A
// curve without keys leaves the ease as it was.
template <class Self>
Self& TweenOps<Self>::SetEase(const AnimationCurve& curve) {
    if (auto c = m_Core.lock(); c && !c->killed) {
        if (curve.empty()) {
            Logger::Log("Tween: an ease curve without keys is ignored");
        } else {
            c->ease = Ease::Custom;
            c->curve = std::make_shared<const AnimationCurve>(curve);
        }
    }
    return self();
}

// The name is looked up now, not while the tween runs: registering another curve under it later
// does not change this tween.
template <class Self>
Self& TweenOps<Self>::SetEase(std::string_view curveName) {
    if (auto c = m_Core.lock(); c && !c->killed) {
        if (const AnimationCurve* curve = c->manager->FindCurve(curveName))
            SetEase(*curve);
        else
            Logger::Log("Tween: unknown ease curve", curveName);
    }
    return self();
}

template <class Self>
Self& TweenOps<Self>::SetId(std::string id) {
    if (auto c = m_Core.lock(); c && !c->killed) c->id = std::move(id);
    return self();
}

// Has an effect before the start alone; on a started tween the call is passed over without a log
// line.
template <class Self>
Self& TweenOps<Self>::SetDelay(float seconds) {
    if (auto c = m_Core.lock(); c && !c->killed && !c->started) {
        if (c->inSequence)
            Logger::Log("Tween: the delay of a tween already in a sequence is ignored");
        else
            c->delay = TweenDetail::Seconds(seconds, "delay");
    }
    return self();
}

// A negative count is stored as -1, which loops without end, and 0 becomes 1, so a tween plays at
// least once.
template <class Self>
Self& TweenOps<Self>::SetLoops(int count, LoopType type) {
    if (auto c = m_Core.lock(); c && !c->killed && !c->started) {
        // Without this check, a tween could be made endless after Adoptable had limited it to one
        // play.
        if (c->inSequence) {
            Logger::Log("Tween: the loops of a tween already in a sequence are ignored");
            return self();
        }
        c->loops = count < 0 ? -1 : std::max(count, 1);
        c->loopType = type;
    }
    return self();
}

// Update picks the time step by this flag for the tweens it steps itself. It may be changed while
// the tween runs.
template <class Self>
Self& TweenOps<Self>::SetUpdate(bool unscaledTime) {
    if (auto c = m_Core.lock(); c && !c->killed) c->unscaled = unscaledTime;
    return self();
}

// Fixed once the tween has started, unlike the ease or the callbacks, which can still be changed
// then.
template <class Self>
Self& TweenOps<Self>::SetRelative(bool relative) {
    if (auto c = m_Core.lock(); c && !c->killed && !c->started) c->relative = relative;
    return self();
}

// The target is what Kill, KillTarget and IsTweening look for when they are given an object; the
// getter and setter do not depend on it.
template <class Self>
Self& TweenOps<Self>::SetTarget(GameObject* target) {
    if (auto c = m_Core.lock(); c && !c->killed) c->SetTarget(target);
    return self();
}

// There is one slot for each kind of callback: a second call replaces the first function, and an
// empty one removes it.
template <class Self>
Self& TweenOps<Self>::OnStart(std::function<void()> callback) {
    if (auto c = m_Core.lock(); c && !c->killed) c->onStart = std::move(callback);
    return self();
}

template <class Self>
Self& TweenOps<Self>::OnUpdate(std::function<void()> callback) {
    if (auto c = m_Core.lock(); c && !c->killed) c->onUpdate = std::move(callback);
    return self();
}

template <class Self>
Self& TweenOps<Self>::OnComplete(std::function<void()> callback) {
    if (auto c = m_Core.lock(); c && !c->killed) c->onComplete = std::move(callback);
    return self();
}

namespace {
// Shared by the From overloads. The kind of the value must fit the tween, such as a Vector2 for a
// Vector2 tween; SetFrom returns false on a mismatch, which is logged.
template <class Core>
void ApplyFrom(Core& c, const TweenDetail::FromValue& value) {
    if (c.killed) return;
    if (c.started)
        Logger::Log("Tween: From after the tween started is ignored");
    else if (!c.SetFrom(value))
        Logger::Log("Tween: From value of another kind than the tween's is ignored");
}
}  // namespace

template <class Self>
Self& TweenOps<Self>::From(float value) {
    if (auto c = m_Core.lock()) ApplyFrom(*c, value);
    return self();
}

template <class Self>
Self& TweenOps<Self>::From(Vector2 value) {
    if (auto c = m_Core.lock()) ApplyFrom(*c, value);
    return self();
}

template <class Self>
Self& TweenOps<Self>::From(Vector3 value) {
    if (auto c = m_Core.lock()) ApplyFrom(*c, value);
    return self();
}

template <class Self>
Self& TweenOps<Self>::From(Color value) {
    if (auto c = m_Core.lock()) ApplyFrom(*c, value);
    return self();
}

// The position stays where it is, as Update passes over a tween that is not playing, and Play goes
// on from there. The tween remains active and can still be killed.
template <class Self>
Self& TweenOps<Self>::Pause() {
    if (auto c = m_Core.lock(); c && !c->killed) c->playing = false;
    return self();
}

template <class Self>
Self& TweenOps<Self>::Play() {
    if (auto c = m_Core.lock(); c && !c->killed) c->playing = true;
    return self();
}

template <class Self>
bool TweenOps<Self>::IsActive() const {
    auto c = m_Core.lock();
    return c && !c->killed;
}

// Looks at the flag and not at progress, so a delay that is still running makes no difference
// here.
template <class Self>
bool TweenOps<Self>::IsPlaying() const {
    auto c = m_Core.lock();
    return c && !c->killed && c->playing;
}

// Inside a sequence the request to complete is dropped and the tween is just marked killed. The
// locked pointer keeps the tween alive while its completion callbacks run, even if they release
// the other references.
template <class Self>
void TweenOps<Self>::Kill(bool complete) {
    auto c = m_Core.lock();
    if (!c || c->killed) return;
    if (complete && !c->inSequence)
        TweenDetail::CompleteNow(*c);
    else
        c->MarkKilled();
}

template <class Self>
void TweenOps<Self>::Complete() {
    auto c = m_Core.lock();
    if (!c || c->killed) return;
    if (c->inSequence) {
        Logger::Log("Tween: a tween inside a sequence completes with its sequence");
        return;
    }
    TweenDetail::CompleteNow(*c);
}

// Gives 0 once the tween has been freed. A killed tween that something still holds gives its real
// length.
template <class Self>
float TweenOps<Self>::Duration(bool includeLoops) const {
    auto c = m_Core.lock();
    if (!c) return 0;
    return includeLoops ? c->FullDuration() : c->LoopDuration();
}

// Without loops, the time of the loops already finished is taken off: at position 5 with 2 second
// loops and a LoopAt of 2, the result is 5 - 2 * 2 = 1.
template <class Self>
float TweenOps<Self>::Elapsed(bool includeLoops) const {
    auto c = m_Core.lock();
    if (!c) return 0;
    if (includeLoops) return c->position;
    return c->position - float(c->LoopAt(c->position)) * c->LoopDuration();
}

// The member templates are defined in this source file, so other files can link to them just for
// the handle types listed here. A new handle type needs its own line.
template class TweenOps<TweenHandle>;
template class TweenOps<SequenceHandle>;

namespace {
// A tween can join a sequence once, before it has started, and never contain its sequence.
SequenceCore* OpenSequence(const std::weak_ptr<TweenCore>& sequence) {
    auto c = sequence.lock();
    if (!c || c->killed) return nullptr;
    if (c->started) {
        Logger::Log("Tween: a sequence cannot change after it started");
        return nullptr;
    }
    // The cast is unchecked and relies on the handle having been made from a SequenceCore, as
    // CreateSequence does. The raw pointer does not keep the sequence alive: use it within the
    // call and do not store it.
    return static_cast<SequenceCore*>(c.get());
}

// Checks the tween, then marks it as part of a sequence. The mark comes last, so a refused tween
// is unchanged and the manager keeps stepping it.
std::shared_ptr<TweenCore> Adoptable(SequenceCore& sequence, const std::weak_ptr<TweenCore>& tween) {
    auto t = tween.lock();
    if (!t || t->killed) return nullptr;
    // Null for a plain tween. For a sequence, Contains guards against a ring: if A holds B, adding
    // A to B is refused.
    auto* nested = dynamic_cast<SequenceCore*>(t.get());
    if (t->inSequence || t->started || t.get() == &sequence || (nested && nested->Contains(&sequence))) {
        Logger::Log("Tween: a tween already running or in a sequence cannot be added to one");
        return nullptr;
    }
    if (t->loops < 0) {
        Logger::Log("Tween: a tween inside a sequence cannot loop without end; it plays once");
        t->loops = 1;
    }
    t->inSequence = true;
    return t;
}
}  // namespace

// The sequence is opened before the tween is adopted. The other way round, a closed sequence would
// leave the tween marked, and Update would drop it with nothing left to play it.
SequenceHandle& SequenceHandle::Append(const TweenHandle& tween) {
    if (SequenceCore* s = OpenSequence(m_Core))
        if (auto t = Adoptable(*s, tween.m_Core)) s->AddTween(s->length(), std::move(t));
    return *this;
}

// Differs from Append in the start time alone: lastAt() instead of length(), so the tween need not
// wait for the sequence's present end.
SequenceHandle& SequenceHandle::Join(const TweenHandle& tween) {
    if (SequenceCore* s = OpenSequence(m_Core))
        if (auto t = Adoptable(*s, tween.m_Core)) s->AddTween(s->lastAt(), std::move(t));
    return *this;
}

// The time counts from the start of the sequence and may lie before or after its present end.
SequenceHandle& SequenceHandle::Insert(float atTime, const TweenHandle& tween) {
    if (SequenceCore* s = OpenSequence(m_Core))
        if (auto t = Adoptable(*s, tween.m_Core))
            s->AddTween(TweenDetail::Seconds(atTime, "insert time"), std::move(t));
    return *this;
}

SequenceHandle& SequenceHandle::AppendInterval(float seconds) {
    if (SequenceCore* s = OpenSequence(m_Core)) s->AddInterval(TweenDetail::Seconds(seconds, "interval"));
    return *this;
}

SequenceHandle& SequenceHandle::PrependInterval(float seconds) {
    if (SequenceCore* s = OpenSequence(m_Core)) s->Prepend(TweenDetail::Seconds(seconds, "interval"));
    return *this;
}

// The callback is placed at the length the sequence has now; what is appended later does not move
// it.
SequenceHandle& SequenceHandle::AppendCallback(std::function<void()> callback) {
    if (SequenceCore* s = OpenSequence(m_Core)) s->AddCallback(s->length(), std::move(callback));
    return *this;
}

SequenceHandle& SequenceHandle::InsertCallback(float atTime, std::function<void()> callback) {
    if (SequenceCore* s = OpenSequence(m_Core))
        s->AddCallback(TweenDetail::Seconds(atTime, "callback time"), std::move(callback));
    return *this;
}

TweenManager::TweenManager(Engine& engine) : m_Engine(engine) {}
TweenManager::~TweenManager() = default;

// During Update a new tween goes to m_Added, so m_Tweens does not grow under the loop. It joins
// the list when that Update ends and is stepped from the next one on. The handle is made first
// because the pointer is moved away.
TweenHandle TweenManager::Add(std::shared_ptr<TweenCore> tween) {
    TweenHandle handle(tween);
    (m_Updating ? m_Added : m_Tweens).push_back(std::move(tween));
    return handle;
}

// Fetches the cache line that holds the killed flag, which Update reads first of each tween.
TOLM_FRAME_CODE void TweenManager::Prefetch() const {
    for (const auto& t : m_Tweens) __builtin_prefetch(&t->killed);
}

TOLM_FRAME_CODE void TweenManager::Update(float deltaTime, float unscaledDeltaTime) {
    // A nested call would step tweens twice and erase entries from the list that the outer loop is
    // indexing.
    assert(!m_Updating && "TweenManager::Update called from inside a tween callback");
    m_Updating = true;
    // Indexing, not iterators: nothing is added to m_Tweens while it runs, but callbacks may
    // hold the last reference to a tween, so each is kept alive by a copy for its step.
    for (size_t i = 0; i < m_Tweens.size(); ++i) {
        // A paused one is passed over without the copy, whose count would dirty its line.
        if (const TweenCore& t = *m_Tweens[i]; t.killed || t.inSequence || !t.playing) continue;
        std::shared_ptr<TweenCore> tween = m_Tweens[i];
        // A sequence is stepped here like a plain tween, with one time step chosen by its own
        // flag.
        TweenDetail::Step(*tween, tween->unscaled ? unscaledDeltaTime : deltaTime);
    }
    m_Updating = false;
    // Killing and adopting merely set flags during the loop; the entries go here, when no index
    // into the list is in use.
    std::erase_if(m_Tweens, [](const auto& t) { return t->killed || t->inSequence; });
    for (auto& added : m_Added)
        if (!added->killed && !added->inSequence) m_Tweens.push_back(std::move(added));
    m_Added.clear();
}

// Searches the waiting tweens as well, so one created in a callback of the same frame can be
// found. Tweens inside a sequence are passed over, and the sequence is tested in their place.
template <class Match>
int TweenManager::KillMatching(Match match, bool complete) {
    // Collected first: completion callbacks may create or kill tweens.
    std::vector<std::shared_ptr<TweenCore>> matched;
    for (auto* list : {&m_Tweens, &m_Added})
        for (const auto& t : *list)
            if (!t->killed && !t->inSequence && match(*t)) matched.push_back(t);
    int killed = 0;
    for (const auto& t : matched) {
        // A completion callback may have killed a later match. If three match and the first one's
        // callback kills the third, the result is 2.
        if (t->killed) continue;
        ++killed;
        if (complete)
            TweenDetail::CompleteNow(*t);
        else
            t->MarkKilled();
    }
    return killed;
}

int TweenManager::Kill(std::string_view id, bool complete) {
    return KillMatching([id](const TweenCore& t) { return t.id == id; }, complete);
}

// Matches this one object and not its children; KillTarget can take in the subtree. A null target
// kills nothing.
int TweenManager::Kill(GameObject* target, bool complete) {
    if (!target) return 0;
    const std::vector<GameObject*> objects{target};
    return KillMatching([&objects](const TweenCore& t) { return t.HasTargetIn(objects); }, complete);
}

// Ends the tweens where they are, without completing them.
int TweenManager::KillTarget(GameObject* object, bool includeSubtree) {
    if (!object) return 0;
    std::vector<GameObject*> objects{object};
    // The list grows while it is walked: an object with two children, one of which has a child,
    // takes it from 1 to 3 to 4 entries. An index is used because push_back may move the storage.
    for (size_t i = 0; includeSubtree && i < objects.size(); ++i)
        for (GameObject* child : objects[i]->children()) objects.push_back(child);
    return KillMatching([&objects](const TweenCore& t) { return t.HasTargetIn(objects); }, false);
}

int TweenManager::KillAll(bool complete) {
    return KillMatching([](const TweenCore&) { return true; }, complete);
}

// A paused tween does not count, although it is still active and Kill would find it.
bool TweenManager::IsTweening(std::string_view id) const {
    for (const auto* list : {&m_Tweens, &m_Added})
        for (const auto& t : *list)
            if (!t->killed && !t->inSequence && t->playing && t->id == id) return true;
    return false;
}

bool TweenManager::IsTweening(GameObject* target) const {
    if (!target) return false;
    const std::vector<GameObject*> objects{target};
    for (const auto* list : {&m_Tweens, &m_Added})
        for (const auto& t : *list)
            if (!t->killed && !t->inSequence && t->playing && t->HasTargetIn(objects)) return true;
    return false;
}

// A sequence counts as one, whatever it contains, and paused tweens are left out.
TOLM_FRAME_CODE int TweenManager::activeCount() const {
    int count = 0;
    for (const auto* list : {&m_Tweens, &m_Added})
        for (const auto& t : *list)
            if (!t->killed && !t->inSequence && t->playing) ++count;
    return count;
}

// A name registered again gets the new curve. Tweens that took the old one keep it, since SetEase
// made a copy.
void TweenManager::RegisterCurve(std::string name, AnimationCurve curve) {
    m_Curves.insert_or_assign(std::move(name), std::move(curve));
}

// The pointer leads into the manager's own table, so copy the curve, as SetEase does, rather than
// keep the pointer.
const AnimationCurve* TweenManager::FindCurve(std::string_view name) const {
    auto it = m_Curves.find(name);
    return it == m_Curves.end() ? nullptr : &it->second;
}

namespace {
// Builds the tween without adding it to the manager; the caller passes it to Add. The target
// serves for matching and may be null, as in ToValue.
template <class T>
std::shared_ptr<TweenCore> MakeValue(TweenManager& m, GameObject* target, std::function<T()> get,
                                     std::function<void(T)> set, T end, float duration) {
    assert(get && set && "a tween needs both a getter and a setter");
    auto tween =
        std::make_shared<TweenDetail::ValueTween<T>>(m, std::move(get), std::move(set), end, duration);
    tween->SetTarget(target);
    return tween;
}
}  // namespace

TweenHandle TweenManager::ToFloat(GameObject* target, std::function<float()> get,
                                  std::function<void(float)> set, float end, float duration) {
    return Add(MakeValue<float>(*this, target, std::move(get), std::move(set), end, duration));
}

TweenHandle TweenManager::ToVector2(GameObject* target, std::function<Vector2()> get,
                                    std::function<void(Vector2)> set, Vector2 end, float duration) {
    return Add(MakeValue<Vector2>(*this, target, std::move(get), std::move(set), end, duration));
}

TweenHandle TweenManager::ToVector3(GameObject* target, std::function<Vector3()> get,
                                    std::function<void(Vector3)> set, Vector3 end, float duration) {
    return Add(MakeValue<Vector3>(*this, target, std::move(get), std::move(set), end, duration));
}

TweenHandle TweenManager::ToColor(GameObject* target, std::function<Color()> get,
                                  std::function<void(Color)> set, Color end, float duration) {
    return Add(MakeValue<Color>(*this, target, std::move(get), std::move(set), end, duration));
}

TweenHandle TweenManager::ToAlpha(GameObject* target, std::function<Color()> get,
                                  std::function<void(Color)> set, float alpha, float duration) {
    // Checked here because the lambdas below are never empty themselves, so the check in MakeValue
    // would not notice an empty get or set inside them.
    assert(get && set && "a tween needs both a getter and a setter");
    // The setter reads the colour again at each step and replaces its alpha, so red, green and
    // blue can be changed elsewhere while the fade runs.
    return ToFloat(
        target, [get] { return get().a; }, [get, set](float a) { set(get().WithAlpha(a)); }, alpha, duration);
}

// There is no object to read from, so the current value lives in a float shared by the getter and
// the setter, and freed with them. Having no target, the tween is not found by object; give it an
// id to kill it alone.
TweenHandle TweenManager::ToValue(float from, float to, float duration, std::function<void(float)> onValue) {
    auto value = std::make_shared<float>(from);
    return ToFloat(
        nullptr, [value] { return *value; },
        [value, onValue = std::move(onValue)](float v) {
            *value = v;
            if (onValue) onValue(v);
        },
        to, duration);
}

// The lambdas hold a plain pointer, so the tween must be killed before the object is freed. The
// object is also the target, so KillTarget finds the tween.
TweenHandle TweenManager::Move(GameObject* o, Vector3 world, float duration) {
    assert(o && "Move needs an object");
    return ToVector3(
        o, [o] { return o->position(); }, [o](Vector3 p) { o->SetPosition(p); }, world, duration);
}

// The other axes are read afresh at each step, so MoveX and MoveY can run together: from (0, 0,
// 0), one writes (3, 0, 0) and the other then makes it (3, 4, 0). Move sets the whole vector and
// would overwrite them.
TweenHandle TweenManager::MoveX(GameObject* o, float x, float duration) {
    assert(o && "MoveX needs an object");
    return ToFloat(
        o, [o] { return o->position().x; },
        [o](float v) {
            Vector3 p = o->position();
            o->SetPosition({v, p.y, p.z});
        },
        x, duration);
}

TweenHandle TweenManager::MoveY(GameObject* o, float y, float duration) {
    assert(o && "MoveY needs an object");
    return ToFloat(
        o, [o] { return o->position().y; },
        [o](float v) {
            Vector3 p = o->position();
            o->SetPosition({p.x, v, p.z});
        },
        y, duration);
}

// Works in the parent's space, so the object still follows a parent that moves meanwhile.
TweenHandle TweenManager::LocalMove(GameObject* o, Vector3 local, float duration) {
    assert(o && "LocalMove needs an object");
    return ToVector3(
        o, [o] { return o->localPosition(); }, [o](Vector3 p) { o->SetLocalPosition(p); }, local, duration);
}

TweenHandle TweenManager::LocalMoveX(GameObject* o, float x, float duration) {
    assert(o && "LocalMoveX needs an object");
    return ToFloat(
        o, [o] { return o->localPosition().x; },
        [o](float v) {
            Vector3 p = o->localPosition();
            o->SetLocalPosition({v, p.y, p.z});
        },
        x, duration);
}

TweenHandle TweenManager::LocalMoveY(GameObject* o, float y, float duration) {
    assert(o && "LocalMoveY needs an object");
    return ToFloat(
        o, [o] { return o->localPosition().y; },
        [o](float v) {
            Vector3 p = o->localPosition();
            o->SetLocalPosition({p.x, v, p.z});
        },
        y, duration);
}

// Scales z as well; use ScaleX or ScaleY to leave the other axes alone.
TweenHandle TweenManager::Scale(GameObject* o, float uniform, float duration) {
    return Scale(o, Vector3{uniform, uniform, uniform}, duration);
}

TweenHandle TweenManager::Scale(GameObject* o, Vector3 scale, float duration) {
    assert(o && "Scale needs an object");
    return ToVector3(
        o, [o] { return o->localScale(); }, [o](Vector3 s) { o->SetLocalScale(s); }, scale, duration);
}

// Keeps the present y and z, so it can run beside ScaleY on the same object.
TweenHandle TweenManager::ScaleX(GameObject* o, float x, float duration) {
    assert(o && "ScaleX needs an object");
    return ToFloat(
        o, [o] { return o->localScale().x; },
        [o](float v) {
            Vector3 s = o->localScale();
            o->SetLocalScale({v, s.y, s.z});
        },
        x, duration);
}

TweenHandle TweenManager::ScaleY(GameObject* o, float y, float duration) {
    assert(o && "ScaleY needs an object");
    return ToFloat(
        o, [o] { return o->localScale().y; },
        [o](float v) {
            Vector3 s = o->localScale();
            o->SetLocalScale({s.x, v, s.z});
        },
        y, duration);
}

// Uses a tween type of its own instead of a getter and setter, so it does not pass through
// MakeValue and has to set its target itself.
TweenHandle TweenManager::LocalRotateZ(GameObject* o, float degrees, float duration, RotateMode mode) {
    assert(o && "LocalRotateZ needs an object");
    auto tween = std::make_shared<TweenDetail::RotateTween>(*this, o, degrees, duration, mode);
    tween->SetTarget(o);
    return Add(std::move(tween));
}

TweenHandle TweenManager::ShakeRotation(GameObject* o, float duration, float strength, float vibrato,
                                        float randomness, bool fadeOut) {
    assert(o && "ShakeRotation needs an object");
    auto tween =
        std::make_shared<TweenDetail::ShakeTween>(*this, o, duration, strength, vibrato, randomness, fadeOut);
    tween->SetTarget(o);
    return Add(std::move(tween));
}

// The position is reached through the caller's functions; target just ties the tween to an object
// for Kill and IsTweening.
TweenHandle TweenManager::AnchorPos(GameObject* target, std::function<Vector2()> get,
                                    std::function<void(Vector2)> set, Vector2 end, float duration) {
    return ToVector2(target, std::move(get), std::move(set), end, duration);
}

// The setter calls get() for the y it must keep, so get has to return the present position and not
// one saved earlier.
TweenHandle TweenManager::AnchorPosX(GameObject* target, std::function<Vector2()> get,
                                     std::function<void(Vector2)> set, float x, float duration) {
    assert(get && set && "a tween needs both a getter and a setter");
    return ToFloat(
        target, [get] { return get().x; },
        [get, set](float v) {
            set({v, get().y});
        },
        x, duration);
}

TweenHandle TweenManager::AnchorPosY(GameObject* target, std::function<Vector2()> get,
                                     std::function<void(Vector2)> set, float y, float duration) {
    assert(get && set && "a tween needs both a getter and a setter");
    return ToFloat(
        target, [get] { return get().y; },
        [get, set](float v) {
            set({get().x, v});
        },
        y, duration);
}

// The typed handle is made apart, because Add returns a plain TweenHandle. Fill the sequence
// before Update first starts it; after that OpenSequence refuses changes.
SequenceHandle TweenManager::CreateSequence() {
    auto sequence = std::make_shared<SequenceCore>(*this);
    SequenceHandle handle(sequence);
    Add(std::move(sequence));
    return handle;
}

namespace Tweens {
// Looks the manager up on each call and keeps no pointer, so the functions below need a running
// engine.
TweenManager& Manager() {
    return Engine::Get().tweens();
}
TweenHandle ToFloat(GameObject* target, std::function<float()> get, std::function<void(float)> set, float end,
                    float duration) {
    return Manager().ToFloat(target, std::move(get), std::move(set), end, duration);
}
TweenHandle ToVector2(GameObject* target, std::function<Vector2()> get, std::function<void(Vector2)> set,
                      Vector2 end, float duration) {
    return Manager().ToVector2(target, std::move(get), std::move(set), end, duration);
}
TweenHandle ToVector3(GameObject* target, std::function<Vector3()> get, std::function<void(Vector3)> set,
                      Vector3 end, float duration) {
    return Manager().ToVector3(target, std::move(get), std::move(set), end, duration);
}
TweenHandle ToColor(GameObject* target, std::function<Color()> get, std::function<void(Color)> set, Color end,
                    float duration) {
    return Manager().ToColor(target, std::move(get), std::move(set), end, duration);
}
TweenHandle ToAlpha(GameObject* target, std::function<Color()> get, std::function<void(Color)> set,
                    float alpha, float duration) {
    return Manager().ToAlpha(target, std::move(get), std::move(set), alpha, duration);
}
TweenHandle ToValue(float from, float to, float duration, std::function<void(float)> onValue) {
    return Manager().ToValue(from, to, duration, std::move(onValue));
}
TweenHandle Move(GameObject* o, Vector3 world, float duration) {
    return Manager().Move(o, world, duration);
}
TweenHandle MoveX(GameObject* o, float x, float duration) {
    return Manager().MoveX(o, x, duration);
}
TweenHandle MoveY(GameObject* o, float y, float duration) {
    return Manager().MoveY(o, y, duration);
}
TweenHandle LocalMove(GameObject* o, Vector3 local, float duration) {
    return Manager().LocalMove(o, local, duration);
}
TweenHandle LocalMoveX(GameObject* o, float x, float duration) {
    return Manager().LocalMoveX(o, x, duration);
}
TweenHandle LocalMoveY(GameObject* o, float y, float duration) {
    return Manager().LocalMoveY(o, y, duration);
}
TweenHandle Scale(GameObject* o, float uniform, float duration) {
    return Manager().Scale(o, uniform, duration);
}
TweenHandle Scale(GameObject* o, Vector3 scale, float duration) {
    return Manager().Scale(o, scale, duration);
}
TweenHandle ScaleX(GameObject* o, float x, float duration) {
    return Manager().ScaleX(o, x, duration);
}
TweenHandle ScaleY(GameObject* o, float y, float duration) {
    return Manager().ScaleY(o, y, duration);
}
TweenHandle LocalRotateZ(GameObject* o, float degrees, float duration, RotateMode mode) {
    return Manager().LocalRotateZ(o, degrees, duration, mode);
}
TweenHandle ShakeRotation(GameObject* o, float duration, float strength, float vibrato, float randomness,
                          bool fadeOut) {
    return Manager().ShakeRotation(o, duration, strength, vibrato, randomness, fadeOut);
}
TweenHandle AnchorPos(GameObject* target, std::function<Vector2()> get, std::function<void(Vector2)> set,
                      Vector2 end, float duration) {
    return Manager().AnchorPos(target, std::move(get), std::move(set), end, duration);
}
TweenHandle AnchorPosX(GameObject* target, std::function<Vector2()> get, std::function<void(Vector2)> set,
                       float x, float duration) {
    return Manager().AnchorPosX(target, std::move(get), std::move(set), x, duration);
}
TweenHandle AnchorPosY(GameObject* target, std::function<Vector2()> get, std::function<void(Vector2)> set,
                       float y, float duration) {
    return Manager().AnchorPosY(target, std::move(get), std::move(set), y, duration);
}
SequenceHandle CreateSequence() {
    return Manager().CreateSequence();
}
// Returns how many tweens were ended; a sequence counts as one.
int Kill(std::string_view id, bool complete) {
    return Manager().Kill(id, complete);
}
int Kill(GameObject* target, bool complete) {
    return Manager().Kill(target, complete);
}
bool IsTweening(std::string_view id) {
    return Manager().IsTweening(id);
}
}  // namespace Tweens

}  // namespace Tolm
