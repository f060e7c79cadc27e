// The pictures in the file formats a Windows program loads: BMP files and the ICO icon file.
#pragma once

#include "pictures/IconSizes.h"

#include <QByteArray>
#include <QImage>

#include <vector>

namespace pictures {

// The image as a 24-bit uncompressed BMP file: BITMAPFILEHEADER and BITMAPINFOHEADER, no colour
// table, rows bottom-up and padded to four bytes, each pixel's exact colour (alpha dropped). The
// resolution fields say 96 dots per inch times the image's device pixel ratio, so the bytes
// depend on the picture alone. Throws std::invalid_argument for a null image.
QByteArray BmpFile(const QImage& image);

// How one picture is stored in an icon file.
enum class IconStorage {
    // A 4-bit DIB with a 16-entry palette. The image must be Format_Indexed8; every pixel whose
    // colour table entry is fully transparent is written as index 0 with its mask bit set, every
    // other pixel keeps its index, which must be below 16 (the palette is the table's first 16
    // entries).
    Palette4,
    // A 32-bit DIB of straight BGRA pixels; the mask is set where alpha is 0.
    Bgra32,
    // The picture's PNG file, as QImage writes it.
    Png,
};

// One picture of an icon file: the image (square or not, 1 to 256 pixels a side) and its form.
struct IconPicture {
    QImage image;
    IconStorage storage;
};

// An ICO file holding the pictures in the given order: ICONDIR, one ICONDIRENTRY each, then
// each picture's data. DIB pictures carry a BITMAPINFOHEADER of doubled height, the colour
// pixels and the 1-bit AND mask, all rows bottom-up and padded to four bytes; a side of 256 is
// written as 0 in the directory. Throws std::invalid_argument for an empty list, a side outside
// 1..256, or a Palette4 picture that breaks the rules above.
QByteArray IcoFile(const std::vector<IconPicture>& pictures);

// The program's icon file: the 32-pixel pixel art (DrawIcon) as 16 colours, the smooth drawing
// (DrawSmoothIcon) as 32-bit pictures at each of kIconBgraSizes, and as PNG at 256.
QByteArray ProgramIconFile();

} // namespace pictures
