// Writers of the BMP and ICO files that the Windows build embeds as resources.
#include "pictures/WindowsFormats.h"

#include "pictures/Pictures.h"

#include <QBuffer>

#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace pictures {
namespace {

// Both formats are little-endian throughout.
void Put16(QByteArray& out, std::uint16_t v) {
    // The low byte goes first, so 0x0118 is written as 18 01. The casts keep the raw bits, whether
    // or not char is signed.
    out.append(char(v & 0xff));
    out.append(char(v >> 8));
}

void Put32(QByteArray& out, std::uint32_t v) {
    // Low half first, and Put16 puts the low byte of each half first: 54 (0x36) becomes 36 00 00
    // 00.
    Put16(out, std::uint16_t(v & 0xffff));
    Put16(out, std::uint16_t(v >> 16));
}

// Bytes in one DIB row of `width` pixels at `bits` per pixel: rows end on a 4-byte boundary.
std::uint32_t RowBytes(int width, int bits) {
    // Adding 31 before the integer division rounds up to whole 32-bit words. Three pixels at 24
    // bits are 72 bits, (72 + 31) / 32 = 3 words, so 12 bytes rather than 9.
    return std::uint32_t((width * bits + 31) / 32 * 4);
}

// These two sizes must match what is written: BmpFile puts 2 + 4 + 4 + 4 = 14 bytes before the
// info header, and PutInfoHeader puts 40. Their sum, 54, is where the BMP's pixels start.
constexpr std::uint32_t kFileHeaderBytes = 14;
constexpr std::uint32_t kInfoHeaderBytes = 40;

// A BITMAPINFOHEADER with no compression (BI_RGB) and no count of palette entries (all 2^bits).
void PutInfoHeader(QByteArray& out, int width, int height, int bits, std::uint32_t imageBytes,
                   std::uint32_t pixelsPerMetre) {
    Put32(out, kInfoHeaderBytes);
    Put32(out, std::uint32_t(width));
    // A positive height declares the rows bottom-up, which is why the pixel and mask loops run
    // from the last row to row 0. Icon callers pass twice the picture's height, to count the
    // mask's rows too.
    Put32(out, std::uint32_t(height));
    Put16(out, 1); // planes
    Put16(out, std::uint16_t(bits));
    Put32(out, 0); // BI_RGB
    Put32(out, imageBytes);
    Put32(out, pixelsPerMetre);
    Put32(out, pixelsPerMetre);
    Put32(out, 0); // palette entries used: all
    Put32(out, 0); // palette entries important: all
}

void PadRow(QByteArray& out, qsizetype rowStart, std::uint32_t rowBytes) {
    // `rowStart` must be out.size() from before the row's first byte. A 24-bit row of 3 pixels has
    // 9 bytes of 12, so 3 zeros follow; a full row gets none.
    out.append(qsizetype(rowBytes) - (out.size() - rowStart), '\0');
}

// The 1-bit AND mask, bottom-up, most significant bit leftmost: 1 where `clear(x, y)`.
template <typename Clear> void PutMask(QByteArray& out, int width, int height, const Clear& clear) {
    const std::uint32_t rowBytes = RowBytes(width, 1);
    for (int y = height - 1; y >= 0; --y) {
        const qsizetype rowStart = out.size();
        for (int x0 = 0; x0 < width; x0 += 8) {
            unsigned bits = 0;
            for (int x = x0; x < x0 + 8 && x < width; ++x) {
                // The leftmost pixel of the group takes the top bit: with x0 = 8, x = 10 sets 0x80
                // >> 2 = 0x20. In a last group cut short by the width, the unused low bits stay 0.
                bits |= clear(x, y) ? 0x80u >> (x - x0) : 0u;
            }
            out.append(char(bits));
        }
        PadRow(out, rowStart, rowBytes);
    }
}

// The 16-colour picture: header, palette, 4-bit pixels, mask.
QByteArray Palette4Dib(const QImage& image) {
    if (image.format() != QImage::Format_Indexed8) {
        throw std::invalid_argument("IcoFile: a 16-colour picture must be Format_Indexed8");
    }
    const QList<QRgb> table = image.colorTable();
    // Looks the pixel up in the colour table, so an index must be known to lie inside the table
    // before this is called; the loop below checks that first.
    const auto clear = [&](int x, int y) { return qAlpha(table[image.pixelIndex(x, y)]) == 0; };
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int index = image.pixelIndex(x, y);
            if (index >= table.size()) {
                throw std::invalid_argument("IcoFile: pixel index outside the colour table");
            }
            // A clear pixel may have an index of 16 or more, since it is written as 0. A
            // half-transparent entry is refused because one mask bit can't express it.
            if (!clear(x, y) && (index >= 16 || qAlpha(table[index]) != 255)) {
                throw std::invalid_argument(
                    "IcoFile: a visible pixel of a 16-colour picture needs an opaque entry < 16");
            }
        }
    }

    const int w = image.width();
    const int h = image.height();
    const std::uint32_t pixelRow = RowBytes(w, 4);
    QByteArray out;
    // The image size counts colour rows and mask rows but not the palette. A 32 x 32 picture has
    // 16 + 4 bytes a row, 640 in all, under a declared height of 64.
    PutInfoHeader(out, w, 2 * h, 4, (pixelRow + RowBytes(w, 1)) * std::uint32_t(h), 0);
    // The header's zero palette count promises 2^4 entries, so 16 are written even from a shorter
    // table, with black filling the rest. Without them a reader would take pixels for colours.
    for (int i = 0; i < 16; ++i) {
        const QRgb c = i < table.size() ? table[i] : qRgb(0, 0, 0);
        out.append(char(qBlue(c)));
        out.append(char(qGreen(c)));
        out.append(char(qRed(c)));
        out.append('\0');
    }
    const auto index = [&](int x, int y) {
        // Zero for a clear pixel also keeps an index above 15 from spilling out of its nibble into
        // the neighbour's.
        return clear(x, y) ? 0u : unsigned(image.pixelIndex(x, y));
    };
    for (int y = h - 1; y >= 0; --y) {
        const qsizetype rowStart = out.size();
        for (int x = 0; x < w; x += 2) {
            // The left pixel of each pair in the high nibble.
            out.append(char(index(x, y) << 4 | (x + 1 < w ? index(x + 1, y) : 0u)));
        }
        PadRow(out, rowStart, pixelRow);
    }
    PutMask(out, w, h, clear);
    return out;
}

