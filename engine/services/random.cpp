#include "services/random.hpp"

#include <cmath>

namespace bankshot::engine {

int SeededRandom::range_int(int min, int max_exclusive) {
    if (max_exclusive <= min) return min;
    std::uniform_int_distribution<int> dist(min, max_exclusive - 1);
    return dist(gen_);
}

float SeededRandom::range_float(float min, float max) {
    if (!(max > min)) return min;
    // uniform_real_distribution is half-open; widening the top by one ulp
    // lets `max` itself come out.
    const float top = std::nextafter(max, INFINITY);
    std::uniform_real_distribution<float> dist(min, top);
    float v = dist(gen_);
    return v > max ? max : v;
}

}  // namespace bankshot::engine
