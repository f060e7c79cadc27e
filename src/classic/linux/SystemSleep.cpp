// The real sleep on Linux (the Qt side and the X11 side alike): std::this_thread::sleep_for, which
// never returns early, with the thread's timer slack made as small as the kernel allows.
#include "classic/Sleep.h"

#include <chrono>
#include <thread>

#include <sys/prctl.h>

namespace classic {

void SystemSleep(unsigned milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void TightenTimerSlack() {
    // The slack is how late the kernel may end a sleep to group wake-ups; it needs no privilege.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

} // namespace classic
