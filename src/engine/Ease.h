// Easing curves: the usual named eases and editor-authored keyframe curves.
#pragma once
#include <vector>

namespace Tolm {

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
    Custom,  // a keyframe curve set on the tween; evaluated as Linear without one
};

inline constexpr float BACK_OVERSHOOT = 1.70158f;

// Maps t in [0, 1] (clamped) to the eased value: 0 at t = 0, 1 at t = 1, beyond in between for
// Back and Elastic.
float EvaluateEase(Ease ease, float t);

struct Keyframe {
    float time = 0;
    float value = 0;
    // Slopes for smooth curves (value per unit of time); 0 flattens the curve at the key.
    float inTangent = 0;
    float outTangent = 0;
};

enum class CurveInterpolation { Linear, Smooth };

// An editor curve: keys sorted by time, interpolated linearly or by cubic Hermite segments.
// Before the first key and after the last the end values hold.
class AnimationCurve {
public:
    AnimationCurve() = default;
    AnimationCurve(std::vector<Keyframe> keys, CurveInterpolation interpolation = CurveInterpolation::Smooth);

    float Evaluate(float time) const;
    const std::vector<Keyframe>& keys() const { return m_Keys; }
    CurveInterpolation interpolation() const { return m_Interpolation; }
    bool empty() const { return m_Keys.empty(); }

    static AnimationCurve Linear01() { return AnimationCurve({{0, 0, 1, 1}, {1, 1, 1, 1}}); }
    static AnimationCurve EaseInOut01() { return AnimationCurve({{0, 0}, {1, 1}}); }

private:
    std::vector<Keyframe> m_Keys;
    CurveInterpolation m_Interpolation = CurveInterpolation::Smooth;
};

}  // namespace Tolm
