#include "engine/Random.h"

#include <algorithm>
#include <cmath>

namespace Tolm {

namespace {

uint64_t SplitMix64(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

uint64_t Rotl(uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

}  // namespace

void Random::Seed(uint64_t seed) {
    uint64_t x = seed;
    for (auto& word : m_State) word = SplitMix64(x);
}

uint64_t Random::NextU64() {
    const uint64_t result = Rotl(m_State[1] * 5, 7) * 9;
    const uint64_t t = m_State[1] << 17;
    m_State[2] ^= m_State[0];
    m_State[3] ^= m_State[1];
    m_State[1] ^= m_State[2];
    m_State[0] ^= m_State[3];
    m_State[2] ^= t;
    m_State[3] = Rotl(m_State[3], 45);
    return result;
}

int Random::Range(int lo, int hiExclusive) {
    if (hiExclusive <= lo) return lo;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hiExclusive) - lo);
    // Reject the few lowest raw values so that every residue is equally likely.
    const uint64_t threshold = (0 - span) % span;
    uint64_t r = NextU64();
    while (r < threshold) r = NextU64();
    return static_cast<int>(static_cast<int64_t>(lo) + static_cast<int64_t>(r % span));
}

float Random::value() {
    // 24 random bits fill a float's mantissa; dividing by 2^24 - 1 reaches both 0 and 1.
    const uint32_t bits = static_cast<uint32_t>(NextU64() >> 40);
    return static_cast<float>(bits) / 16777215.0f;
}

float Random::Range(float lo, float hi) {
    const float t = value();
    if (!std::isfinite(lo) || !std::isfinite(hi)) return lo;
    // This form gives exactly lo at t = 0 and exactly hi at t = 1.
    const float x = lo * (1.0f - t) + hi * t;
    return std::clamp(x, std::min(lo, hi), std::max(lo, hi));
}

}  // namespace Tolm
