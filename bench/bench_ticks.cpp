// Benchmark: what the game's motions cost in a real window, tick by tick: wall time against
// the 1 ms sleep, CPU time, repaints, and the process's peak memory. Prints figures only.
#include "Unit1.h"
#include "classic/Application.h"
#include "classic/FormWidget.h"
#include "classic/Random.h"
#include "classic/Sleep.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <thread>

namespace {

long ticks = 0;

double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Runs `motion` with the real 1 ms sleep and prints its figures per tick.
void Measure(const char* name, const std::function<void()>& motion) {
    const long ticksBefore = ticks;
    const int paintsBefore = Form1->Widget().PaintCount();
    const double cpuBefore = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    motion();
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    const double cpu = CpuSeconds() - cpuBefore;
    const long n = ticks - ticksBefore;
    std::printf("%-22s %6ld ticks  %8.1f ms  %6.3f ms/tick  %6.3f ms CPU/tick  %5d paints\n", name,
                n, wall.count() * 1e3, wall.count() * 1e3 / double(n), cpu * 1e3 / double(n),
                Form1->Widget().PaintCount() - paintsBefore);
}

} // namespace

int main(int argc, char* argv[]) {
    classic::TApplication application(argc, argv);
    application.Initialize();
    application.SetTitle("Igra");
    application.CreateForm(Form1);
    classic::MersenneSource random;
    const classic::ScopedRandomSource useRandom(random);
    const classic::ScopedSleep countedSleep([](unsigned ms) {
        ++ticks;
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    });
    Form1->Show();
    random.Seed(1);
    Pause(300); // let the window manager frame and expose the window

    std::printf("what a tick costs (a tick is a 1 ms sleep, then all pending events):\n");
    Measure("idle pause", [] { Pause(999); });
    Measure("lowering", LowerShapki);
    Measure("20 swaps with pauses", [] {
        for (int i = 0; i < 20; ++i) {
            (i % 3 == 0 ? SwapShapka12 : i % 3 == 1 ? SwapShapka23 : SwapShapka13)();
            Pause(50);
        }
    });
    Measure("reveal", [] {
        CanGuess = true;
        Form1->ImageShapka2Click();
    });
    Measure("a whole turn start", [] { Form1->ImageStartClick(); });

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident memory: %.1f MiB\n", double(usage.ru_maxrss) / 1024.0);
    return 0;
}
