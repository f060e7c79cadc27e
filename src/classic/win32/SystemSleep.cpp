// The real sleep on Windows: the kernel's Sleep, with the system timer at 1 ms for the program's
// life so that a 1 ms sleep lasts about 1 ms rather than a whole default period of 15.6 ms.
#include "classic/Sleep.h"

#include <windows.h>

#include <timeapi.h>

namespace classic {

namespace {

// Holds the system timer at 1 ms from its construction to the program's end.
struct FineTimer {
    FineTimer() : raised(timeBeginPeriod(1) == TIMERR_NOERROR) {}
    ~FineTimer() {
        if (raised) {
            timeEndPeriod(1);
        }
    }
    FineTimer(const FineTimer&) = delete;
    FineTimer& operator=(const FineTimer&) = delete;
    bool raised;
};

} // namespace

void SystemSleep(unsigned milliseconds) {
    TightenTimerSlack();
    ::Sleep(milliseconds);
}

void TightenTimerSlack() {
    static const FineTimer timer;
}

} // namespace classic
