/*
 * Moves tweens along their timelines and writes the resulting values. Step spends the frame time
 * on the delay first, calls Begin once, then hands the new position to Goto, which for a shake
 * asks Locate for the loop and eased fraction. A sequence does not Step its children: it places
 * them with Begin and Goto from its own timeline and fires their callbacks itself. Callbacks may
 * kill the tween being run, so the killed flag is tested again before work continues.
 */
#include "engine/TweenCore.h"

#include "engine/Engine.h"
#include "engine/FrameCode.h"
#include "engine/Logger.h"
#include "engine/Random.h"

namespace Tolm::TweenDetail {

namespace {
constexpr int MAX_SHAKE_SWINGS = 1000;
}  // namespace

// Negative values become 0 silently; NaN and infinity also become 0, but are logged.
float Seconds(float value, std::string_view what) {
    if (std::isfinite(value)) return value > 0 ? value : 0;
    Logger::Log("Tween:", what, "is not a finite number of seconds; 0 is used");
    return 0;
}

// Splits a position into loop index and eased fraction. With 2 s loops and a count of 3, position
// 6 would fall in loop 3, so it is pinned to loop 2 at fraction 1. A zero-length loop counts as
// finished.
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
    // Flipped before easing, so a backward loop retraces the same curve. Two yoyo loops therefore
    // end at fraction 0.
    if (t.loopType == LoopType::Yoyo && p.loop % 2 == 1) fraction = 1 - fraction;
    p.eased = t.EaseAt(Mathf::Clamp01(fraction));
    return p;
}

// The result may lie outside one turn: from 350 to 10 the remainder is -340, which becomes 20, so
// the end is 370.
float RotateTween::AdjustEnd(float start, float end) const {
    if (m_Mode == RotateMode::Full) return end;
    float delta = std::fmod(end - start, 360.0f);
    if (delta > 180) delta -= 360;
    if (delta < -180) delta += 360;
    return start + delta;
}

ShakeTween::ShakeTween(TweenManager& m, GameObject* o, float duration, float strength, float vibrato,
                       float randomness, bool fadeOut)
    : TweenCore(m),
      m_Object(o),
      m_Duration(Seconds(duration, "duration")),
      m_Strength(std::isfinite(strength) ? strength : 0),
      m_Vibrato(vibrato),
      m_Randomness(std::isfinite(randomness) ? Mathf::Clamp(randomness, 0, 180) : 0),
      m_FadeOut(fadeOut) {
    ease = Ease::Linear;  // the swings carry the motion; an ease would bunch them up
}

// Builds the list of offsets that Goto interpolates, with 0 at both ends so the shake begins and
// finishes at the captured rotation. With fade-out, strength 10 and 5 swings give amplitudes 10,
// 8, 6, 4 and 2, before the random cosine factor.
void ShakeTween::Startup() {
    if (!CanWrite()) return;
    m_Start = m_Object->localRotationZ();
    Random& random = manager->engine().random();
    const float wanted = m_Duration * m_Vibrato;
    // Capped before rounding so the integer conversion stays in range; a NaN or negative product
    // gives one swing.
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

void ShakeTween::Goto(float newPosition) {
    position = newPosition;
    if (!CanWrite() || m_Peaks.empty()) return;
    float along = Mathf::Clamp01(Locate(*this, newPosition).eased) * float(m_Peaks.size() - 1);
    // At the very end the index would be the last entry, so it is held one lower to keep i + 1
    // valid.
    size_t i = std::min(size_t(along), m_Peaks.size() - 2);
    float offset = Mathf::Lerp(m_Peaks[i], m_Peaks[i + 1], along - float(i));
    m_Object->SetLocalRotationZ(m_Start + offset);
}

void SequenceCore::Goto(float newPosition) {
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
        // A yoyo that advanced an odd number of loops turns around where it stands; otherwise the
        // next loop needs the timeline back at 0.
        if (loopType != LoopType::Yoyo || (toLoop - fromLoop) % 2 == 0) Rewind();
    }
    Play(TimelineAt(toLoop, Mathf::Clamp(newPosition - float(toLoop) * d, 0, d)));
}

bool SequenceCore::Contains(const TweenCore* other) const {
    for (const Entry& e : m_Entries) {
        if (e.tween.get() == other) return true;
        if (auto* nested = dynamic_cast<const SequenceCore*>(e.tween.get());
            nested && nested->Contains(other))
            return true;
    }
    return false;
}

// Going back visits entries in reverse, so where tweens share a value the earliest added writes
// last. Equal time counts as forward, which lets entries at time 0 fire on the first call.
void SequenceCore::Play(float time) {
    if (time >= m_Time) {
        m_Time = time;
        for (size_t i = 0; i < m_Entries.size() && !killed; ++i) Forward(m_Entries[i], time);
    } else {
        m_Time = time;
        for (size_t i = m_Entries.size(); i-- > 0 && !killed;) Backward(m_Entries[i], time);
    }
}

// A child starts only when the timeline passes its entry time plus its own delay. One dead target
// kills the whole sequence.
void SequenceCore::Forward(Entry& e, float time) {
    float local = time - e.at;
    if (local < 0) return;
    if (!e.tween) {
        if (!e.reachedEnd) {
            // Set before the call, so the callback cannot be fired again from within itself.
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
        MarkKilled();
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

// Callbacks do not fire backwards; passing before them only arms them again. Children never
// started have nothing to undo.
void SequenceCore::Backward(Entry& e, float time) {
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

void SequenceCore::Rewind() {
    Play(0);
    // Needed for callbacks at time 0, which Backward leaves marked because their local time is not
    // negative.
    for (Entry& e : m_Entries) e.reachedEnd = false;
    m_Time = 0;
}

TOLM_FRAME_CODE void Step(TweenCore& t, float dt) {
    if (t.killed || !t.playing) return;
    if (!(dt > 0) || !std::isfinite(dt)) dt = 0;
    if (!t.TargetsAlive()) {
        t.MarkKilled();
        return;
    }
    if (!t.started) {
        t.delayElapsed += dt;
        if (t.delayElapsed < t.delay) return;
        // Time beyond the delay is carried into the tween: delay 0.5 with 0.58 elapsed starts it
        // at 0.08.
        dt = t.delayElapsed - t.delay;
        t.Begin();
        if (t.killed) return;
    }
    // For an infinite duration the tolerance below makes the limit NaN, the comparison is false
    // and the tween never counts as done.
    const float full = t.FullDuration();
    float next = t.position + dt;
    // Summed frame times fall a hair short of round durations: sixty of 1/60 s end a 1 s tween.
    const bool done = next >= full - 1e-5f * std::max(1.0f, full);
    if (done) next = full;
    t.Goto(next);
    if (t.killed) return;
    if (t.onUpdate) t.onUpdate();
    if (done && !t.killed) {
        // Marked before the callback, so completing the tween again from inside it does nothing.
        t.MarkKilled();
        if (t.onComplete) t.onComplete();
    }
}

// Skips any remaining delay, and runs onComplete but not onUpdate.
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

}  // namespace Tolm::TweenDetail
