// Sums of saved counts. A tampered or extreme store can hold any 32-bit value,
// so a credit stops at the limit instead of wrapping (undefined for int).
#pragma once

#include <cstdint>
#include <limits>

namespace bankshot::game {

inline int add_saturated(int a, int b) {
    const std::int64_t sum = std::int64_t(a) + std::int64_t(b);
    if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return int(sum);
}

}  // namespace bankshot::game
