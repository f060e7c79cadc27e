// Tests of what the X side reads for itself: the desktop's scale from the X resources, and the
// program's icon at each size for the task bar and the window switcher.
#include "classic/x11/Display.h"
#include "pictures/IconSizes.h"

#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN
#include <doctest/doctest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <set>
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
