/*
 * Turns the engine's 64-bit outputs into uniform, ranged and normal values with integer steps and
 * plain floating arithmetic, so results follow the seed alone.
 */
#include "DemoRandom.h"

#include <cmath>

namespace demo {

double DemoRandom::uniform()
{
    // The top 53 bits times 2^-53 give a multiple of 2^-53 in [0, 1).
    return double(engine_() >> 11) * 0x1.0p-53;
}

int DemoRandom::range(int low, int high)
{
    if (high <= low)
        return low;
    return low + int(engine_() % uint64_t(high - low + 1));
}

double DemoRandom::normal()
{
    if (hasSpare_) {
        hasSpare_ = false;
        return spare_;
    }
    double u = 0;
    while (u <= 0)
        u = uniform();
    const double v = uniform();
    const double r = std::sqrt(-2.0 * std::log(u));
    // Box-Muller yields two values per pair of draws; the sine one is kept for the next call.
    spare_ = r * std::sin(2 * M_PI * v);
    hasSpare_ = true;
    return r * std::cos(2 * M_PI * v);
}

uint64_t mixSeed(uint64_t seed, uint64_t salt)
{
    uint64_t z = seed + 0x9E3779B97F4A7C15ull * (salt + 1);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

} // namespace demo