// The 32-bit picture: header, straight BGRA pixels, mask.
QByteArray Bgra32Dib(const QImage& image) {
    // The conversion turns any input format, premultiplied ones included, into straight alpha,
    // which the pixels below are written in.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const int w = argb.width();
    const int h = argb.height();
    QByteArray out;
    PutInfoHeader(out, w, 2 * h, 32, (RowBytes(w, 32) + RowBytes(w, 1)) * std::uint32_t(h), 0);
    // Rows need no padding here, as each pixel is four bytes.
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            // QRgb is 0xAARRGGBB: little-endian, that is the bytes B, G, R, A.
            Put32(out, argb.pixel(x, y));
        }
    }
    PutMask(out, w, h, [&](int x, int y) { return qAlpha(argb.pixel(x, y)) == 0; });
    return out;
}

QByteArray PngFile(const QImage& image) {
    QByteArray out;
    // The buffer writes straight into `out`, which must therefore be declared first and outlive
    // it.
    QBuffer buffer(&out);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        throw std::runtime_error("IcoFile: the PNG writer failed");
    }
    return out;
}

} // namespace

QByteArray BmpFile(const QImage& image) {
    if (image.isNull()) {
        throw std::invalid_argument("BmpFile: null image");
    }
    const int w = image.width();
    const int h = image.height();
    const std::uint32_t rowBytes = RowBytes(w, 24);
    const std::uint32_t pixelBytes = rowBytes * std::uint32_t(h);
    const std::uint32_t offset = kFileHeaderBytes + kInfoHeaderBytes;
    // 96 dots per inch is 3779.5 dots per metre.
    const auto pixelsPerMetre =
        std::uint32_t(std::lround(96.0 / 0.0254 * image.devicePixelRatio()));

    QByteArray out;
    out.reserve(qsizetype(offset + pixelBytes));
    out.append("BM");
    // The file's whole size. A 128 x 29 picture has rows of 384 bytes, so 11136 bytes of pixels
    // and 11190 with the headers.
    Put32(out, offset + pixelBytes);
    Put32(out, 0); // reserved
    Put32(out, offset);
    PutInfoHeader(out, w, h, 24, pixelBytes, pixelsPerMetre);
    for (int y = h - 1; y >= 0; --y) {
        const qsizetype rowStart = out.size();
        for (int x = 0; x < w; ++x) {
            const QRgb c = image.pixel(x, y);
            out.append(char(qBlue(c)));
            out.append(char(qGreen(c)));
            out.append(char(qRed(c)));
        }
        PadRow(out, rowStart, rowBytes);
    }
    return out;
}

