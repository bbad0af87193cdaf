#include "engine/Tween.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <optional>
#include <variant>

#include "engine/Engine.h"
#include "engine/Handle.h"
#include "engine/Logger.h"
#include "engine/Object.h"
#include "engine/Random.h"

namespace Tolm {

namespace TweenDetail {

using FromValue = std::variant<float, Vector2, Vector3, Color>;
constexpr float INFINITE_DURATION = std::numeric_limits<float>::infinity();
constexpr int MAX_SHAKE_SWINGS = 1000;

// Times from callers: negative or not a number means none, so a bad value can neither hang a
// tween nor write NaN into a transform.
float Seconds(float value, std::string_view what) {
    if (std::isfinite(value)) return value > 0 ? value : 0;
    Logger::Log("Tween:", what, "is not a finite number of seconds; 0 is used");
    return 0;
}

// One animation: settings, play state and the position on its own timeline. Subclasses say
// what a position means for the values they write.
class TweenCore {
public:
    explicit TweenCore(TweenManager& manager) : manager(&manager) {}
    virtual ~TweenCore() = default;

    // Seconds of one loop.
    virtual float LoopDuration() const = 0;
    // Reads the start values; runs once, when the tween actually begins.
    virtual void Startup() {}
    // Writes the values of this position (0 to FullDuration()).
    virtual void Goto(float newPosition) { position = newPosition; }
    virtual bool SetFrom(const FromValue&) { return false; }
    virtual bool HasTargetIn(const std::vector<GameObject*>& objects) const {
        return hasTarget && std::find(objects.begin(), objects.end(), targetObject) != objects.end();
    }
    virtual bool TargetsAlive() const { return !hasTarget || target; }
    virtual void MarkKilled() { killed = true; }

    float FullDuration() const {
        if (loops < 0) return LoopDuration() > 0 ? INFINITE_DURATION : 0;
        return LoopDuration() * float(loops);
    }
    int LoopAt(float at) const {
        float d = LoopDuration();
        if (d <= 0) return 0;
        int loop = int(std::floor(at / d));
        if (loops > 0 && loop >= loops) loop = loops - 1;
        return std::max(loop, 0);
    }
    float EaseAt(float t) const {
        if (curve) return curve->Evaluate(t);
        return EvaluateEase(ease, t);
    }
    // Writes are skipped for a target that has died; the tween is then dropped.
    bool CanWrite() {
        if (TargetsAlive()) return true;
        killed = true;
        return false;
    }
    void SetTarget(GameObject* object) {
        hasTarget = object != nullptr;
        targetObject = object;
        target = object ? object->handle() : Handle<GameObject>();
    }
    void Begin() {
        started = true;
        Startup();
        if (onStart && !killed) onStart();
    }

    TweenManager* manager;
    std::string id;
    GameObject* targetObject = nullptr;  // identity only; `target` says whether it lives
    Handle<GameObject> target;
    bool hasTarget = false;
    Ease ease = Ease::OutQuad;
    std::shared_ptr<const AnimationCurve> curve;
    float delay = 0;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    bool unscaled = false;
    bool relative = false;
    std::function<void()> onStart, onUpdate, onComplete;

