// Random source: uniform integers below a bound, seeded from the time of day; replaceable for
// tests.
#pragma once

#include "classic/Replacement.h"

#include <cstdint>
#include <random>

namespace classic {

// A source of uniformly distributed integers.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    // Restarts the sequence from `seed`: the same seed always gives the same draws.
    virtual void Seed(std::uint32_t seed) = 0;
    // Returns an integer from 0 to n - 1, each equally likely; n is at least 1.
    virtual int Below(int n) = 0;
};

// The default source: a 32-bit Mersenne Twister with unbiased rejection sampling, so the
// draws are the same on every platform and standard library for the same seed.
class MersenneSource final : public RandomSource {
public:
    void Seed(std::uint32_t seed) override { engine_.seed(seed); }
    int Below(int n) override;

private:
    std::mt19937 engine_;
};

// Milliseconds since midnight UTC, from 0 to 86,399,999: the seed Randomize uses.
std::uint32_t TimeOfDayMilliseconds();

// Seeds the current source with the time of day (UTC) to the millisecond.
void Randomize();

// Draws an integer from 0 to n - 1 from the current source, each equally likely; 0 when n < 1.
int Random(int n);

// The source Randomize and Random use now.
RandomSource*& CurrentRandomSource();

// While alive, Randomize and Random use `source` (which must outlive this object).
class ScopedRandomSource : Replacement<RandomSource*> {
public:
    explicit ScopedRandomSource(RandomSource& source)
        : Replacement(CurrentRandomSource(), &source) {}
};

} // namespace classic
