// What the tick benchmarks share: tick lengths from the instants each tick began, and the floor,
// a bare loop of 1 ms sleeps run on a thread of its own beside what is measured.
#pragma once

#include "classic/Random.h"
#include "classic/Sleep.h"

#include <sys/prctl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <thread>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double CpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Tick lengths in ms, from the instants at which each tick began and the end of the last one.
struct Ticks {
    std::vector<double> lengths;

    static Ticks From(const std::vector<Clock::time_point>& starts, Clock::time_point end) {
        Ticks ticks;
        for (size_t i = 0; i < starts.size(); ++i) {
            const auto next = i + 1 < starts.size() ? starts[i + 1] : end;
            ticks.lengths.push_back(
                std::chrono::duration<double, std::milli>(next - starts[i]).count());
        }
        return ticks;
    }
    double Mean() const {
        double sum = 0;
        for (const double l : lengths) {
            sum += l;
        }
        return lengths.empty() ? 0 : sum / double(lengths.size());
    }
    double Percentile(double p) const {
        std::vector<double> sorted = lengths;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0 : sorted[size_t(p * double(sorted.size() - 1))];
    }
    double Shortest() const {
        return lengths.empty() ? 0 : *std::min_element(lengths.begin(), lengths.end());
    }
};

// A bare loop of 1 ms sleeps on a thread of its own with the given timer slack, running while
// something else is measured, so that both see the same machine.
class Floor {
public:
    explicit Floor(unsigned long slackNs) {
        thread_ = std::thread([this, slackNs] {
            prctl(PR_SET_TIMERSLACK, slackNs, 0UL, 0UL, 0UL);
            const double cpuStart = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            std::vector<Clock::time_point> starts;
            starts.reserve(20000);
            while (!stop_.load()) {
                starts.push_back(Clock::now());
                classic::SystemSleep(1);
            }
            ticks_ = Ticks::From(starts, Clock::now());
            cpu_ = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpuStart;
        });
    }
    // Stops the loop; returns its ticks. `Cpu()` is then the loop's own CPU time in seconds.
    Ticks Stop() {
        stop_.store(true);
        thread_.join();
        return ticks_;
    }
    double Cpu() const { return cpu_; }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
    Ticks ticks_;
    double cpu_ = 0;
};

// Always the same draws: the longest shuffle (29 swaps), its pairs in turn.
class LongestShuffle final : public classic::RandomSource {
public:
    void Seed(std::uint32_t) override {}
    int Below(int n) override { return n == 15 ? 14 : next_++ % n; }

private:
    int next_ = 0;
};

// The middle value of `v` (0 when empty).
inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace bench
