// Benchmark of the X11 side (the X11 program): what a tick of the game's motions costs in a real
// window against the floor, a bare loop of 1 ms sleeps run beside it; the same rounds as the Qt
// side's benchmark, so that the two print side by side. Each round measures the pictures sent
// through shared memory and through the socket in turn. Prints figures only.
#include "Ticks.h"
#include "Unit1.h"
#include "classic/Application.h"
#include "classic/Random.h"
#include "classic/Sleep.h"
#include "classic/Testing.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using bench::Clock;
using bench::CpuSeconds;
using bench::Floor;
using bench::LongestShuffle;
using bench::Median;
using bench::Ticks;

std::vector<Clock::time_point>* recording = nullptr;

// One motion's ticks, the floor's beside them, and CPU per tick without the floor's own.
struct Measurement {
    Ticks ticks;
    Ticks floor;
    double cpuPerTickUs = 0;
};

Measurement Measure(const std::function<void()>& work) {
    std::vector<Clock::time_point> starts;
    starts.reserve(20000);
    recording = &starts;
    Floor floor(1);
    const double cpuStart = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    work();
    const auto end = Clock::now();
    const double cpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
    Measurement m;
    m.floor = floor.Stop();
    recording = nullptr;
    m.ticks = Ticks::From(starts, end);
    m.cpuPerTickUs = (cpu - floor.Cpu()) * 1e6 / double(std::max<std::size_t>(1, starts.size()));
    return m;
}

struct Row {
    const char* name;
    std::vector<double> mean, p99, floorMean, cpu;
    void Add(const Measurement& m) {
        mean.push_back(m.ticks.Mean());
        p99.push_back(m.ticks.Percentile(0.99));
        floorMean.push_back(m.floor.Mean());
        cpu.push_back(m.cpuPerTickUs);
    }
};

} // namespace

int main(int argc, char* argv[]) {
    classic::TApplication application(argc, argv);
    application.Initialize();
    application.SetTitle("Igra");
    application.CreateForm(Form1);
    LongestShuffle random;
    const classic::ScopedRandomSource useRandom(random);
    const classic::ScopedSleep recordedSleep([](unsigned ms) {
        if (recording != nullptr) {
            recording->push_back(Clock::now());
        }
        classic::SystemSleep(ms);
    });
    Form1->Show();
    Pause(300); // let the window manager frame and expose the window

    // The same rounds for each path, interleaved; a path the display lacks is said, not measured.
    struct Path {
        const char* name;
        bool shared;
        Row idle{"idle window", {}, {}, {}, {}};
        Row shuffle{"shuffle (29 swaps)", {}, {}, {}, {}};
        Row reveal{"reveal", {}, {}, {}, {}};
    };
    Path paths[] = {{"through shared memory (MIT-SHM)", true}, {"through the socket", false}};
    const bool sharedOffered = classic::testing::UseSharedMemory(true);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    for (int round = 0; round < rounds; ++round) {
        for (Path& path : paths) {
            if (classic::testing::UseSharedMemory(path.shared) != path.shared) {
                continue;
            }
            path.idle.Add(Measure([] { Pause(2000); }));
            path.shuffle.Add(Measure([] { Form1->ImageStartClick(); }));
            path.reveal.Add(Measure([] { Form1->ImageShapka2Click(); }));
        }
    }
    std::printf("X11 side, medians of %d rounds, the two paths interleaved; each "
                "beside a 1 ns-slack floor:\n",
                rounds);
    for (const Path& path : paths) {
        std::printf("%s\n", path.name);
        if (path.shared && !sharedOffered) {
            std::printf("  not offered by this display\n");
            continue;
        }
        std::printf("  %-20s %8s %8s %8s %7s %9s\n", "", "mean ms", "p99 ms", "floor ms", "/floor",
                    "CPU/tick");
        for (const Row* row : {&path.idle, &path.shuffle, &path.reveal}) {
            const double mean = Median(row->mean);
            const double floorMean = Median(row->floorMean);
            std::printf("  %-20s %8.4f %8.4f %8.4f %7.3f %6.1f us\n", row->name, mean,
                        Median(row->p99), floorMean, mean / floorMean, Median(row->cpu));
        }
    }
    return 0;
}
