// Tweens: values animated over time on scene objects, chained through weak handles, grouped
// in sequences, found again by global text ids and killed by id or by target.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Ease.h"
#include "engine/Math.h"

namespace Tolm {

class Engine;
class GameObject;
class TweenManager;

namespace TweenDetail {
class TweenCore;
}

enum class LoopType {
    Restart,      // every loop runs from the start value again
    Yoyo,         // odd loops run backwards
    Incremental,  // every loop starts where the previous one ended
};

enum class RotateMode {
    Shortest,  // at most half a turn, whichever way is shorter
    Full,      // through the whole difference of the angles: 0 -> 360 spins once
};

// The chainable settings shared by single tweens and sequences. A handle only watches its
// tween: every call on a tween that has finished or was killed does nothing.
template <class Self>
class TweenOps {
public:
    Self& SetEase(Ease ease);
    Self& SetEase(const AnimationCurve& curve);
    // A curve registered with TweenManager::RegisterCurve; an unknown name keeps the current ease.
    Self& SetEase(std::string_view curveName);
    Self& SetId(std::string id);
    Self& SetDelay(float seconds);
    // count -1 loops without end; 0 and 1 both play once.
    Self& SetLoops(int count, LoopType type = LoopType::Restart);
    Self& SetUpdate(bool unscaledTime);
    // The end value is an offset from the start value captured when the tween starts.
    Self& SetRelative(bool relative = true);
    // The object whose death kills the tween; tween helpers on objects set it already.
    Self& SetTarget(GameObject* target);
    Self& OnStart(std::function<void()> callback);
    Self& OnUpdate(std::function<void()> callback);
    Self& OnComplete(std::function<void()> callback);
    // Starts from this value instead of the current one; it is written at once. A single
    // float on a vector or colour tween sets every component.
    Self& From(float value);
    Self& From(Vector2 value);
    Self& From(Vector3 value);
    Self& From(Color value);
    Self& Pause();
    Self& Play();

    bool IsActive() const;
    bool IsPlaying() const;
    // Stops the tween; with complete, it first jumps to its end and runs its completion callback.
    void Kill(bool complete = false);
    void Complete();
    // Seconds without the delay; infinite for endless loops.
    float Duration(bool includeLoops = true) const;
    float Elapsed(bool includeLoops = true) const;

protected:
    TweenOps() = default;
    explicit TweenOps(std::weak_ptr<TweenDetail::TweenCore> core) : m_Core(std::move(core)) {}
    Self& self() { return static_cast<Self&>(*this); }
    std::weak_ptr<TweenDetail::TweenCore> m_Core;

    friend class TweenManager;
    friend class SequenceHandle;
};

class TweenHandle : public TweenOps<TweenHandle> {
public:
    TweenHandle() = default;
    explicit TweenHandle(std::weak_ptr<TweenDetail::TweenCore> core) : TweenOps(std::move(core)) {}
};

// A sequence plays its tweens on one timeline; a tween added to it is no longer updated on its
// own. Tweens and intervals can be added until the sequence starts.
class SequenceHandle : public TweenOps<SequenceHandle> {
public:
    SequenceHandle() = default;
    explicit SequenceHandle(std::weak_ptr<TweenDetail::TweenCore> core) : TweenOps(std::move(core)) {}
    operator TweenHandle() const { return TweenHandle(m_Core); }

    // At the end of the timeline.
    SequenceHandle& Append(const TweenHandle& tween);
    // At the start time of the tween added last.
    SequenceHandle& Join(const TweenHandle& tween);
    SequenceHandle& Insert(float atTime, const TweenHandle& tween);
    SequenceHandle& AppendInterval(float seconds);
    // Shifts everything already added later by the interval.
    SequenceHandle& PrependInterval(float seconds);
    SequenceHandle& AppendCallback(std::function<void()> callback);
    SequenceHandle& InsertCallback(float atTime, std::function<void()> callback);
};

class TweenManager {
public:
    explicit TweenManager(Engine& engine);
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // The tween phase of the frame. Tweens run in creation order; tweens created meanwhile
    // start with the next update, killed ones are dropped after it.
    void Update(float deltaTime, float unscaledDeltaTime);
    // Asks for the lines Update reads first, so that they arrive together (see Engine::Frame).
    void Prefetch() const;

    // Stop without completing, values left where they are. Return how many were killed.
    int Kill(std::string_view id, bool complete = false);
    int Kill(GameObject* target, bool complete = false);
    // Called by the engine when an object is destroyed or returned to the pool.
    int KillTarget(GameObject* object, bool includeSubtree = true);
    int KillAll(bool complete = false);
    bool IsTweening(std::string_view id) const;
    bool IsTweening(GameObject* target) const;
    // Tweens alive and playing, delayed ones included: something will still move.
    int activeCount() const;

    // Editor curves known by name, for SetEase(name).
    void RegisterCurve(std::string name, AnimationCurve curve);
    const AnimationCurve* FindCurve(std::string_view name) const;

