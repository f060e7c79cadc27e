// Sleep: the real wait is std::this_thread::sleep_for, which never returns early.
#include "classic/Sleep.h"

#include <chrono>
#include <thread>

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace classic {

SleepFunction& SleepHook() {
    static SleepFunction hook;
    return hook;
}

void Sleep(unsigned milliseconds) {
    if (const auto& hook = SleepHook()) {
        hook(milliseconds);
        return;
    }
    SystemSleep(milliseconds);
}

void SystemSleep(unsigned milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void TightenTimerSlack() {
#ifdef __linux__
    // The slack is how late the kernel may end a sleep to group wake-ups; it needs no privilege.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
}

} // namespace classic
