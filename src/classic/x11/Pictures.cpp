// The embedded pictures on X: BMP files compiled into the program ("coin.png" names coin.bmp and,
// at twice the resolution, coin@2x.bmp), and the program's icon from the embedded igra.ico.
#include "classic/Window.h"
#include "classic/soft/Embedded.h"
#include "classic/soft/Raster.h"
#include "classic/x11/Display.h"

#include <cstddef>

namespace classic {

namespace {

Raster FindEmbeddedBmp(std::string_view stem) {
    const EmbeddedFile* const file = FindEmbeddedFile(stem);
    return file != nullptr ? DecodeBmp(file->bytes) : Raster{};
}

// The little-endian number of `size` bytes at `at` in `bytes`, or 0 past the end.
std::uint32_t Little(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size) {
    if (at + size > bytes.size()) {
        return 0;
    }
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        value |= std::uint32_t{bytes[at + i]} << (8 * i);
    }
    return value;
}

} // namespace

std::unique_ptr<Picture> LoadPicture(std::string_view name, bool transparent) {
    return LoadSoftPicture(name, transparent, FindEmbeddedBmp);
}

namespace x11 {

std::vector<std::uint32_t> IconProperty() {
    // An icon file: a count of images, then for each its directory entry (its size and where its
    // bytes are). The 32-bit images are device-independent bitmaps: a 40-byte header (height
    // given twice over, for the mask after the colours), then rows of blue, green, red and
    // alpha, bottom row first. The others (the 16-colour one, the compressed large one) are
    // drawn from the same design and left out.
    std::vector<std::uint32_t> property;
    const EmbeddedFile* const file = FindEmbeddedFile("igra");
    if (file == nullptr) {
        return property;
    }
    const std::span<const std::uint8_t> bytes = file->bytes;
    const std::uint32_t count = Little(bytes, 4, 2);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = 6 + 16 * std::size_t{i};
        const std::uint32_t size = Little(bytes, entry + 8, 4);
        const std::uint32_t offset = Little(bytes, entry + 12, 4);
        if (offset > bytes.size() || size > bytes.size() - offset) {
            continue;
        }
        const std::span<const std::uint8_t> image = bytes.subspan(offset, size);
        const std::uint32_t header = Little(image, 0, 4);
        const auto width = static_cast<std::int32_t>(Little(image, 4, 4));
        const auto height = static_cast<std::int32_t>(Little(image, 8, 4)) / 2;
        if (header != 40 || Little(image, 14, 2) != 32 || Little(image, 16, 4) != 0 || width <= 0 ||
            width > 256 || height != width ||
            image.size() < 40 + std::size_t(width) * std::size_t(height) * 4) {
            continue;
        }
        property.push_back(static_cast<std::uint32_t>(width));
        property.push_back(static_cast<std::uint32_t>(height));
        for (std::int32_t y = height - 1; y >= 0; --y) {
            for (std::int32_t x = 0; x < width; ++x) {
                // Blue, green, red, alpha in that order: 0xAARRGGBB read little-endian.
                property.push_back(
                    Little(image, 40 + (std::size_t(y) * std::size_t(width) + x) * 4, 4));
            }
        }
    }
    return property;
}

} // namespace x11

} // namespace classic
