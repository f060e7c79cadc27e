// Random source: the default Mersenne Twister, the clock seed and the replaceable current source.
#include "classic/Random.h"

#include <chrono>
#include <limits>

namespace classic {

int MersenneSource::Below(int n) {
    // Rejection sampling: drop the top partial block of the 32-bit range so that every
    // remainder is equally likely.
    const auto bound = static_cast<std::uint32_t>(n);
    const std::uint32_t limit = std::numeric_limits<std::uint32_t>::max() -
                                std::numeric_limits<std::uint32_t>::max() % bound;
    std::uint32_t value = 0;
    do {
        value = static_cast<std::uint32_t>(engine_());
    } while (value >= limit);
    return static_cast<int>(value % bound);
}

std::uint32_t TimeOfDayMilliseconds() {
    using namespace std::chrono;
    const auto now = time_point_cast<milliseconds>(system_clock::now());
    const auto sinceMidnight = now - floor<days>(now);
    return static_cast<std::uint32_t>(sinceMidnight.count());
}

RandomSource*& CurrentRandomSource() {
    static MersenneSource standard;
    static RandomSource* current = &standard;
    return current;
}

void Randomize() {
    CurrentRandomSource()->Seed(TimeOfDayMilliseconds());
}

int Random(int n) {
    return n < 1 ? 0 : CurrentRandomSource()->Below(n);
}

} // namespace classic