    bool killed = false;
    bool playing = true;
    bool started = false;
    bool inSequence = false;
    float delayElapsed = 0;
    float position = 0;
};

// Where a value tween is on one loop: which loop, and the eased fraction within it.
struct LoopPoint {
    int loop = 0;
    float eased = 0;
};

LoopPoint Locate(const TweenCore& t, float at) {
    float d = t.LoopDuration();
    LoopPoint p;
    float fraction = 1;
    if (d <= 0) {
        p.loop = std::max(t.loops, 1) - 1;
    } else {
        p.loop = int(std::floor(at / d));
        fraction = at / d - float(p.loop);
        if (t.loops > 0 && p.loop >= t.loops) {
            p.loop = t.loops - 1;
            fraction = 1;
        }
    }
    if (t.loopType == LoopType::Yoyo && p.loop % 2 == 1) fraction = 1 - fraction;
    p.eased = t.EaseAt(Mathf::Clamp01(fraction));
    return p;
}

float Add(float a, float b) {
    return a + b;
}
float Sub(float a, float b) {
    return a - b;
}
float Mul(float a, float k) {
    return a * k;
}
Vector2 Add(Vector2 a, Vector2 b) {
    return a + b;
}
Vector2 Sub(Vector2 a, Vector2 b) {
    return a - b;
}
Vector2 Mul(Vector2 a, float k) {
    return a * k;
}
Vector3 Add(Vector3 a, Vector3 b) {
    return a + b;
}
Vector3 Sub(Vector3 a, Vector3 b) {
    return a - b;
}
Vector3 Mul(Vector3 a, float k) {
    return a * k;
}
Color Add(Color a, Color b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a};
}
Color Sub(Color a, Color b) {
    return {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a};
}
Color Mul(Color a, float k) {
    return {a.r * k, a.g * k, a.b * k, a.a * k};
}

template <class T>
std::optional<T> Convert(const FromValue& from) {
    if (const T* same = std::get_if<T>(&from)) return *same;
    if (const float* f = std::get_if<float>(&from)) {
        if constexpr (std::is_same_v<T, Vector2>) return Vector2{*f, *f};
        if constexpr (std::is_same_v<T, Vector3>) return Vector3{*f, *f, *f};
        if constexpr (std::is_same_v<T, Color>) return Color{*f, *f, *f, *f};
    }
    if constexpr (std::is_same_v<T, Vector3>)
        if (const Vector2* v = std::get_if<Vector2>(&from)) return Vector3(*v);
    if constexpr (std::is_same_v<T, Vector2>)
        if (const Vector3* v = std::get_if<Vector3>(&from)) return v->xy();
    return std::nullopt;
}

template <class T>
class ValueTween : public TweenCore {
public:
    ValueTween(TweenManager& m, std::function<T()> get, std::function<void(T)> set, T end, float duration)
        : TweenCore(m),
          m_Get(std::move(get)),
          m_Set(std::move(set)),
          m_EndGiven(end),
          m_Duration(Seconds(duration, "duration")) {}

    float LoopDuration() const override { return m_Duration; }
    void Startup() override {
        if (!CanWrite()) return;
        m_Start = m_From ? *m_From : m_Get();
        T end = relative ? Add(m_Start, m_EndGiven) : m_EndGiven;
        m_Change = Sub(AdjustEnd(m_Start, end), m_Start);
    }
    void Goto(float newPosition) override {
        position = newPosition;
        if (!CanWrite()) return;
        LoopPoint p = Locate(*this, newPosition);
        float steps = loopType == LoopType::Incremental ? float(p.loop) : 0.0f;
        m_Set(Add(m_Start, Mul(m_Change, p.eased + steps)));
    }
    bool SetFrom(const FromValue& from) override {
        std::optional<T> value = Convert<T>(from);
        if (!value) return false;
        m_From = value;
        if (!started && TargetsAlive()) m_Set(*value);
        return true;
    }

protected:
    virtual T AdjustEnd(T, T end) const { return end; }

private:
    std::function<T()> m_Get;
    std::function<void(T)> m_Set;
    T m_EndGiven;
    std::optional<T> m_From;
    T m_Start{};
    T m_Change{};
    float m_Duration;
};

class RotateTween final : public ValueTween<float> {
public:
    RotateTween(TweenManager& m, GameObject* o, float degrees, float duration, RotateMode mode)
        : ValueTween<float>(
              m, [o] { return o->localRotationZ(); }, [o](float z) { o->SetLocalRotationZ(z); }, degrees,
              duration),
          m_Mode(mode) {}

protected:
    float AdjustEnd(float start, float end) const override {
        if (m_Mode == RotateMode::Full) return end;
        float delta = std::fmod(end - start, 360.0f);
        if (delta > 180) delta -= 360;
        if (delta < -180) delta += 360;
        return start + delta;
    }

private:
    RotateMode m_Mode;
};

// Swings around the start angle through precomputed peaks, drawn from the engine's random
// source when the shake begins, so one seed replays the same shake.
class ShakeTween final : public TweenCore {
public:
    ShakeTween(TweenManager& m, GameObject* o, float duration, float strength, float vibrato,
               float randomness, bool fadeOut)
        : TweenCore(m),
          m_Object(o),
          m_Duration(Seconds(duration, "duration")),
          m_Strength(std::isfinite(strength) ? strength : 0),
          m_Vibrato(vibrato),
          m_Randomness(std::isfinite(randomness) ? Mathf::Clamp(randomness, 0, 180) : 0),
          m_FadeOut(fadeOut) {}

