// The embedded pictures on X: BMP files compiled into the program ("coin.png" names coin.bmp and,
// at twice the resolution, coin@2x.bmp), and the program's icon from the embedded igra.ico.
#include "classic/Window.h"
#include "classic/soft/Embedded.h"
#include "classic/soft/Raster.h"
#include "classic/x11/Display.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>

namespace classic {

namespace {

Raster FindEmbeddedBmp(std::string_view stem) {
    const EmbeddedFile* const file = FindEmbeddedFile(stem);
    return file != nullptr ? DecodeBmp(file->bytes) : Raster{};
}

} // namespace

std::unique_ptr<Picture> LoadPicture(std::string_view name, bool transparent) {
    return LoadSoftPicture(name, transparent, FindEmbeddedBmp);
}

namespace x11 {

namespace {

// One picture of the icon file, decoded: its side, whether it is the 16-colour one, and its
// pixels as _NET_WM_ICON holds them (0xAARRGGBB, top row first).
struct IconPicture {
    std::uint32_t side = 0;
    bool sixteenColours = false;
    std::vector<std::uint32_t> pixels;
};

// The square picture of a device-independent bitmap as an icon file stores it: a 40-byte header
// (height given twice over, for the mask after the colours), then for 32 bits a pixel rows of
// blue, green, red and alpha, or for 4 bits a pixel a palette of 16 blue, green, red entries, rows
// of two pixels a byte (the left one high) and the 1-bit mask (set where the picture is clear),
// every row bottom row first. Empty for any other form (a PNG picture, a DIB with too few bytes).
std::optional<IconPicture> DecodeIconPicture(std::span<const std::uint8_t> image) {
    const auto side = static_cast<std::int32_t>(ReadLittle(image, 4, 4));
    const std::uint32_t bits = ReadLittle(image, 14, 2);
    if (ReadLittle(image, 0, 4) != 40 || side <= 0 || side > 256 ||
        static_cast<std::int32_t>(ReadLittle(image, 8, 4)) != 2 * side ||
        ReadLittle(image, 16, 4) != 0) {
        return std::nullopt;
    }
    const auto w = std::size_t(side);
    IconPicture picture{std::uint32_t(side), bits == 4, {}};
    picture.pixels.reserve(w * w);
    if (bits == 32) {
        if (image.size() < 40 + w * w * 4) {
            return std::nullopt;
        }
        for (std::size_t y = w; y-- > 0;) {
            for (std::size_t x = 0; x < w; ++x) {
                // Blue, green, red, alpha in that order: 0xAARRGGBB read little-endian.
                picture.pixels.push_back(ReadLittle(image, 40 + (y * w + x) * 4, 4));
            }
        }
        return picture;
    }
    constexpr std::size_t palette = 40;
    constexpr std::size_t colours = palette + 16 * 4;
    const std::size_t colourRow = (w * 4 + 31) / 32 * 4;
    const std::size_t maskRow = (w + 31) / 32 * 4;
    const std::size_t mask = colours + colourRow * w;
    const std::uint32_t used = ReadLittle(image, 32, 4); // palette entries: 0 says all 16
    if (bits != 4 || (used != 0 && used != 16) || image.size() < mask + maskRow * w) {
        return std::nullopt;
    }
    for (std::size_t y = w; y-- > 0;) {
        for (std::size_t x = 0; x < w; ++x) {
            const bool clear = ((image[mask + y * maskRow + x / 8] << (x % 8)) & 0x80) != 0;
            const std::uint8_t pair = image[colours + y * colourRow + x / 2];
            const unsigned index = x % 2 == 0 ? unsigned{pair} >> 4 : unsigned{pair} & 15u;
            picture.pixels.push_back(
                clear ? 0u : 0xFF000000u | ReadLittle(image, palette + 4 * index, 3));
        }
    }
    return picture;
}

} // namespace

std::vector<std::uint32_t> IconProperty() {
    // An icon file: a count of pictures, then for each its directory entry (its size and where
    // its bytes are). Where it holds a side twice, the 16-colour picture is the program's icon at
    // that side (the pixel art at 32, as the Qt program shows it) and the 32-bit one, the smooth
    // drawing that Windows takes there, is left out; the PNG picture (256) is left out too.
    const EmbeddedFile* const file = FindEmbeddedFile("igra");
    if (file == nullptr) {
        return {};
    }
    std::vector<IconPicture> pictures;
    const std::span<const std::uint8_t> bytes = file->bytes;
    const std::uint32_t count = ReadLittle(bytes, 4, 2);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = 6 + 16 * std::size_t{i};
        const std::uint32_t size = ReadLittle(bytes, entry + 8, 4);
        const std::uint32_t offset = ReadLittle(bytes, entry + 12, 4);
        if (offset > bytes.size() || size > bytes.size() - offset) {
            continue;
        }
        if (std::optional<IconPicture> picture = DecodeIconPicture(bytes.subspan(offset, size))) {
            pictures.push_back(std::move(*picture));
        }
    }
    const auto sixteenColoursAt = [&](std::uint32_t side) {
        return std::any_of(pictures.begin(), pictures.end(), [&](const IconPicture& p) {
            return p.side == side && p.sixteenColours;
        });
    };
    std::vector<std::uint32_t> property;
    for (const IconPicture& picture : pictures) {
        if (!picture.sixteenColours && sixteenColoursAt(picture.side)) {
            continue;
        }
        property.push_back(picture.side);
        property.push_back(picture.side);
        property.insert(property.end(), picture.pixels.begin(), picture.pixels.end());
    }
    return property;
}

} // namespace x11

} // namespace classic
