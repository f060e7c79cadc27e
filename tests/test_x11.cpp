// Tests of what the X side reads for itself: the desktop's scale from the X resources, and the
// program's icon at each size for the task bar.
#include "classic/x11/Display.h"

#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN
#include <doctest/doctest.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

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