    float LoopDuration() const override { return m_Duration; }
    void Startup() override {
        if (!CanWrite()) return;
        m_Start = m_Object->localRotationZ();
        Random& random = manager->engine().random();
        const float wanted = m_Duration * m_Vibrato;
        const int swings = wanted > 1 ? int(std::lround(std::min(wanted, float(MAX_SHAKE_SWINGS)))) : 1;
        m_Peaks.assign(1, 0.0f);
        float sign = random.value() < 0.5f ? -1.0f : 1.0f;
        for (int i = 0; i < swings; ++i) {
            float amplitude = m_FadeOut ? m_Strength * float(swings - i) / float(swings) : m_Strength;
            float wobble = random.Range(-m_Randomness, m_Randomness) * Mathf::PI / 180;
            m_Peaks.push_back(sign * amplitude * std::cos(wobble));
            sign = -sign;
        }
        m_Peaks.push_back(0.0f);
    }
    void Goto(float newPosition) override {
        position = newPosition;
        if (!CanWrite() || m_Peaks.empty()) return;
        float along = Mathf::Clamp01(Locate(*this, newPosition).eased) * float(m_Peaks.size() - 1);
        size_t i = std::min(size_t(along), m_Peaks.size() - 2);
        float offset = Mathf::Lerp(m_Peaks[i], m_Peaks[i + 1], along - float(i));
        m_Object->SetLocalRotationZ(m_Start + offset);
    }

private:
    GameObject* m_Object;
    float m_Duration, m_Strength, m_Vibrato, m_Randomness;
    bool m_FadeOut;
    float m_Start = 0;
    std::vector<float> m_Peaks;
};

class SequenceCore final : public TweenCore {
public:
    struct Entry {
        float at = 0;
        std::shared_ptr<TweenCore> tween;  // or, when null, a callback
        std::function<void()> callback;
        bool reachedEnd = false;
        float Span() const { return tween ? tween->delay + tween->FullDuration() : 0.0f; }
    };

    explicit SequenceCore(TweenManager& m) : TweenCore(m) { ease = Ease::Linear; }

    float LoopDuration() const override { return m_Length; }
    void Startup() override {
        std::stable_sort(m_Entries.begin(), m_Entries.end(),
                         [](const Entry& a, const Entry& b) { return a.at < b.at; });
    }
    void Goto(float newPosition) override {
        const float d = LoopDuration();
        if (d <= 0) {
            position = newPosition;
            Play(0);
            return;
        }
        int fromLoop = LoopAt(position);
        int toLoop = LoopAt(newPosition);
        position = newPosition;
        if (toLoop > fromLoop) {
            // Finish the loop under way, then enter the new one; loops jumped over entirely are
            // not replayed.
            Play(TimelineAt(fromLoop, d));
            if (killed) return;
            if (loopType != LoopType::Yoyo || (toLoop - fromLoop) % 2 == 0) Rewind();
        }
        Play(TimelineAt(toLoop, Mathf::Clamp(newPosition - float(toLoop) * d, 0, d)));
    }
    bool HasTargetIn(const std::vector<GameObject*>& objects) const override {
        if (TweenCore::HasTargetIn(objects)) return true;
        for (const Entry& e : m_Entries)
            if (e.tween && e.tween->HasTargetIn(objects)) return true;
        return false;
    }
    bool TargetsAlive() const override {
        if (!TweenCore::TargetsAlive()) return false;
        for (const Entry& e : m_Entries)
            if (e.tween && !e.tween->TargetsAlive()) return false;
        return true;
    }
    void MarkKilled() override {
        killed = true;
        for (Entry& e : m_Entries)
            if (e.tween) e.tween->MarkKilled();
    }
    bool Contains(const TweenCore* other) const {
        for (const Entry& e : m_Entries) {
            if (e.tween.get() == other) return true;
            if (auto* nested = dynamic_cast<const SequenceCore*>(e.tween.get());
                nested && nested->Contains(other))
                return true;
        }
        return false;
    }

