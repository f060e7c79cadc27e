// Tests of what the X side reads for itself: the desktop's scale from the X resources, and the
// program's icon at each size for the task bar; and where images go in the segment shared with
// the server.
#include "classic/x11/Display.h"
#include "classic/x11/SharedSegment.h"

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
