// Seeded random numbers, so that a headless run repeats exactly.
#pragma once

namespace bankshot {

class Random {
public:
    virtual ~Random() = default;
    // An integer in [min, max); min when the range is empty.
    virtual int range_int(int min, int max_exclusive) = 0;
    // A float in [min, max], both ends included.
    virtual float range_float(float min, float max) = 0;
};

}  // namespace bankshot