    void AddTween(float at, std::shared_ptr<TweenCore> tween) {
        m_LastAt = at;
        m_Length = std::max(m_Length, at + tween->delay + tween->FullDuration());
        m_Entries.push_back({at, std::move(tween), nullptr, false});
    }
    void AddCallback(float at, std::function<void()> callback) {
        m_Length = std::max(m_Length, at);
        m_Entries.push_back({at, nullptr, std::move(callback), false});
    }
    void AddInterval(float seconds) { m_Length += seconds; }
    void Prepend(float seconds) {
        for (Entry& e : m_Entries) e.at += seconds;
        m_Length += seconds;
        m_LastAt += seconds;
    }
    float length() const { return m_Length; }
    float lastAt() const { return m_LastAt; }

private:
    // Incremental loops are not defined for a timeline; they play as restarts.
    float TimelineAt(int loop, float local) const {
        return loopType == LoopType::Yoyo && loop % 2 == 1 ? m_Length - local : local;
    }

    // Moves the timeline to `time`. Forwards, children are visited in start order so that a
    // later tween on the same value captures the end of the earlier one; backwards, in reverse.
    void Play(float time) {
        if (time >= m_Time) {
            m_Time = time;
            for (size_t i = 0; i < m_Entries.size() && !killed; ++i) Forward(m_Entries[i], time);
        } else {
            m_Time = time;
            for (size_t i = m_Entries.size(); i-- > 0 && !killed;) Backward(m_Entries[i], time);
        }
    }

    void Forward(Entry& e, float time) {
        float local = time - e.at;
        if (local < 0) return;
        if (!e.tween) {
            if (!e.reachedEnd) {
                e.reachedEnd = true;
                if (e.callback) e.callback();
            }
            return;
        }
        // Copied: a callback may kill this sequence, which keeps its entries alive regardless.
        std::shared_ptr<TweenCore> child = e.tween;
        if (child->killed) return;
        float childPos = local - child->delay;
        if (childPos < 0) return;
        if (!child->TargetsAlive()) {
            killed = true;
            return;
        }
        if (!child->started) child->Begin();
        const float span = child->FullDuration();
        child->Goto(std::min(childPos, span));
        if (child->onUpdate && !killed) child->onUpdate();
        if (childPos >= span && !e.reachedEnd && !killed) {
            e.reachedEnd = true;
            if (child->onComplete) child->onComplete();
        }
    }

    void Backward(Entry& e, float time) {
        float local = time - e.at;
        if (!e.tween) {
            if (local < 0) e.reachedEnd = false;
            return;
        }
        std::shared_ptr<TweenCore> child = e.tween;
        if (child->killed || !child->started) return;
        const float span = child->FullDuration();
        float childPos = local - child->delay;
        child->Goto(Mathf::Clamp(childPos, 0, span));
        if (childPos < span) e.reachedEnd = false;
    }

    // Back to the start values for the next loop; every callback fires again.
    void Rewind() {
        Play(0);
        for (Entry& e : m_Entries) e.reachedEnd = false;
        m_Time = 0;
    }

    std::vector<Entry> m_Entries;
    float m_Length = 0;
    float m_LastAt = 0;
    float m_Time = 0;  // the timeline point last written
};

// The manager's part of a frame for one tween: delay, start, position, callbacks.
void Step(TweenCore& t, float dt) {
    if (t.killed || !t.playing) return;
    if (!(dt > 0) || !std::isfinite(dt)) dt = 0;
    if (!t.TargetsAlive()) {
        t.MarkKilled();
        return;
    }
    if (!t.started) {
        t.delayElapsed += dt;
        if (t.delayElapsed < t.delay) return;
        dt = t.delayElapsed - t.delay;
        t.Begin();
        if (t.killed) return;
    }
    const float full = t.FullDuration();
    float next = t.position + dt;
    // Summed frame times fall a hair short of round durations: 18 frames of 1/60 s end 0.3 s.
    const bool done = next >= full - 1e-5f * std::max(1.0f, full);
    if (done) next = full;
    t.Goto(next);
    if (t.killed) return;
    if (t.onUpdate) t.onUpdate();
    if (done && !t.killed) {
        t.MarkKilled();
        if (t.onComplete) t.onComplete();
    }
}

void CompleteNow(TweenCore& t) {
    if (t.killed) return;
    if (!t.TargetsAlive()) {
        t.MarkKilled();
        return;
    }
    if (!t.started) t.Begin();
    if (t.killed) return;
    float end = t.FullDuration();
    if (std::isinf(end)) end = float(t.LoopAt(t.position) + 1) * t.LoopDuration();
    t.Goto(end);
    if (t.killed) return;
    t.MarkKilled();
    if (t.onComplete) t.onComplete();
}

}  // namespace TweenDetail

