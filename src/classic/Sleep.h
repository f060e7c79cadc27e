// Sleep: suspends the program's one thread; tests can replace it to count or skip the waits.
#pragma once

#include "classic/Replacement.h"

#include <functional>

namespace classic {

using SleepFunction = std::function<void(unsigned milliseconds)>;

// Suspends the calling thread for at least `milliseconds` ms, or calls the installed replacement.
void Sleep(unsigned milliseconds);

// The hook Sleep calls; empty means the real, suspending sleep.
SleepFunction& SleepHook();

// While alive, Sleep calls `replacement` instead of suspending the thread.
class ScopedSleep : Replacement<SleepFunction> {
public:
    explicit ScopedSleep(SleepFunction replacement)
        : Replacement(SleepHook(), std::move(replacement)) {}
};

} // namespace classic
