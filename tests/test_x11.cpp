// Tests of what the X11 side reads for itself: the desktop's scale from the X resources, and the
// program's icon at each size for the task bar and the window switcher; where images go in the
// segment shared with the server; and, on the X server DISPLAY names, how it tells the server's
// errors and what it does with a window manager's states.
#include "classic/Application.h"
#include "classic/Form.h"
#include "classic/soft/Raster.h"
#include "classic/x11/Display.h"
#include "classic/x11/FormWindow.h"
#include "classic/x11/SharedSegment.h"
#include "pictures/IconSizes.h"

#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN
#include <doctest/doctest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// What `work` writes to the error stream.
std::string ErrorStreamOf(const std::function<void()>& work) {
    std::FILE* const file = std::tmpfile();
    REQUIRE(file != nullptr);
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(fileno(file), STDERR_FILENO);
    work();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::rewind(file);
    std::string said;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        said.push_back(static_cast<char>(c));
    }
    std::fclose(file);
    return said;
}

// The atom `name` on connection `c`.
xcb_atom_t AtomOf(xcb_connection_t* c, std::string_view name) {
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data()),
            nullptr),
        &std::free);
    REQUIRE(reply);
    return reply->atom;
}

} // namespace

TEST_CASE("the scale is Xft.dpi over 96, to the nearest quarter, never below 1") {
    struct Case {
        std::string_view resources;
        double scale;
    };
    const Case cases[] = {
        {"", 1.0},
        {"Xft.antialias:\t1\n", 1.0},
        {"Xft.dpi:\t96\n", 1.0},
        {"Xft.dpi:\t120\n", 1.25},
        {"Xft.dpi: 144", 1.5},
        {"Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 2.0},
        {"Xft.dpi:\t192.0\n", 2.0},
        {"Xft.dpi:\t106\n", 1.0}, // GNOME's text scaling of 1.1: not a screen's scale
        {"Xft.dpi:\t288\n", 3.0},
        {"Xft.dpi:\t72\n", 1.0},    // below 96: never smaller than the design
        {"Xft.dpi:\tlarge\n", 1.0}, // not a number
        {"Xft.dpi:\t-192\n", 1.0},
        {"Xft.dpi:\t99999\n", 1.0},                  // beyond any screen
        {"Xft.dpix:\t192\nMy.Xft.dpi:\t192\n", 1.0}, // other resources' names
    };
    for (const Case& c : cases) {
        CAPTURE(c.resources);
        CHECK(classic::x11::ScaleOfResources(c.resources) == c.scale);
    }
}

// The property's pictures: each side with its pixels.
struct IconPicture {
    std::uint32_t side;
    std::vector<std::uint32_t> pixels;
};

TEST_CASE("the icon: the pixel art at 32, the smooth drawing at the other sizes, in one request") {
    const std::vector<std::uint32_t> icon = classic::x11::IconProperty();
    std::vector<IconPicture> pictures;
    std::size_t at = 0;
    while (at + 2 <= icon.size()) {
        const std::uint32_t width = icon[at];
        const std::uint32_t height = icon[at + 1];
        REQUIRE(width == height);
        const auto first = icon.begin() + static_cast<std::ptrdiff_t>(at + 2);
        at += 2 + std::size_t{width} * height;
        REQUIRE(at <= icon.size());
        pictures.push_back({width, {first, icon.begin() + static_cast<std::ptrdiff_t>(at)}});
    }
    CHECK(at == icon.size());
    // ChangeProperty is 6 four-byte units before the data; a core request is at most 65535.
    CHECK(icon.size() + 6 <= 65535);

    // One picture at each size of the smooth drawing's table (at 32 the pixel art in its place).
    std::vector<std::uint32_t> sizes;
    for (const IconPicture& picture : pictures) {
        sizes.push_back(picture.side);
    }
    std::sort(sizes.begin(), sizes.end());
    CHECK(sizes == std::vector<std::uint32_t>(std::begin(pictures::kIconBgraSizes),
                                              std::end(pictures::kIconBgraSizes)));
    CHECK(std::find(sizes.begin(), sizes.end(), 128u) != sizes.end());

    for (const IconPicture& picture : pictures) {
        CAPTURE(picture.side);
        const auto alpha = [](std::uint32_t p) { return p >> 24; };
        std::set<std::uint32_t> opaque;
        bool partlyClear = false;
        for (const std::uint32_t p : picture.pixels) {
            if (alpha(p) == 0xFF) {
                opaque.insert(p);
            }
            partlyClear = partlyClear || (alpha(p) != 0 && alpha(p) != 0xFF);
        }
        // Fully transparent around the drawing, opaque inside it.
        CHECK(alpha(picture.pixels.front()) == 0);
        CHECK(!opaque.empty());
        if (picture.side == 32) {
            // The pixel art, as the Qt program shows it: each pixel opaque or clear, in at most
            // 16 colours, the stalks' green among them.
            CHECK(!partlyClear);
            CHECK(opaque.size() <= 16);
            CHECK(opaque.count(0xFF008000u) == 1);
        } else {
            // The smooth drawing: shaded, its edges blended into transparency.
            CHECK(partlyClear);
            CHECK(opaque.size() > 16);
        }
    }
}

TEST_CASE("the server's first error is told in one line, with its code and opcodes") {
    const std::unique_ptr<classic::x11::Display> display = classic::x11::Display::Open(nullptr);
    REQUIRE_MESSAGE(display, "no X server on DISPLAY (the test runs under on-xvfb.sh)");
    xcb_connection_t* const c = display->Connection();
    const xcb_window_t root = display->Screen().root;
    const std::string said = ErrorStreamOf([&] {
        // An input-only window with a background: BadMatch (8) of CreateWindow (1).
        const std::uint32_t background = 0;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, xcb_generate_id(c), root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL,
                          &background);
        // A window that does not exist: BadWindow (3) of MapWindow (8), and of DestroyWindow (4)
        // after the loop has run once.
        const xcb_window_t missing = xcb_generate_id(c);
        xcb_map_window(c, missing);
        // A round trip: both errors have come when its reply has.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        CHECK(display->ProcessPending());
        xcb_destroy_window(c, missing);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        CHECK(display->ProcessPending());
    });
    CHECK(said ==
          "The display refused a request: error 8 (BadMatch), major opcode 1, minor opcode 0.\n");
}

