// The files compiled into a self-drawing side's program (its pictures, and on the X11 side the
// program's icon), and the lookup of one by name. Internal to the classic layer.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace classic {

// One embedded file: its name as in assets/ (e.g. "coin@2x.png") and its bytes.
struct EmbeddedFile {
    std::string_view name;
    std::span<const std::uint8_t> bytes;
};

// Every embedded file. The build generates its definition (packaging/Embed.cmake) from the files
// in assets/ it chooses: PNG pictures for the page, BMP pictures elsewhere.
std::span<const EmbeddedFile> EmbeddedFiles();

// The embedded file named `stem` with any extension ("coin@2x" finds "coin@2x.bmp"), or nullptr.
const EmbeddedFile* FindEmbeddedFile(std::string_view stem);

} // namespace classic
