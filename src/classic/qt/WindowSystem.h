// Window system choice: which of the offered displays gives the window a title bar of its own.
// Internal to the classic layer (and its tests).
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace classic {

// What the environment's Wayland display answered when asked about title bars.
enum class WaylandAnswer {
    NotOffered,       // no Wayland display is named
    Unknown,          // one is handed over as an open socket, which only its user may read
    Unreachable,      // no connection could be made, or no answer came in time
    DrawsTitleBars,   // the compositor offers to draw the windows' title bars itself
    DrawsNoTitleBars, // it does not: its clients draw their own
};

// What start-up knows before it connects to any display.
struct DisplayOffer {
    bool userChose = false;  // QT_QPA_PLATFORM or -platform names a window system
    bool x11Offered = false; // DISPLAY or -display names an X display
    WaylandAnswer wayland = WaylandAnswer::NotOffered;
};

// The Qt platform list to start with, or "" to leave the choice to Qt. The user's choice always
// stands. A compositor that draws title bars gets a native window; one that does not gives way
// to its X server (Xwayland) when one is offered, where the window manager draws the title bar
// with the caption and a close box only; an unreachable one gives way to any X display.
std::string ChoosePlatform(const DisplayOffer& offer);

// Reads the offer from the environment and the program's arguments; asks the Wayland display,
// if one is named, whether it draws title bars, waiting at most `limit` for the answer. The
// question opens one connection and closes it before returning, and prints nothing.
DisplayOffer ReadDisplayOffer(const std::vector<std::string_view>& arguments,
                              std::chrono::milliseconds limit);

// Asks the Wayland display named by the environment whether its compositor draws title bars
// (whether it offers the xdg decoration manager), waiting at most `limit`.
WaylandAnswer AskWayland(std::chrono::milliseconds limit);

// While alive, Qt's platform is `platform` (when not empty): QT_QPA_PLATFORM holds it, and the
// variable is restored on destruction, so no later process inherits the choice.
class ScopedPlatform {
public:
    explicit ScopedPlatform(const std::string& platform);
    ~ScopedPlatform();
    ScopedPlatform(const ScopedPlatform&) = delete;
    ScopedPlatform& operator=(const ScopedPlatform&) = delete;

private:
    bool set_ = false;
};

// With no session bus in the environment (no address and no socket in the runtime folder),
// points the bus address at nothing, so that a D-Bus connection fails at once instead of
// starting a bus daemon that outlives the program and writes under HOME. A session that has a
// bus is left alone.
void AvoidBusAutolaunch();

} // namespace classic
