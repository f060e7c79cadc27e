// Sleep: the real wait is std::this_thread::sleep_for, which never returns early.
#include "classic/Sleep.h"

#include <chrono>
#include <thread>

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
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace classic
