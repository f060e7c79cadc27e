// The X11 side's connection to the display: the screen and the pixel format it draws in, the atoms
// it names, the scale and the primary screen's area the desktop asks for, the program's icon, the
// windows that receive events, and the work posted to the loop. Internal to the classic layer.
#pragma once

#include "classic/soft/Raster.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace classic::x11 {

class SharedSegment;

// Frees what libxcb allocated for an answer or an error.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
// An answer or an error from libxcb, freed with its owner.
template <class T> using Reply = std::unique_ptr<T, FreeReply>;

// The atoms the X11 side names, interned once per connection.
struct Atoms {
    xcb_atom_t wmProtocols = 0;
    xcb_atom_t wmDeleteWindow = 0;
    xcb_atom_t netWmPing = 0;
    xcb_atom_t netWmName = 0;
    xcb_atom_t utf8String = 0;
    xcb_atom_t netWmIcon = 0;
    xcb_atom_t netWmPid = 0;
    xcb_atom_t netWmWindowType = 0;
    xcb_atom_t netWmWindowTypeNormal = 0;
    xcb_atom_t motifWmHints = 0;
    xcb_atom_t resourceManager = 0;
    xcb_atom_t netFrameExtents = 0;
    xcb_atom_t netRequestFrameExtents = 0;
    xcb_atom_t netWmState = 0;
    xcb_atom_t netWmStateFullscreen = 0;
    xcb_atom_t netWmStateMaximizedVert = 0;
    xcb_atom_t netWmStateMaximizedHorz = 0;
};

// A window that takes the events addressed to it.
class EventTarget {
public:
    virtual ~EventTarget() = default;
    // The window's id.
    virtual xcb_window_t Id() const = 0;
    // Handles one event addressed to the window.
    virtual void Handle(const xcb_generic_event_t& event) = 0;
    // Takes the desktop's new scale (device pixels per client pixel).
    virtual void TakeScale(double scale) = 0;
    // Draws every part of the window marked for repainting.
    virtual void Repaint() = 0;
};

// The scale the X resources ask of X clients: Xft.dpi ÷ 96, to the nearest quarter, at least 1;
// 1 when `resources` (the RESOURCE_MANAGER text) names no Xft.dpi.
double ScaleOfResources(std::string_view resources);

// The pixels of the embedded program icon at each size its icon file holds in a bitmap, as
// _NET_WM_ICON holds them: for each, its width, its height, then its rows of non-premultiplied
// 0xAARRGGBB. At 32 it is the 16-colour pixel art, at the others the smooth drawing. It fits in
// one ChangeProperty request of the core protocol, which every X server takes.
std::vector<std::uint32_t> IconProperty();

class Display {
public:
    // Connects to the display `name` (nullptr: the one DISPLAY names); nullptr when no
    // connection can be made or the display offers no true-colour visual to draw with.
    static std::unique_ptr<Display> Open(const char* name);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    xcb_connection_t* Connection() const { return connection_; }
    const xcb_screen_t& Screen() const { return *screen_; }
    const Atoms& Names() const { return atoms_; }
    // The visual, depth and colour map the windows are created with.
    xcb_visualid_t Visual() const { return visual_; }
    std::uint8_t Depth() const { return depth_; }
    xcb_colormap_t Colormap() const { return colormap_; }
    // The pixel value of colour 0xRRGGBB in the windows' visual.
    std::uint32_t PixelOf(std::uint32_t rgb) const;

    // Device pixels per client pixel, as the desktop asks (Xft.dpi).
    double Scale() const { return scale_; }
    // The primary screen's full area, in device pixels.
    PixelRect PrimaryArea() const;

    // Sends the part `area` of `picture` to `window` at the same place, in the server's format:
    // through memory shared with the server where the connection offers it, else through the
    // socket in as few requests as the server's request size allows.
    void PutImage(xcb_window_t window, const Raster& picture, PixelRect area);
    // Whether images go through shared memory; `wanted` false sends them through the socket
    // alone (the two are compared by tests and benchmarks). Returns whether they now do.
    bool UseSharedMemory(bool wanted);

    // Adds or removes a window that takes its events.
    void Add(EventTarget& target);
    void Remove(const EventTarget& target);

    // The application's title, the class part of each window's class ("igra", TITLE).
    const std::string& Title() const { return title_; }
    void SetTitle(std::string_view title) { title_ = title; }

    // Runs `work` from the loop the next time it processes events.
    void Post(std::function<void()> work) { posted_.push_back(std::move(work)); }

    // Handles every waiting event and posted work, each to completion, then draws what is
    // marked for repainting and sends it; returns without waiting. The first protocol error the
    // server sends back is written to the error stream, in one line. False once the connection
    // is broken.
    bool ProcessPending();
    // Waits until an event comes or work is posted, and handles it; false once the connection
    // is broken.
    bool WaitForEvent();
    // Whether the connection is broken.
    bool Broken() const { return xcb_connection_has_error(connection_) != 0; }

private:
    explicit Display(xcb_connection_t* connection, int screen);
    bool ChooseVisual();
    void Dispatch(const xcb_generic_event_t& event);
    // Writes the first error of the connection to the error stream; later ones are not written.
    void ReportError(const xcb_generic_error_t& error);
    void ReadScale();

    xcb_connection_t* connection_;
    xcb_screen_t* screen_ = nullptr;
    Atoms atoms_;
    xcb_visualid_t visual_ = 0;
    std::uint8_t depth_ = 0;
    xcb_colormap_t colormap_ = 0;
    bool ownColormap_ = false;
    // Bits per pixel and byte order of images in the chosen depth, and the visual's masks.
    int bitsPerPixel_ = 32;
    int scanlinePad_ = 32;
    bool msbFirst_ = false;
    std::uint32_t masks_[3] = {0, 0, 0};
    xcb_gcontext_t gc_ = 0;
    double scale_ = 1.0;
    std::string title_;
    bool errorReported_ = false;
    std::vector<EventTarget*> targets_;
    std::deque<std::function<void()>> posted_;
    std::vector<std::uint8_t> image_;
    std::unique_ptr<SharedSegment> shared_;
    bool sharedWanted_ = true;
};

// The application's display; exists while the application object does.
Display& TheDisplay();
// Makes `display` the application's (nullptr: none).
void SetTheDisplay(Display* display);

} // namespace classic::x11
