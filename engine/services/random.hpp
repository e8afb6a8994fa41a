// Seeded random numbers (--seed), so a headless run repeats exactly.
#pragma once

#include <cstdint>
#include <random>

#include "platform/random.hpp"

namespace bankshot::engine {

class SeededRandom : public Random {
public:
    explicit SeededRandom(std::uint64_t seed) : gen_(seed) {}
    int range_int(int min, int max_exclusive) override;
    float range_float(float min, float max) override;

private:
    std::mt19937_64 gen_;
};

}  // namespace bankshot::engine
