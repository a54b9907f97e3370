// A small deterministic random source: the same seed gives the same market on
// every platform (std's distributions are not portable, mt19937_64 is).
#pragma once

#include <cstdint>
#include <random>

namespace demo {

class DemoRandom {
public:
    explicit DemoRandom(uint64_t seed) : engine_(seed) {}
    double uniform();                           // [0, 1)
    int range(int low, int high);               // [low, high]
    double normal();                            // mean 0, deviation 1
    bool chance(double p) { return uniform() < p; }
    uint64_t bits() { return engine_(); }

private:
    std::mt19937_64 engine_;
    bool hasSpare_ = false;
    double spare_ = 0;
};

uint64_t mixSeed(uint64_t seed, uint64_t salt);

} // namespace demo