using TweenDetail::SequenceCore;
using TweenDetail::TweenCore;

// ---- handles

template <class Self>
Self& TweenOps<Self>::SetEase(Ease ease) {
    if (auto c = m_Core.lock(); c && !c->killed) {
        c->ease = ease;
        c->curve.reset();
    }
    return self();
}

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

template <class Self>
Self& TweenOps<Self>::SetLoops(int count, LoopType type) {
    if (auto c = m_Core.lock(); c && !c->killed && !c->started) {
        if (c->inSequence) {
            Logger::Log("Tween: the loops of a tween already in a sequence are ignored");
            return self();
        }
        c->loops = count < 0 ? -1 : std::max(count, 1);
        c->loopType = type;
    }
    return self();
}

template <class Self>
Self& TweenOps<Self>::SetUpdate(bool unscaledTime) {
    if (auto c = m_Core.lock(); c && !c->killed) c->unscaled = unscaledTime;
    return self();
}

template <class Self>
Self& TweenOps<Self>::SetRelative(bool relative) {
    if (auto c = m_Core.lock(); c && !c->killed && !c->started) c->relative = relative;
    return self();
}

template <class Self>
Self& TweenOps<Self>::SetTarget(GameObject* target) {
    if (auto c = m_Core.lock(); c && !c->killed) c->SetTarget(target);
    return self();
}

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

template <class Self>
bool TweenOps<Self>::IsPlaying() const {
    auto c = m_Core.lock();
    return c && !c->killed && c->playing;
}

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

template <class Self>
float TweenOps<Self>::Duration(bool includeLoops) const {
    auto c = m_Core.lock();
    if (!c) return 0;
    return includeLoops ? c->FullDuration() : c->LoopDuration();
}

template <class Self>
float TweenOps<Self>::Elapsed(bool includeLoops) const {
    auto c = m_Core.lock();
    if (!c) return 0;
    if (includeLoops) return c->position;
    return c->position - float(c->LoopAt(c->position)) * c->LoopDuration();
}

template class TweenOps<TweenHandle>;
template class TweenOps<SequenceHandle>;

// ---- sequences

