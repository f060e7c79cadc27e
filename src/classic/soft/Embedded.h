// The picture files compiled into the browser build. Internal to the browser side of the
// classic layer.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace classic::web {

// One embedded file: its name as in assets/ (e.g. "coin@2x.png") and its bytes.
struct EmbeddedFile {
    std::string_view name;
    std::span<const std::uint8_t> bytes;
};

// Every embedded picture file. The build generates its definition from the files in assets/
// it chooses: PNG files for the page, BMP files for the build run under node.
std::span<const EmbeddedFile> EmbeddedPictures();

} // namespace classic::web
