// The embedded pictures in the browser build: files compiled into the program (see
// EmbeddedFiles), PNG for the page, which the browser decodes, or BMP, which is decoded here
// (the build for node, where there is no decoder). "coin.png" names coin.* and, at twice the
// resolution, coin@2x.*.
#include "classic/Window.h"
#include "classic/soft/Embedded.h"
#include "classic/soft/Raster.h"
#include "classic/web/Page.h"

#include <algorithm>
#include <array>

namespace classic {

namespace {

// The picture in `file`, or an empty raster when it is no picture this build can decode.
Raster Decode(std::span<const std::uint8_t> file) {
    constexpr std::array<std::uint8_t, 8> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size() > png.size() && std::equal(png.begin(), png.end(), file.begin())) {
        std::array<std::int32_t, 2> extent{};
        if (igra_png_decode(file.data(), file.size(), extent.data()) == 0) {
            return {};
        }
        Raster raster(extent[0], extent[1]);
        igra_png_take(raster.pixels.data());
        return raster;
    }
    return DecodeBmp(file);
}

// The embedded file whose name is `stem` with any extension, decoded; an empty raster when
// there is none.
Raster FindEmbedded(std::string_view stem) {
    const EmbeddedFile* const file = FindEmbeddedFile(stem);
    return file != nullptr ? Decode(file->bytes) : Raster{};
}

} // namespace

std::unique_ptr<Picture> LoadPicture(std::string_view name, bool transparent) {
    return LoadSoftPicture(name, transparent, FindEmbedded);
}

} // namespace classic