namespace {
// A tween can join a sequence once, before it has started, and never contain its sequence.
SequenceCore* OpenSequence(const std::weak_ptr<TweenCore>& sequence) {
    auto c = sequence.lock();
    if (!c || c->killed) return nullptr;
    if (c->started) {
        Logger::Log("Tween: a sequence cannot change after it started");
        return nullptr;
    }
    return static_cast<SequenceCore*>(c.get());
}

std::shared_ptr<TweenCore> Adoptable(SequenceCore& sequence, const std::weak_ptr<TweenCore>& tween) {
    auto t = tween.lock();
    if (!t || t->killed) return nullptr;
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

SequenceHandle& SequenceHandle::Append(const TweenHandle& tween) {
    if (SequenceCore* s = OpenSequence(m_Core))
        if (auto t = Adoptable(*s, tween.m_Core)) s->AddTween(s->length(), std::move(t));
    return *this;
}

SequenceHandle& SequenceHandle::Join(const TweenHandle& tween) {
    if (SequenceCore* s = OpenSequence(m_Core))
        if (auto t = Adoptable(*s, tween.m_Core)) s->AddTween(s->lastAt(), std::move(t));
    return *this;
}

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

SequenceHandle& SequenceHandle::AppendCallback(std::function<void()> callback) {
    if (SequenceCore* s = OpenSequence(m_Core)) s->AddCallback(s->length(), std::move(callback));
    return *this;
}

SequenceHandle& SequenceHandle::InsertCallback(float atTime, std::function<void()> callback) {
    if (SequenceCore* s = OpenSequence(m_Core))
        s->AddCallback(TweenDetail::Seconds(atTime, "callback time"), std::move(callback));
    return *this;
}

// ---- manager

TweenManager::TweenManager(Engine& engine) : m_Engine(engine) {}
TweenManager::~TweenManager() = default;

TweenHandle TweenManager::Add(std::shared_ptr<TweenCore> tween) {
    TweenHandle handle(tween);
    (m_Updating ? m_Added : m_Tweens).push_back(std::move(tween));
    return handle;
}

void TweenManager::Update(float deltaTime, float unscaledDeltaTime) {
    assert(!m_Updating && "TweenManager::Update called from inside a tween callback");
    m_Updating = true;
    // Indexing, not iterators: nothing is added to m_Tweens while it runs, but callbacks may
    // hold the last reference to a tween, so each is kept alive by a copy for its step.
    for (size_t i = 0; i < m_Tweens.size(); ++i) {
        std::shared_ptr<TweenCore> tween = m_Tweens[i];
        if (tween->killed || tween->inSequence) continue;
        TweenDetail::Step(*tween, tween->unscaled ? unscaledDeltaTime : deltaTime);
    }
    m_Updating = false;
    std::erase_if(m_Tweens, [](const auto& t) { return t->killed || t->inSequence; });
    for (auto& added : m_Added)
        if (!added->killed && !added->inSequence) m_Tweens.push_back(std::move(added));
    m_Added.clear();
}

template <class Match>
int TweenManager::KillMatching(Match match, bool complete) {
    // Collected first: completion callbacks may create or kill tweens.
    std::vector<std::shared_ptr<TweenCore>> matched;
    for (auto* list : {&m_Tweens, &m_Added})
        for (const auto& t : *list)
            if (!t->killed && !t->inSequence && match(*t)) matched.push_back(t);
    int killed = 0;
    for (const auto& t : matched) {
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

int TweenManager::Kill(GameObject* target, bool complete) {
    if (!target) return 0;
    const std::vector<GameObject*> objects{target};
    return KillMatching([&objects](const TweenCore& t) { return t.HasTargetIn(objects); }, complete);
}

int TweenManager::KillTarget(GameObject* object, bool includeSubtree) {
    if (!object) return 0;
    std::vector<GameObject*> objects{object};
    for (size_t i = 0; includeSubtree && i < objects.size(); ++i)
        for (GameObject* child : objects[i]->children()) objects.push_back(child);
    return KillMatching([&objects](const TweenCore& t) { return t.HasTargetIn(objects); }, false);
}

int TweenManager::KillAll(bool complete) {
    return KillMatching([](const TweenCore&) { return true; }, complete);
}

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

int TweenManager::activeCount() const {
    int count = 0;
    for (const auto* list : {&m_Tweens, &m_Added})
        for (const auto& t : *list)
            if (!t->killed && !t->inSequence && t->playing) ++count;
    return count;
}

void TweenManager::RegisterCurve(std::string name, AnimationCurve curve) {
    m_Curves.insert_or_assign(std::move(name), std::move(curve));
}

const AnimationCurve* TweenManager::FindCurve(std::string_view name) const {
    auto it = m_Curves.find(name);
    return it == m_Curves.end() ? nullptr : &it->second;
}

namespace {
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
    assert(get && set && "a tween needs both a getter and a setter");
    return ToFloat(
        target, [get] { return get().a; }, [get, set](float a) { set(get().WithAlpha(a)); }, alpha, duration);
}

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

TweenHandle TweenManager::Move(GameObject* o, Vector3 world, float duration) {
    assert(o && "Move needs an object");
    return ToVector3(
        o, [o] { return o->position(); }, [o](Vector3 p) { o->SetPosition(p); }, world, duration);
}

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

TweenHandle TweenManager::Scale(GameObject* o, float uniform, float duration) {
    return Scale(o, Vector3{uniform, uniform, uniform}, duration);
}

TweenHandle TweenManager::Scale(GameObject* o, Vector3 scale, float duration) {
    assert(o && "Scale needs an object");
    return ToVector3(
        o, [o] { return o->localScale(); }, [o](Vector3 s) { o->SetLocalScale(s); }, scale, duration);
}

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
    tween->ease = Ease::Linear;  // the swings carry the motion; an ease would bunch them up
    return Add(std::move(tween));
}

TweenHandle TweenManager::AnchorPos(GameObject* target, std::function<Vector2()> get,
                                    std::function<void(Vector2)> set, Vector2 end, float duration) {
    return ToVector2(target, std::move(get), std::move(set), end, duration);
}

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

SequenceHandle TweenManager::CreateSequence() {
    auto sequence = std::make_shared<SequenceCore>(*this);
    SequenceHandle handle(sequence);
    Add(std::move(sequence));
    return handle;
}

// ---- free functions on the running engine

namespace Tweens {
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
