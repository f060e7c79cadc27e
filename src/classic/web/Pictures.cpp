// The embedded pictures in the browser build: files compiled into the program (see
// EmbeddedPictures), PNG for the page, which the browser decodes, or BMP, which is decoded here
// (the build for node, where there is no decoder). "coin.png" names coin.* and, at twice the
// resolution, coin@2x.*.
#include "classic/web/Pictures.h"

#include "classic/Window.h"
#include "classic/soft/Raster.h"
#include "classic/web/Page.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>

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

// The embedded file whose name is `stem` with any extension, decoded once and kept (three
// controls show each of the hat and the coin); an empty raster when there is none.
const Raster& Decoded(std::string_view stem) {
    static std::map<std::string, Raster, std::less<>> decoded;
    if (const auto found = decoded.find(stem); found != decoded.end()) {
        return found->second;
    }
    Raster raster;
    for (const web::EmbeddedFile& file : web::EmbeddedPictures()) {
        if (file.name.substr(0, file.name.rfind('.')) == stem) {
            raster = Decode(file.bytes);
            break;
        }
    }
    return decoded.emplace(std::string(stem), std::move(raster)).first->second;
}

} // namespace

std::unique_ptr<Picture> LoadPicture(std::string_view name, bool transparent) {
    const std::string_view stem = name.substr(0, name.find('.'));
    const Raster& single = Decoded(stem);
    if (single.pixels.empty()) {
        return nullptr;
    }
    return std::make_unique<SoftPicture>(single, Decoded(std::string(stem) + "@2x"), transparent);
}

} // namespace classic
