/*
 * Turns a progress or a time into an eased value. For named curves EvaluateEase settles both ends
 * itself and hands what lies between to tweeny's formulas or to the elastic ones here. Authored
 * curves lose their non-finite keys and are sorted once, in the constructor, and Evaluate relies
 * on that order for its binary search.
 */
#include "engine/Ease.h"

#include <algorithm>
#include <cmath>

#include <tweeny/easing.h>

#include "engine/Logger.h"
#include "engine/Math.h"

namespace Tolm {

namespace {

// Asks the library for a tween from 0 to 1 over progress t, so its result is the eased fraction
// itself.
template <class Easing>
float Run(const Easing& easing, float t) {
    return easing.run(t, 0.0f, 1.0f);
}

// Penner's elastic with period 0.3 (0.45 in-out); written out because the library snaps to the
// end value from t = 0.999 on, a visible jump on long tweens.
float ElasticIn(float t) {
    constexpr float p = 0.3f;
    // A quarter period of shift puts the sine at its trough at u = 0, so the negated product ends
    // at exactly 1 there.
    constexpr float s = p / 4;
    float u = t - 1;
    return -std::pow(2.0f, 10 * u) * std::sin((u - s) * (2 * Mathf::PI) / p);
}

float ElasticOut(float t) {
    constexpr float p = 0.3f;
    constexpr float s = p / 4;
    // At t = 0 the sine is -1 and the added 1 brings the result to 0; as t grows the power shrinks
    // the swing around 1.
    return std::pow(2.0f, -10 * t) * std::sin((t - s) * (2 * Mathf::PI) / p) + 1;
}

float ElasticInOut(float t) {
    constexpr float p = 0.3f * 1.5f;
    constexpr float s = p / 4;
    // Stretches t to -1..1 so each half has its own formula. Both give 0.5 at u = 0, so the halves
    // meet without a jump.
    float u = t * 2 - 1;
    if (u < 0) return -0.5f * std::pow(2.0f, 10 * u) * std::sin((u - s) * (2 * Mathf::PI) / p);
    return 0.5f * std::pow(2.0f, -10 * u) * std::sin((u - s) * (2 * Mathf::PI) / p) + 1;
}

}  // namespace

// A NaN fails the t > 0 test and so gives 0.
float EvaluateEase(Ease ease, float t) {
    using E = tweeny::easing;
    // Exact ends for every curve: the exponential formulas miss 0 and 1 by about 0.001.
    if (!(t > 0)) return 0;
    if (t >= 1) return 1;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return Run(E::sinusoidalIn, t);
        case Ease::OutSine:
            return Run(E::sinusoidalOut, t);
        case Ease::InOutSine:
            return Run(E::sinusoidalInOut, t);
        case Ease::InQuad:
            return Run(E::quadraticIn, t);
        case Ease::OutQuad:
            return Run(E::quadraticOut, t);
        case Ease::InOutQuad:
            return Run(E::quadraticInOut, t);
        case Ease::InCubic:
            return Run(E::cubicIn, t);
        case Ease::OutCubic:
            return Run(E::cubicOut, t);
        case Ease::InOutCubic:
            return Run(E::cubicInOut, t);
        case Ease::InQuart:
            return Run(E::quarticIn, t);
        case Ease::OutQuart:
            return Run(E::quarticOut, t);
        case Ease::InOutQuart:
            return Run(E::quarticInOut, t);
        case Ease::InQuint:
            return Run(E::quinticIn, t);
        case Ease::OutQuint:
            return Run(E::quinticOut, t);
        case Ease::InOutQuint:
            return Run(E::quinticInOut, t);
        case Ease::InExpo:
            return Run(E::exponentialIn, t);
        case Ease::OutExpo:
            return Run(E::exponentialOut, t);
        case Ease::InOutExpo:
            return Run(E::exponentialInOut, t);
        case Ease::InCirc:
            return Run(E::circularIn, t);
        case Ease::OutCirc:
            return Run(E::circularOut, t);
        case Ease::InOutCirc:
            return Run(E::circularInOut, t);
        case Ease::InBack:
            return Run(E::backIn, t);
        case Ease::OutBack:
            return Run(E::backOut, t);
        case Ease::InOutBack:
            return Run(E::backInOut, t);
        case Ease::InElastic:
            return ElasticIn(t);
        case Ease::OutElastic:
            return ElasticOut(t);
        case Ease::InOutElastic:
            return ElasticInOut(t);
        case Ease::InBounce:
            return Run(E::bounceIn, t);
        case Ease::OutBounce:
            return Run(E::bounceOut, t);
        case Ease::InOutBounce:
            return Run(E::bounceInOut, t);
        case Ease::Custom:
            return t;
    }
    // Reached only with a value outside the enumerators; it moves linearly.
    return t;
}

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys, CurveInterpolation interpolation)
    : m_Keys(std::move(keys)), m_Interpolation(interpolation) {
    // A NaN time would break the ordering the sort and the binary search need, and a non-finite
    // value or tangent would spread into the results.
    const auto bad = [](const Keyframe& k) {
        return !std::isfinite(k.time) || !std::isfinite(k.value) || !std::isfinite(k.inTangent) ||
               !std::isfinite(k.outTangent);
    };
    const size_t before = m_Keys.size();
    m_Keys.erase(std::remove_if(m_Keys.begin(), m_Keys.end(), bad), m_Keys.end());
    if (m_Keys.size() != before) Logger::LogError("AnimationCurve: dropped keys that are not numbers");
    // Stable, so keys sharing a time keep the order they were given in, which makes them a step
    // from the first one's value to the last one's.
    std::stable_sort(m_Keys.begin(), m_Keys.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

float AnimationCurve::Evaluate(float time) const {
    if (m_Keys.empty()) return 0;
    // Written as a negation so that a NaN time also takes the first value instead of reaching the
    // search.
    if (!(time > m_Keys.front().time)) return m_Keys.front().value;
    if (time >= m_Keys.back().time) return m_Keys.back().value;
    // Finds the first key strictly later than time. With keys at 0, 1, 1 and 2, time 1 finds the
    // key at 2, so k0 is the second key at 1 and h is not zero. The two returns above ensure that
    // a key exists on both sides.
    const auto after = std::upper_bound(m_Keys.begin(), m_Keys.end(), time,
                                        [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& k1 = *after;
    const Keyframe& k0 = *(after - 1);
    const float h = k1.time - k0.time;  // > 0: k0.time <= time < k1.time
    const float s = (time - k0.time) / h;
    if (m_Interpolation == CurveInterpolation::Linear) return k0.value + (k1.value - k0.value) * s;
    const float s2 = s * s, s3 = s2 * s;
    // Tangents are slopes per unit of time while s runs from 0 to 1, hence the factor h. With keys
    // (0, 0) and (1, 1) and flat tangents, s = 0.25 gives -2 * 0.015625 + 3 * 0.0625 = 0.15625.
    return (2 * s3 - 3 * s2 + 1) * k0.value + (s3 - 2 * s2 + s) * h * k0.outTangent +
           (-2 * s3 + 3 * s2) * k1.value + (s3 - s2) * h * k1.inTangent;
}

}  // namespace Tolm
