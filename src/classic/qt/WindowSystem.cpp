// Window system choice: one question to the Wayland compositor, and the platform it leads to.
#include "classic/qt/WindowSystem.h"

#include <wayland-client.h>

#include <poll.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace classic {

namespace {

// Whether the environment variable `name` is set and not empty.
bool Named(const char* name) {
    const char* const value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Whether the arguments hold Qt's option `option` ("-platform"; Qt also takes "--platform").
bool HasOption(const std::vector<std::string_view>& arguments, std::string_view option) {
    for (std::string_view argument : arguments) {
        if (argument.starts_with("--")) {
            argument.remove_prefix(1);
        }
        if (argument == option) {
            return true;
        }
    }
    return false;
}

void SilentLog(const char* /*format*/, va_list /*arguments*/) {}

void PrintLog(const char* format, va_list arguments) {
    std::vfprintf(stderr, format, arguments);
}

// While alive, libwayland's messages (a missing runtime folder, a refused socket) are dropped:
// the question is ours, and its failure only decides the platform.
class QuietWaylandLog {
public:
    QuietWaylandLog() { wl_log_set_handler_client(SilentLog); }
    ~QuietWaylandLog() { wl_log_set_handler_client(PrintLog); }
    QuietWaylandLog(const QuietWaylandLog&) = delete;
    QuietWaylandLog& operator=(const QuietWaylandLog&) = delete;
};

struct DisplayCloser {
    void operator()(wl_display* display) const { wl_display_disconnect(display); }
};
struct RegistryCloser {
    void operator()(wl_registry* registry) const { wl_registry_destroy(registry); }
};
struct CallbackCloser {
    void operator()(wl_callback* callback) const { wl_callback_destroy(callback); }
};

// What the registry has told so far.
struct Globals {
    bool decorationManager = false;
    bool done = false;
};

void OnGlobal(void* data, wl_registry* /*registry*/, std::uint32_t /*name*/, const char* interface,
              std::uint32_t /*version*/) {
    if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0) {
        static_cast<Globals*>(data)->decorationManager = true;
    }
}

void OnGlobalRemoved(void* /*data*/, wl_registry* /*registry*/, std::uint32_t /*name*/) {}

void OnSyncDone(void* data, wl_callback* /*callback*/, std::uint32_t /*serial*/) {
    static_cast<Globals*>(data)->done = true;
}

constexpr wl_registry_listener registryListener{OnGlobal, OnGlobalRemoved};
constexpr wl_callback_listener syncListener{OnSyncDone};

// Reads and dispatches what the compositor sends until `globals.done`, or until `limit` has
// passed; false on a broken connection or when the time is up.
bool RoundTrip(wl_display* display, const Globals& globals, std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + limit;
    pollfd descriptor{wl_display_get_fd(display), 0, 0};
    while (!globals.done) {
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0) {
                return false;
            }
        }
        // Send the requests; a full socket buffer is waited on like the answer.
        const bool sent = wl_display_flush(display) >= 0;
        if (!sent && errno != EAGAIN) {
            wl_display_cancel_read(display);
            return false;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        descriptor.events = static_cast<short>(sent ? POLLIN : POLLIN | POLLOUT);
        const int ready =
            left.count() > 0 ? poll(&descriptor, 1, static_cast<int>(left.count())) : 0;
        if (ready <= 0) {
            wl_display_cancel_read(display);
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            return false;
        }
        if ((descriptor.revents & POLLIN) != 0) {
            if (wl_display_read_events(display) < 0) {
                return false;
            }
        } else {
            wl_display_cancel_read(display);
        }
        if (wl_display_dispatch_pending(display) < 0) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string ChoosePlatform(const DisplayOffer& offer) {
    if (offer.userChose) {
        return {};
    }
    switch (offer.wayland) {
    case WaylandAnswer::NotOffered:
    case WaylandAnswer::Unknown:
        return {};
    case WaylandAnswer::Unreachable:
        return offer.x11Offered ? "xcb" : "wayland";
    case WaylandAnswer::DrawsTitleBars:
        return offer.x11Offered ? "wayland;xcb" : "wayland";
    case WaylandAnswer::DrawsNoTitleBars:
        return offer.x11Offered ? "xcb;wayland" : "wayland";
    }
    return {};
}

WaylandAnswer AskWayland(std::chrono::milliseconds limit) {
    if (std::getenv("WAYLAND_SOCKET") != nullptr) {
        return WaylandAnswer::Unknown;
    }
    if (!Named("WAYLAND_DISPLAY")) {
        return WaylandAnswer::NotOffered;
    }
    const QuietWaylandLog quiet;
    const std::unique_ptr<wl_display, DisplayCloser> display(wl_display_connect(nullptr));
    if (!display) {
        return WaylandAnswer::Unreachable;
    }
    Globals globals;
    const std::unique_ptr<wl_registry, RegistryCloser> registry(
        wl_display_get_registry(display.get()));
    const std::unique_ptr<wl_callback, CallbackCloser> sync(wl_display_sync(display.get()));
    if (!registry || !sync) {
        return WaylandAnswer::Unreachable;
    }
    wl_registry_add_listener(registry.get(), &registryListener, &globals);
    wl_callback_add_listener(sync.get(), &syncListener, &globals);
    // The compositor lists every global before it answers the sync request.
    if (!RoundTrip(display.get(), globals, limit)) {
        return WaylandAnswer::Unreachable;
    }
    return globals.decorationManager ? WaylandAnswer::DrawsTitleBars
                                     : WaylandAnswer::DrawsNoTitleBars;
}

DisplayOffer ReadDisplayOffer(const std::vector<std::string_view>& arguments,
                              std::chrono::milliseconds limit) {
    DisplayOffer offer;
    offer.userChose = Named("QT_QPA_PLATFORM") || HasOption(arguments, "-platform");
    offer.x11Offered = Named("DISPLAY") || HasOption(arguments, "-display");
    offer.wayland = offer.userChose ? WaylandAnswer::NotOffered : AskWayland(limit);
    return offer;
}

ScopedPlatform::ScopedPlatform(const std::string& platform) {
    if (!platform.empty()) {
        set_ = setenv("QT_QPA_PLATFORM", platform.c_str(), 1) == 0;
    }
}

ScopedPlatform::~ScopedPlatform() {
    if (set_) {
        unsetenv("QT_QPA_PLATFORM");
    }
}

void AvoidBusAutolaunch() {
    if (Named("DBUS_SESSION_BUS_ADDRESS")) {
        return;
    }
    if (const char* const runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr) {
        struct stat status = {};
        const std::string bus = std::string(runtime) + "/bus";
        if (stat(bus.c_str(), &status) == 0 && S_ISSOCK(status.st_mode)) {
            return;
        }
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

} // namespace classic
