// Sleep: suspends the program's one thread; tests can replace it to count or skip the waits.
#pragma once

#include "classic/Replacement.h"

#include <functional>

namespace classic {

using SleepFunction = std::function<void(unsigned milliseconds)>;

// Suspends the calling thread for at least `milliseconds` ms, or calls the installed replacement.
void Sleep(unsigned milliseconds);

// Suspends the calling thread for at least `milliseconds` ms, whatever replacement is installed.
void SystemSleep(unsigned milliseconds);

// Lets the calling thread's sleeps end as soon after their time as the system can: on Linux the
// timer slack (by default up to 50 us added to every sleep) becomes 1 ns, and threads created
// later inherit it; on Windows the system timer runs at 1 ms from then to the program's end
// (by default a sleep lasts whole periods of 15.6 ms); a page's timers have none to tighten.
// Sleeps never end early either way.
void TightenTimerSlack();

// The hook Sleep calls; empty means the real, suspending sleep.
SleepFunction& SleepHook();

// While alive, Sleep calls `replacement` instead of suspending the thread.
class ScopedSleep : Replacement<SleepFunction> {
public:
    explicit ScopedSleep(SleepFunction replacement)
        : Replacement(SleepHook(), std::move(replacement)) {}
};

} // namespace classic
