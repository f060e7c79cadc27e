// The files compiled into a self-drawing side's program (its pictures, and on the Qt and X11 sides
// the program's icon), the lookup of one by name, and the pictures and the icon decoded from them.
// Internal to the classic layer.
#pragma once

#include "classic/soft/Raster.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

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

// The embedded BMP picture named `stem` (e.g. "coin@2x"), decoded; an empty raster when there is
// none (a FindPicture for LoadSoftPicture).
Raster FindEmbeddedBmp(std::string_view stem);

// One square picture of the program's icon: its side and its pixels, non-premultiplied
// 0xAARRGGBB, top row first.
struct IconPicture {
    std::uint32_t side = 0;
    bool sixteenColours = false;
    std::vector<std::uint32_t> pixels;
};

// The program's icon from the embedded icon file (igra.ico), one picture a side, in the file's
// order: each bitmap picture the file holds, and where it holds a side twice, the 16-colour
// picture (the pixel art at 32) rather than the 32-bit one (the smooth drawing Windows takes
// there); the PNG picture (256) is left out. Empty when no icon file is embedded.
std::vector<IconPicture> EmbeddedIcon();

} // namespace classic
