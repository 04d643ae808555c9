#pragma once

#include <cstdint>

namespace tamberlo::accuracy
{

/** A tiny fixed generator (SplitMix64), so the evaluation set is the same on every machine and library version. */
class Prng
{
public:
    explicit Prng (uint64_t seed) : state (seed) {}

    uint64_t next()
    {
        uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

    /** Uniform in [0, 1). */
    double unit() { return (double) (next() >> 11) * (1.0 / 9007199254740992.0); }

    double between (double low, double high) { return low + (high - low) * unit(); }

    /** Uniform whole number in [low, high]. */
    int between (int low, int high) { return low + (int) (next() % (uint64_t) (high - low + 1)); }

    bool chance (double probability) { return unit() < probability; }

private:
    uint64_t state;
};

} // namespace tamberlo::accuracy