TEST_CASE("fullscreen and maximised states a window manager gives are asked back, no other") {
    int argc = 1;
    char name[] = "test_x11";
    char* argv[] = {name, nullptr};
    classic::TApplication application(argc, argv);
    classic::TForm form;
    form.SetClientSize(656, 347);
    form.Show();
    application.ProcessMessages();
    const xcb_window_t window = classic::WidgetOf(form).Id();
    // A second connection plays the window manager: it sets the states and takes the requests
    // sent to the root window.
    xcb_connection_t* const c = xcb_connect(nullptr, nullptr);
    REQUIRE(xcb_connection_has_error(c) == 0);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const std::uint32_t redirect = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &redirect);
    const xcb_atom_t state = AtomOf(c, "_NET_WM_STATE");
    const std::vector<xcb_atom_t> oversized{AtomOf(c, "_NET_WM_STATE_FULLSCREEN"),
                                            AtomOf(c, "_NET_WM_STATE_MAXIMIZED_VERT"),
                                            AtomOf(c, "_NET_WM_STATE_MAXIMIZED_HORZ")};
    const xcb_atom_t above = AtomOf(c, "_NET_WM_STATE_ABOVE");
    // Gives the window `states`, then collects the states it asks off, for `time` (a bound
    // wait: each message asks one off, and the rest of the time shows that nothing else comes).
    const auto askedOff = [&](const std::vector<xcb_atom_t>& states,
                              std::chrono::milliseconds time) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(states.size()), states.data());
        xcb_flush(c);
        std::vector<xcb_atom_t> removed;
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end) {
            application.ProcessMessages();
            while (xcb_generic_event_t* const event = xcb_poll_for_event(c)) {
                const auto& message = *reinterpret_cast<const xcb_client_message_event_t*>(event);
                if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE && message.type == state &&
                    message.window == window && message.format == 32) {
                    CHECK(message.data.data32[0] == 0); // remove
                    removed.push_back(message.data.data32[1]);
                    removed.push_back(message.data.data32[2]);
                }
                std::free(event);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::erase(removed, xcb_atom_t{XCB_ATOM_NONE});
        std::sort(removed.begin(), removed.end());
        return removed;
    };
    std::vector<xcb_atom_t> states = oversized;
    states.insert(states.begin() + 1, above);
    std::vector<xcb_atom_t> expected = oversized;
    std::sort(expected.begin(), expected.end());
    CHECK(askedOff(states, std::chrono::milliseconds(1500)) == expected);
    // A window manager that keeps the states and writes them again is not asked again...
    CHECK(askedOff(states, std::chrono::milliseconds(500)).empty());
    // ...until they have gone and come back.
    CHECK(askedOff({above}, std::chrono::milliseconds(300)).empty());
    CHECK(askedOff({oversized[0]}, std::chrono::milliseconds(1000)) ==
          std::vector<xcb_atom_t>{oversized[0]});
    xcb_disconnect(c);
}