    // Generic tweens through accessors; target (may be null) is checked alive before each write.
    TweenHandle ToFloat(GameObject* target, std::function<float()> get, std::function<void(float)> set,
                        float end, float duration);
    TweenHandle ToVector2(GameObject* target, std::function<Vector2()> get, std::function<void(Vector2)> set,
                          Vector2 end, float duration);
    TweenHandle ToVector3(GameObject* target, std::function<Vector3()> get, std::function<void(Vector3)> set,
                          Vector3 end, float duration);
    TweenHandle ToColor(GameObject* target, std::function<Color()> get, std::function<void(Color)> set,
                        Color end, float duration);
    // Only the alpha of a colour moves.
    TweenHandle ToAlpha(GameObject* target, std::function<Color()> get, std::function<void(Color)> set,
                        float alpha, float duration);
    // A value with no owner, reported through the callback each update.
    TweenHandle ToValue(float from, float to, float duration, std::function<void(float)> onValue);

    TweenHandle Move(GameObject* object, Vector3 world, float duration);
    TweenHandle MoveX(GameObject* object, float x, float duration);
    TweenHandle MoveY(GameObject* object, float y, float duration);
    TweenHandle LocalMove(GameObject* object, Vector3 local, float duration);
    TweenHandle LocalMoveX(GameObject* object, float x, float duration);
    TweenHandle LocalMoveY(GameObject* object, float y, float duration);
    TweenHandle Scale(GameObject* object, float uniform, float duration);
    TweenHandle Scale(GameObject* object, Vector3 scale, float duration);
    TweenHandle ScaleX(GameObject* object, float x, float duration);
    TweenHandle ScaleY(GameObject* object, float y, float duration);
    TweenHandle LocalRotateZ(GameObject* object, float degrees, float duration,
                             RotateMode mode = RotateMode::Shortest);
    // Swings the z rotation around its start: vibrato swings per second, each up to strength
    // degrees, varied by randomness degrees; fadeOut shrinks them to nothing. Ends at the start.
    TweenHandle ShakeRotation(GameObject* object, float duration, float strength, float vibrato = 10,
                              float randomness = 90, bool fadeOut = true);
    // A UI rect's anchored position through its accessors.
    TweenHandle AnchorPos(GameObject* target, std::function<Vector2()> get, std::function<void(Vector2)> set,
                          Vector2 end, float duration);
    TweenHandle AnchorPosX(GameObject* target, std::function<Vector2()> get, std::function<void(Vector2)> set,
                           float x, float duration);
    TweenHandle AnchorPosY(GameObject* target, std::function<Vector2()> get, std::function<void(Vector2)> set,
                           float y, float duration);

    SequenceHandle CreateSequence();

    Engine& engine() { return m_Engine; }

private:
    friend class TweenDetail::TweenCore;
    template <class Self>
    friend class TweenOps;
    friend class SequenceHandle;
    TweenHandle Add(std::shared_ptr<TweenDetail::TweenCore> tween);
    template <class Match>
    int KillMatching(Match match, bool complete);

    Engine& m_Engine;
    std::vector<std::shared_ptr<TweenDetail::TweenCore>> m_Tweens;  // creation order
    std::vector<std::shared_ptr<TweenDetail::TweenCore>> m_Added;   // created during an update
    std::map<std::string, AnimationCurve, std::less<>> m_Curves;
    bool m_Updating = false;
};

// Game code reaches the running engine's tweens through these.
namespace Tweens {
TweenManager& Manager();
TweenHandle ToFloat(GameObject* target, std::function<float()> get, std::function<void(float)> set, float end,
                    float duration);
TweenHandle ToVector2(GameObject* target, std::function<Vector2()> get, std::function<void(Vector2)> set,
                      Vector2 end, float duration);
TweenHandle ToVector3(GameObject* target, std::function<Vector3()> get, std::function<void(Vector3)> set,
                      Vector3 end, float duration);
TweenHandle ToColor(GameObject* target, std::function<Color()> get, std::function<void(Color)> set, Color end,
                    float duration);
TweenHandle ToAlpha(GameObject* target, std::function<Color()> get, std::function<void(Color)> set,
                    float alpha, float duration);
TweenHandle ToValue(float from, float to, float duration, std::function<void(float)> onValue);
TweenHandle Move(GameObject* object, Vector3 world, float duration);
TweenHandle MoveX(GameObject* object, float x, float duration);
TweenHandle MoveY(GameObject* object, float y, float duration);
TweenHandle LocalMove(GameObject* object, Vector3 local, float duration);
TweenHandle LocalMoveX(GameObject* object, float x, float duration);
TweenHandle LocalMoveY(GameObject* object, float y, float duration);
TweenHandle Scale(GameObject* object, float uniform, float duration);
TweenHandle Scale(GameObject* object, Vector3 scale, float duration);
TweenHandle ScaleX(GameObject* object, float x, float duration);
TweenHandle ScaleY(GameObject* object, float y, float duration);
TweenHandle LocalRotateZ(GameObject* object, float degrees, float duration,
                         RotateMode mode = RotateMode::Shortest);
TweenHandle ShakeRotation(GameObject* object, float duration, float strength, float vibrato = 10,
                          float randomness = 90, bool fadeOut = true);
TweenHandle AnchorPos(GameObject* target, std::function<Vector2()> get, std::function<void(Vector2)> set,
                      Vector2 end, float duration);
TweenHandle AnchorPosX(GameObject* target, std::function<Vector2()> get, std::function<void(Vector2)> set,
                       float x, float duration);
TweenHandle AnchorPosY(GameObject* target, std::function<Vector2()> get, std::function<void(Vector2)> set,
                       float y, float duration);
SequenceHandle CreateSequence();
int Kill(std::string_view id, bool complete = false);
int Kill(GameObject* target, bool complete = false);
bool IsTweening(std::string_view id);
}  // namespace Tweens

}  // namespace Tolm
