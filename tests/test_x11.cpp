// Tests of what the X side reads for itself: the desktop's scale from the X resources, and the
// program's icon at each size for the task bar; and, on the X server DISPLAY names, how it tells
// the server's errors.
#include "classic/x11/Display.h"

#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN
#include <doctest/doctest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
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

TEST_CASE("the icon is there at each size the icon file draws in colour, rows complete") {
    const std::vector<std::uint32_t> icon = classic::x11::IconProperty();
    std::vector<std::uint32_t> sizes;
    std::size_t at = 0;
    while (at + 2 <= icon.size()) {
        const std::uint32_t width = icon[at];
        const std::uint32_t height = icon[at + 1];
        REQUIRE(width == height);
        sizes.push_back(width);
        at += 2 + std::size_t{width} * height;
        REQUIRE(at <= icon.size());
        // Opaque where the drawing is, fully transparent around it.
        const auto first =
            icon.begin() + static_cast<std::ptrdiff_t>(at - std::size_t{width} * height);
        CHECK((*first >> 24) == 0);
        CHECK(std::any_of(first, icon.begin() + static_cast<std::ptrdiff_t>(at),
                          [](std::uint32_t p) { return (p >> 24) == 0xFF; }));
    }
    CHECK(at == icon.size());
    CHECK(sizes == std::vector<std::uint32_t>{16, 24, 32, 48, 64});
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
