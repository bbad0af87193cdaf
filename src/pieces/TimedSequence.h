// A time-stamped buffer of samples; the touch input reads its recent tail to spot a flick.
#pragma once
#include <functional>
#include <vector>

#include "engine/Time.h"

namespace Tolm {

template <class T>
class TimedSequence {
public:
    std::vector<T> points;
    std::vector<float> timestamps;  // unscaled seconds, in time order

    void Add(const T& element) { Add(element, float(Time::unscaledTime())); }
    void Add(const T& element, float time) {
        points.push_back(element);
        timestamps.push_back(time);
    }
    void Clear() {
        points.clear();
        timestamps.clear();
    }

    // The trailing entries stamped strictly later than `time`, oldest first; an entry stamped
    // exactly at `time` ends the scan.
    std::vector<T> FindElementsLaterThan(float time) const {
        float ignored;
        return FindElementsLaterThan(time, ignored);
    }
    std::vector<T> FindElementsLaterThan(float time, float& lastTime) const {
        lastTime = time;
        std::vector<T> out;
        for (size_t i = points.size(); i-- > 0 && timestamps[i] > time;) {
            out.push_back(points[i]);
            lastTime = timestamps[i];
        }
        return {out.rbegin(), out.rend()};
    }
    std::vector<T> FindElementsLaterThan(float time, const std::function<bool(const T&)>& predicate) const {
        std::vector<T> out;
        for (size_t i = points.size(); i-- > 0 && timestamps[i] > time;)
            if (predicate(points[i])) out.push_back(points[i]);
        return {out.rbegin(), out.rend()};
    }
};

}  // namespace Tolm
