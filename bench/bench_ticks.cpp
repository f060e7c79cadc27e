// Benchmark: what a tick of the game's motions costs in a real window, against the floor (a bare
// loop of 1 ms sleeps run beside it) and against an empty Qt window's sleep-and-process loop.
// Prints figures only.
#include "Ticks.h"
#include "Unit1.h"
#include "classic/Application.h"
#include "classic/Random.h"
#include "classic/Sleep.h"
#include "classic/qt/FormWindow.h"

#include <QApplication>
#include <QWidget>

#include <sys/prctl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>

namespace {

using bench::Clock;
using bench::CpuSeconds;
using bench::Floor;
using bench::LongestShuffle;
using bench::Median;
using bench::Ticks;

// One measured stretch: its ticks, the floor's ticks beside it, CPU per tick without the
// floor's own, and how long each tick is awake (from the end of its sleep to the next one),
// on average and for the ticks that repainted the window.
struct Measurement {
    Ticks ticks;
    Ticks floor;
    double cpuPerTickMs = 0;
    double awakeUs = 0;
    double repaintAwakeUs = 0;
    double repaintShare = 0;
};

// What the sleep records of each tick: when it began, when its sleep ended, and how often the
// game's window had been painted by then.
struct TickRecord {
    Clock::time_point start;
    Clock::time_point woken;
    int paints = 0;
};
std::vector<TickRecord>* recording = nullptr;

// Runs `work` with the real sleep, recording each tick, beside a 1 ns-slack floor.
Measurement Measure(const std::function<void()>& work) {
    std::vector<TickRecord> records;
    records.reserve(20000);
    recording = &records;
    Floor floor(1);
    const double cpuStart = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    work();
    const auto end = Clock::now();
    const int endPaints = classic::WidgetOf(*Form1).PaintCount();
    const double cpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
    Measurement m;
    m.floor = floor.Stop();
    recording = nullptr;
    std::vector<Clock::time_point> starts;
    double awake = 0;
    double repaintAwake = 0;
    int repaints = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        starts.push_back(records[i].start);
        const bool last = i + 1 == records.size();
        const double us = std::chrono::duration<double, std::micro>(
                              (last ? end : records[i + 1].start) - records[i].woken)
                              .count();
        awake += us;
        if ((last ? endPaints : records[i + 1].paints) > records[i].paints) {
            repaintAwake += us;
            ++repaints;
        }
    }
    const double n = double(std::max<size_t>(1, records.size()));
    m.ticks = Ticks::From(starts, end);
    m.cpuPerTickMs = (cpu - floor.Cpu()) * 1e3 / n;
    m.awakeUs = awake / n;
    m.repaintAwakeUs = repaints > 0 ? repaintAwake / repaints : 0;
    m.repaintShare = repaints / n;
    return m;
}

// A bare floor alone with the given slack, for `n` ticks.
Ticks FloorAlone(unsigned long slackNs, int n) {
    Floor floor(slackNs);
    std::this_thread::sleep_for(std::chrono::milliseconds(n));
    return floor.Stop();
}

struct Row {
    const char* name;
    std::vector<double> mean, p99, shortest, floorMean, cpu, awake, repaintAwake, repaintShare;
    void Add(const Measurement& m) {
        mean.push_back(m.ticks.Mean());
        p99.push_back(m.ticks.Percentile(0.99));
        shortest.push_back(m.ticks.Shortest());
        floorMean.push_back(m.floor.Mean());
        cpu.push_back(m.cpuPerTickMs);
        awake.push_back(m.awakeUs);
        repaintAwake.push_back(m.repaintAwakeUs);
        repaintShare.push_back(m.repaintShare);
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
        if (recording == nullptr) {
            classic::SystemSleep(ms);
            return;
        }
        TickRecord record{Clock::now(), {}, classic::WidgetOf(*Form1).PaintCount()};
        classic::SystemSleep(ms);
        record.woken = Clock::now();
        recording->push_back(record);
    });
    Form1->Show();
    Pause(300); // let the window manager frame and expose the window

    QWidget empty;
    empty.setFixedSize(656, 347);
    empty.setAttribute(Qt::WA_OpaquePaintEvent);

    const Ticks defaultSlack = FloorAlone(50000, 2000);
    const Ticks fineSlack = FloorAlone(1, 2000);
    std::printf("floor, bare 1 ms sleeps alone: default slack %.4f ms, 1 ns slack %.4f ms "
                "(shortest %.4f ms)\n",
                defaultSlack.Mean(), fineSlack.Mean(), fineSlack.Shortest());

    Row emptyRow{"empty Qt window", {}, {}, {}, {}, {}, {}, {}, {}};
    Row shuffleRow{"shuffle (29 swaps)", {}, {}, {}, {}, {}, {}, {}, {}};
    Row revealRow{"reveal", {}, {}, {}, {}, {}, {}, {}, {}};
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    for (int round = 0; round < rounds; ++round) {
        empty.show();
        Pause(100);
        emptyRow.Add(Measure([] {
            for (int i = 0; i < 2000; ++i) {
                classic::Sleep(1);
                classic::Application().ProcessMessages();
            }
        }));
        empty.hide();
        Pause(100);
        shuffleRow.Add(Measure([] { Form1->ImageStartClick(); }));
        revealRow.Add(Measure([] { Form1->ImageShapka2Click(); }));
    }

    const double emptyCpu = Median(emptyRow.cpu);
    std::printf("medians of %d interleaved rounds; each motion beside a 1 ns-slack floor:\n",
                rounds);
    std::printf("%-20s %8s %8s %8s %8s %7s %9s %7s %9s %18s\n", "", "mean ms", "p99 ms", "shortest",
                "floor ms", "/floor", "CPU/tick", "/empty", "awake", "awake if repainted");
    for (const Row* row : {&emptyRow, &shuffleRow, &revealRow}) {
        const double mean = Median(row->mean);
        const double floorMean = Median(row->floorMean);
        const double cpu = Median(row->cpu);
        std::printf(
            "%-20s %8.4f %8.4f %8.4f %8.4f %7.3f %6.1f us %7.2f %6.1f us %6.1f us (%2.0f %%)\n",
            row->name, mean, Median(row->p99),
            *std::min_element(row->shortest.begin(), row->shortest.end()), floorMean,
            mean / floorMean, cpu * 1e3, cpu / emptyCpu, Median(row->awake),
            Median(row->repaintAwake), 100 * Median(row->repaintShare));
    }
    return 0;
}
