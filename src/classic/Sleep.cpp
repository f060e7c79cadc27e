// Sleep: the replaceable hook; each window system's side supplies the real wait.
#include "classic/Sleep.h"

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

} // namespace classic
