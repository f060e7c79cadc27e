// Benchmark of the Windows build (run under Wine or on Windows): the game's tick in a real window
// against a bare loop of 1 ms sleeps, a whole shuffle's length, and for igra.exe started as a
// separate process the time to its window shown and its memory. Prints figures only.
// Usage: bench_windows [IGRA_EXE]
#include "Unit1.h"
#include "classic/Application.h"
#include "classic/Random.h"
#include "classic/Sleep.h"
#include "classic/Testing.h"

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The median and the 99th percentile of the lengths between successive instants.
struct Spread {
    double median = 0;
    double p99 = 0;
};

Spread SpreadOf(const std::vector<Clock::time_point>& instants) {
    std::vector<double> lengths;
    for (std::size_t i = 1; i < instants.size(); ++i) {
        lengths.push_back(Milliseconds(instants[i] - instants[i - 1]));
    }
    std::sort(lengths.begin(), lengths.end());
    if (lengths.empty()) {
        return {};
    }
    return {lengths[lengths.size() / 2], lengths[lengths.size() * 99 / 100]};
}

// A fixed deal and a fixed shuffle of 29 swaps, the longest turn start.
struct FixedDraws : classic::RandomSource {
    int drawn = 0;
    void Seed(std::uint32_t) override {}
    int Below(int n) override { return drawn++ == 1 ? n - 1 : drawn % n; }
};

void GameTicks() {
    FixedDraws draws;
    const classic::ScopedRandomSource useDraws(draws);
    std::vector<Clock::time_point> instants;
    instants.reserve(4000);
    const classic::ScopedSleep recordTicks([&instants](unsigned milliseconds) {
        instants.push_back(Clock::now());
        classic::SystemSleep(milliseconds);
    });
    classic::Application().CreateForm(Form1);
    Form1->Show();
    classic::Application().ProcessMessages();
    const auto start = Clock::now();
    classic::testing::Click(*Form1, 324, 322); // the Start button: lowering and 29 swaps
    const auto end = Clock::now();
    instants.push_back(end);
    const Spread ticks = SpreadOf(instants);
    std::printf("game tick (a turn start, %zu ticks): median %.3f ms, 99%% %.3f ms; the whole "
                "start %.0f ms (%.2f ms a tick)\n",
                instants.size() - 1, ticks.median, ticks.p99, Milliseconds(end - start),
                Milliseconds(end - start) / double(instants.size() - 1));
}

void BareSleeps() {
    std::vector<Clock::time_point> instants;
    for (int i = 0; i <= 2000; ++i) {
        instants.push_back(Clock::now());
        classic::SystemSleep(1);
    }
    const Spread sleeps = SpreadOf(instants);
    std::printf("bare Sleep(1) with the 1 ms timer (2000): median %.3f ms, 99%% %.3f ms\n",
                sleeps.median, sleeps.p99);
}

struct Found {
    DWORD process;
    HWND window = nullptr;
};

// The shown game window of the process, if any.
BOOL CALLBACK FindGameWindow(HWND window, LPARAM l) {
    auto* found = reinterpret_cast<Found*>(l);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (process == found->process && IsWindowVisible(window) && std::wstring(name) == L"IgraForm") {
        found->window = window;
        return FALSE;
    }
    return TRUE;
}

// Starts igra.exe, waits for its window, reads its memory a second later, and closes it.
void StartUp(const std::wstring& program) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::wstring command = L"\"" + program + L"\"";
    const auto start = Clock::now();
    if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
        std::printf("start-up: %ls could not be started\n", program.c_str());
        return;
    }
    Found found{process.dwProcessId};
    while (found.window == nullptr && Clock::now() - start < std::chrono::seconds(20)) {
        EnumWindows(FindGameWindow, reinterpret_cast<LPARAM>(&found));
        Sleep(1);
    }
    const HWND window = found.window;
    const double shown = Milliseconds(Clock::now() - start);
    Sleep(1000);
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory);
    if (window != nullptr) {
        PostMessageW(window, WM_CLOSE, 0, 0);
    }
    WaitForSingleObject(process.hProcess, 10000);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::printf("igra.exe: window shown after %.0f ms; working set %zu KiB (peak %zu KiB), "
                "private %zu KiB; exit status %lu\n",
                shown, memory.WorkingSetSize / 1024, memory.PeakWorkingSetSize / 1024,
                memory.PagefileUsage / 1024, static_cast<unsigned long>(status));
}

} // namespace

int main(int argc, char* argv[]) {
    classic::TApplication application(argc, argv);
    application.Initialize();
    BareSleeps();
    GameTicks();
    BareSleeps();
    if (argc > 1) {
        const int length = MultiByteToWideChar(CP_UTF8, 0, argv[1], -1, nullptr, 0);
        std::wstring program(static_cast<std::size_t>(length), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, argv[1], -1, program.data(), length);
        program.resize(program.size() - 1);
        for (int run = 0; run < 3; ++run) {
            StartUp(program);
        }
    }
    return 0;
}
