// Start-up watch: a display that cannot be used ends the program in one sentence, not Qt's abort.
// Internal to the classic layer.
#pragma once

namespace classic {

// Until EndStartupWatch, holds back Qt's messages and keeps what libraries write to the error
// stream. If Qt then reports that no platform could be initialised, writes what the libraries
// wrote (less blank lines) and one sentence saying no display could be opened, and ends the
// program with status 1 at once, running no destructors; any other fatal message passes on.
void BeginStartupWatch();

// Stops the watch: the error stream goes where it went before, and what was held or kept is
// passed on, except Qt's reports of platforms that failed before one worked.
void EndStartupWatch();

} // namespace classic