TEST_CASE("images go through shared memory again once a server that stalled has read them") {
    const std::unique_ptr<classic::x11::Display> display = classic::x11::Display::Open(nullptr);
    REQUIRE_MESSAGE(display, "no X server on DISPLAY (the test runs under on-xvfb.sh)");
    REQUIRE_MESSAGE(display->UseSharedMemory(true), "the X server offers no shared memory");
    xcb_connection_t* const c = display->Connection();
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t colormap = display->Colormap();
    xcb_create_window(c, display->Depth(), window, display->Screen().root, 0, 0, 100, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, display->Visual(), XCB_CW_COLORMAP, &colormap);
    const classic::Raster picture(100, 100, 0x336699);
    const classic::PixelRect all{0, 0, 100, 100};
    // One image before: the server's request size is asked once, with a round trip.
    display->PutImage(window, picture, all);
    // Another client grabs the server, which then reads nothing of the game's: once the images
    // sent fill the segment, the next waits for the server in vain and goes through the socket
    // (40 KB, which the socket takes without the server reading it).
    xcb_connection_t* const other = xcb_connect(nullptr, nullptr);
    REQUIRE(xcb_connection_has_error(other) == 0);
    xcb_grab_server(other);
    std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
    int sent = 0;
    while (display->UseSharedMemory(true) && sent < 200) {
        display->PutImage(window, picture, all);
        ++sent;
    }
    CHECK_FALSE(display->UseSharedMemory(true));
    xcb_ungrab_server(other);
    xcb_flush(other);
    // Let go, the server reads what it was sent; the next images go through the segment again.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!display->UseSharedMemory(true) && std::chrono::steady_clock::now() < end) {
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        display->PutImage(window, picture, all);
    }
    CHECK(display->UseSharedMemory(true));
    CHECK(display->ProcessPending());
    xcb_disconnect(other);
}

TEST_CASE("images go one after another in the shared segment, never over one the server may "
          "still read") {
    using classic::x11::SegmentRing;
    // Each image of a sequence: its size, then where it must go and how many of the oldest
    // pending places must have been read first; `read` of them are read afterwards (the
    // answers to their fences come).
    struct Image {
        std::size_t size;
        std::size_t offset;
        std::size_t overlapped;
        std::size_t read;
    };
    struct Case {
        const char* what;
        std::vector<Image> images;
    };
    const Case cases[] = {
        {"one after another, each at a multiple of 64 bytes",
         {{100, 0, 0, 0}, {10, 128, 0, 0}, {64, 192, 0, 0}, {1, 256, 0, 0}}},
        {"the whole segment, then again over it", {{1024, 0, 0, 0}, {1024, 0, 1, 0}, {1, 0, 1, 0}}},
        {"from the start again when the rest is too short, over the oldest alone",
         {{400, 0, 0, 0}, {400, 448, 0, 0}, {300, 0, 1, 0}}},
        {"nothing to wait for once the server has read them",
         {{400, 0, 0, 0}, {400, 448, 0, 2}, {300, 0, 0, 0}}},
        {"over several places: up to the newest it overlaps",
         {{200, 0, 0, 0}, {200, 256, 0, 0}, {200, 512, 0, 0}, {600, 0, 3, 0}}},
        // The oldest pending place lies in the part skipped at the end, a newer one at the start:
        // the wait goes past the oldest, to the newer one the image overlaps.
        {"a skipped end before a place it overlaps",
         {{896, 0, 0, 0}, {100, 896, 0, 1}, {200, 0, 0, 0}, {800, 0, 2, 0}}},
        {"exactly to the end, then from the start",
         {{512, 0, 0, 0}, {512, 512, 0, 1}, {512, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        CAPTURE(c.what);
        SegmentRing ring(1024);
        unsigned fence = 100;
        for (std::size_t i = 0; i < c.images.size(); ++i) {
            CAPTURE(i);
            const Image& image = c.images[i];
            const SegmentRing::Place place = ring.Next(image.size);
            CHECK(place.offset == image.offset);
            CHECK(place.overlapped == image.overlapped);
            ring.Drop(place.overlapped); // the server has read them: their fences answered
            ring.Take(place, image.size, ++fence);
            ring.Drop(image.read);
        }
    }
}
