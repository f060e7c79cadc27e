// The real sleep in the browser: the program is suspended (its stack unwound and later rewound
// by ASYNCIFY) while the page waits on a timer, so the page stays responsive and its listeners
// can queue input meanwhile. Page.js starts the timer: a setTimeout started from a message
// event, at least the time asked for, never the 4 ms a chain of nested setTimeout calls is held
// to. While the timer runs, what the last step moved is composed and handed to the page, which
// draws it at its next display frame (at most once a frame, however many ticks it spans): the
// picture a player would see right after the wait, without the drawing's time added to the
// tick.
#include "classic/Sleep.h"

#include "classic/web/FormWindow.h"
#include "classic/web/Page.h"

namespace classic {

void SystemSleep(unsigned milliseconds) {
    igra_sleep_start(milliseconds);
    FormWindow::RepaintAll();
    igra_sleep_finish();
}

void TightenTimerSlack() {
    // The page's timers have no slack to tighten.
}

} // namespace classic
