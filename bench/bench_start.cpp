// Benchmark: starts a program and reports, from the X server's own map event, how long its first
// window took to appear, then its resident memory and the CPU it uses while left alone.
// Usage: bench_start PROGRAM [ARGS...]; prints "mapped_ms rss_kib idle_cpu_ms_per_s".
#include <xcb/xcb.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, FreeDeleter>;

// The instance part of a window's WM_CLASS, or "".
std::string InstanceOf(xcb_connection_t* c, xcb_window_t w) {
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr));
    if (!reply || xcb_get_property_value_length(reply.get()) <= 0) {
        return {};
    }
    const char* value = static_cast<const char*>(xcb_get_property_value(reply.get()));
    return std::string(value, strnlen(value, size_t(xcb_get_property_value_length(reply.get()))));
}

// Whether `w` or a window below it is a viewable window of class instance `instance`.
bool HoldsViewable(xcb_connection_t* c, xcb_window_t w, const std::string& instance) {
    if (InstanceOf(c, w) == instance) {
        const Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
    if (!tree) {
        return false;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        if (HoldsViewable(c, children[i], instance)) {
            return true;
        }
    }
    return false;
}

// User plus system CPU time of a process so far, in clock ticks.
long CpuTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long utime = 0;
    long stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) {
            utime = std::stol(field);
        } else if (i == 15) {
            stime = std::stol(field);
        }
    }
    return utime + stime;
}

long ResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_start PROGRAM [ARGS...]\n");
        return 2;
    }
    xcb_connection_t* const c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "bench_start: cannot connect to the X server named by DISPLAY\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    std::string instance = argv[1];
    instance = instance.substr(instance.rfind('/') + 1);

    const auto started = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        freopen("/dev/null", "w", stderr);
        execv(argv[1], argv + 1);
        _exit(127);
    }
    // Every new top-level window (the window manager's frame, or the program's own window
    // without one) is watched; the program's window counts as mapped once it is viewable.
    double mappedMs = -1;
    const auto deadline = started + std::chrono::seconds(10);
    while (mappedMs < 0 && Clock::now() < deadline) {
        const Reply<xcb_generic_event_t> event(xcb_poll_for_event(c));
        if (!event) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            continue;
        }
        const auto at = Clock::now();
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
            if (HoldsViewable(c, map->window, instance)) {
                mappedMs = std::chrono::duration<double, std::milli>(at - started).count();
            }
        }
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long rss = ResidentKiB(pid);
    const long cpuBefore = CpuTicks(pid);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const double idleMsPerS =
        double(CpuTicks(pid) - cpuBefore) * 1000.0 / double(sysconf(_SC_CLK_TCK)) / 3.0;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    xcb_disconnect(c);
    std::printf("%.1f %ld %.2f\n", mappedMs, rss, idleMsPerS);
    return mappedMs < 0 ? 1 : 0;
}
