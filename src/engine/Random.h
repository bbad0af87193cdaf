// The game's one random source: xoshiro256** seeded through splitmix64, mapped to ranges by our
// own arithmetic so that one seed gives the same numbers with every compiler and library.
#pragma once
#include <array>
#include <cstdint>

namespace Tolm {

class Random {
public:
    explicit Random(uint64_t seed) { Seed(seed); }

    void Seed(uint64_t seed);
    uint64_t NextU64();

    // Uniform in [lo, hiExclusive); lo when hiExclusive <= lo.
    int Range(int lo, int hiExclusive);
    // Uniform in [lo, hi] with both ends reachable (also when hi < lo).
    float Range(float lo, float hi);
    // Uniform in [0, 1], both ends included.
    float value();

private:
    std::array<uint64_t, 4> m_State{};
};

}  // namespace Tolm
