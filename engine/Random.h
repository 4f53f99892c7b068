#pragma once

#include <cstdint>

namespace engine {

/// The game's seeded random source (xoshiro128**). The same seed gives the same sequence on
/// every host, unlike the standard library's distributions.
class Random {
public:
    explicit Random(uint64_t seed = 1) { Seed(seed); }
    void Seed(uint64_t seed);
    uint32_t NextUInt();
    /// Uniform in [0, 1).
    float Value();
    /// Uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive);
    /// Uniform float in [min, max].
    float Range(float min, float max);

private:
    uint32_t s_[4];
};

}  // namespace engine
