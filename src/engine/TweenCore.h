// Inside the tween manager: what a tween, a shake and a sequence are and how they move along
// their timelines. Game code uses engine/Tween.h.
#pragma once
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/Ease.h"
#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Tween.h"

namespace Tolm::TweenDetail {

using FromValue = std::variant<float, Vector2, Vector3, Color>;
constexpr float INFINITE_DURATION = std::numeric_limits<float>::infinity();

// Times from callers: negative or not a number means none, so a bad value can neither hang a
// tween nor write NaN into a transform.
float Seconds(float value, std::string_view what);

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

LoopPoint Locate(const TweenCore& t, float at);

inline float Add(float a, float b) {
    return a + b;
}
inline float Sub(float a, float b) {
    return a - b;
}
inline float Mul(float a, float k) {
    return a * k;
}
inline Vector2 Add(Vector2 a, Vector2 b) {
    return a + b;
}
inline Vector2 Sub(Vector2 a, Vector2 b) {
    return a - b;
}
inline Vector2 Mul(Vector2 a, float k) {
    return a * k;
}
inline Vector3 Add(Vector3 a, Vector3 b) {
    return a + b;
}
inline Vector3 Sub(Vector3 a, Vector3 b) {
    return a - b;
}
inline Vector3 Mul(Vector3 a, float k) {
    return a * k;
}
inline Color Add(Color a, Color b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a};
}
inline Color Sub(Color a, Color b) {
    return {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a};
}
inline Color Mul(Color a, float k) {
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
    float AdjustEnd(float start, float end) const override;

private:
    RotateMode m_Mode;
};

// Swings around the start angle through precomputed peaks, drawn from the engine's random
// source when the shake begins, so one seed replays the same shake.
class ShakeTween final : public TweenCore {
public:
    ShakeTween(TweenManager& m, GameObject* o, float duration, float strength, float vibrato,
               float randomness, bool fadeOut);

    float LoopDuration() const override { return m_Duration; }
    void Startup() override;
    void Goto(float newPosition) override;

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
    };

    explicit SequenceCore(TweenManager& m) : TweenCore(m) { ease = Ease::Linear; }

    float LoopDuration() const override { return m_Length; }
    void Startup() override {
        std::stable_sort(m_Entries.begin(), m_Entries.end(),
                         [](const Entry& a, const Entry& b) { return a.at < b.at; });
    }
    void Goto(float newPosition) override;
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
    bool Contains(const TweenCore* other) const;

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
    void Play(float time);
    void Forward(Entry& e, float time);
    void Backward(Entry& e, float time);

    // Back to the start values for the next loop; every callback fires again.
    void Rewind();

    std::vector<Entry> m_Entries;
    float m_Length = 0;
    float m_LastAt = 0;
    float m_Time = 0;  // the timeline point last written
};

// The manager's part of a frame for one tween: delay, start, position, callbacks.
void Step(TweenCore& t, float dt);
// Jumps to the end (of the current loop when endless), runs the completion callback, kills.
void CompleteNow(TweenCore& t);

}  // namespace Tolm::TweenDetail
