// The real sleep in the browser: the program is suspended (its stack unwound and later rewound
// by ASYNCIFY) while the page waits on a timer, so the page stays responsive and its listeners
// can queue input meanwhile. Page.js chooses the timer: scheduler.postTask with a delay where
// the browser has it, a setTimeout started from a message event elsewhere; either way at least
// the time asked for, never the 4 ms a chain of nested setTimeout calls is held to.
#include "classic/Sleep.h"

#include "classic/web/Page.h"

namespace classic {

void SystemSleep(unsigned milliseconds) {
    igra_sleep(milliseconds);
}

void TightenTimerSlack() {
    // The page's timers have no slack to tighten.
}

} // namespace classic