QByteArray IcoFile(const std::vector<IconPicture>& pictures) {
    // The directory holds the count in 16 bits.
    if (pictures.empty() || pictures.size() > 0xffff) {
        throw std::invalid_argument("IcoFile: needs 1 to 65535 pictures");
    }
    // The pictures are encoded before the directory is written, because each entry needs its
    // picture's byte count and offset.
    std::vector<QByteArray> data;
    for (const IconPicture& picture : pictures) {
        const QSize size = picture.image.size();
        // A null image has size 0 x 0 and is refused here, before any encoder sees it.
        if (size.width() < 1 || size.height() < 1 || size.width() > 256 || size.height() > 256) {
            throw std::invalid_argument("IcoFile: each side must be 1 to 256 pixels");
        }
        switch (picture.storage) {
        case IconStorage::Palette4:
            data.push_back(Palette4Dib(picture.image));
            break;
        case IconStorage::Bgra32:
            data.push_back(Bgra32Dib(picture.image));
            break;
        case IconStorage::Png:
            data.push_back(PngFile(picture.image));
            break;
        }
    }

    constexpr std::uint32_t kDirectoryBytes = 6;
    constexpr std::uint32_t kEntryBytes = 16;
    QByteArray out;
    Put16(out, 0); // reserved
    Put16(out, 1); // an icon, not a cursor
    Put16(out, std::uint16_t(pictures.size()));
    // The first picture's data follows the directory and its entries: with three pictures, 6 + 3 *
    // 16 = 54.
    auto offset = std::uint32_t(kDirectoryBytes + kEntryBytes * pictures.size());
    for (size_t i = 0; i < pictures.size(); ++i) {
        const QSize size = pictures[i].image.size();
        const bool palette = pictures[i].storage == IconStorage::Palette4;
        out.append(char(size.width() & 0xff)); // 256 is written as 0
        out.append(char(size.height() & 0xff));
        out.append(char(palette ? 16 : 0)); // palette entries; 0 without a palette
        out.append('\0');                   // reserved
        Put16(out, 1);                      // planes
        Put16(out, palette ? 4 : 32);       // bits per pixel
        Put32(out, std::uint32_t(data[i].size()));
        Put32(out, offset);
        // The next picture starts where this one ends. That holds because the data is appended
        // below in the same order and with nothing between.
        offset += std::uint32_t(data[i].size());
    }
    for (const QByteArray& bytes : data) {
        out.append(bytes);
    }
    return out;
}

QByteArray ProgramIconFile() {
    std::vector<IconPicture> pictures = {{DrawIcon(), IconStorage::Palette4}};
    for (const int size : kIconBgraSizes) {
        pictures.push_back({DrawSmoothIcon(size), IconStorage::Bgra32});
    }
    pictures.push_back({DrawSmoothIcon(256), IconStorage::Png});
    return IcoFile(pictures);
}

} // namespace pictures
