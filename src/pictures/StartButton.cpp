// The Start button: a shaded red face in a bevel, with the word СТАРТ in yellow bitmap capitals.
#include "pictures/Pictures.h"
#include "pictures/Pixels.h"

#include <array>
#include <string_view>

namespace pictures {
namespace {

constexpr int kWidth = 128;
constexpr int kHeight = 29;

constexpr QRgb kPink = qRgb(255, 227, 231);
constexpr QRgb kHighlight = qRgb(222, 113, 115);
constexpr QRgb kShadow = qRgb(148, 32, 33);
constexpr QRgb kFaceTop = qRgb(173, 36, 33);
constexpr QRgb kFaceBottom = qRgb(222, 134, 132);
constexpr QRgb kYellow = qRgb(255, 255, 0);

// The lettering's top-left corner on the button.
constexpr int kTextLeft = 40;
constexpr int kTextTop = 10;
constexpr int kGlyphHeight = 11;

// One capital of the lettering: '#' is a yellow pixel. All rows of a glyph have its width.
using Glyph = std::array<std::string_view, kGlyphHeight>;

constexpr Glyph kEs = {
    "..####.", ".##..##", "##....#", "##.....", "##.....", "##.....",
    "##.....", "##.....", "##....#", ".##..##", "..####.",
};
constexpr Glyph kTe = {
    "##########", "#...##...#", "....##....", "....##....", "....##....", "....##....",
    "....##....", "....##....", "....##....", "....##....", "...####...",
};
constexpr Glyph kA = {
    ".....#.....", "....###....", "....###....", "...##.##...", "...##.##...", "..##...##..",
    "..#######..", ".##.....##.", ".##.....##.", ".##.....##.", "###.....###",
};
constexpr Glyph kEr = {
    "######.", ".##..##", ".##..##", ".##..##", ".##..##", ".#####.",
    ".##....", ".##....", ".##....", ".##....", "####...",
};

// The word СТАРТ, one column of space between letters.
constexpr std::array<const Glyph*, 5> kWord = {&kEs, &kTe, &kA, &kEr, &kTe};

// The button's colour at design pixel (x, y) without the lettering.
QRgb FaceColour(int x, int y) {
    if (y == 0 || y == kHeight - 1) {
        return kPink;
    }
    QRgb row = kHighlight;
    if (y == kHeight - 2) {
        row = kShadow;
    } else if (y >= 2) {
        row = pixels::Mix(kFaceTop, kFaceBottom, (y - 2) / double(kHeight - 5));
    }
    if (x == 0) {
        return pixels::Mix(row, qRgb(255, 255, 255), 0.3);
    }
    if (x == kWidth - 1) {
        return pixels::Scale(row, 0.72);
    }
    return row;
}

// Whether design pixel (x, y) belongs to the lettering.
bool IsLettering(int x, int y) {
    const int row = y - kTextTop;
    if (row < 0 || row >= kGlyphHeight) {
        return false;
    }
    int left = kTextLeft;
    for (const Glyph* glyph : kWord) {
        const auto width = static_cast<int>((*glyph)[0].size());
        if (x >= left && x < left + width) {
            return (*glyph)[row][x - left] == '#';
        }
        left += width + 1;
    }
    return false;
}

} // namespace

QImage DrawStartButton(int scale) {
    // Every output pixel shows the design pixel it falls in, so the lettering stays unsmoothed.
    QImage image(kWidth * scale, kHeight * scale, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int dx = x / scale;
            const int dy = y / scale;
            line[x] = IsLettering(dx, dy) ? kYellow : FaceColour(dx, dy);
        }
    }
    image.setDevicePixelRatio(scale);
    return image;
}

} // namespace pictures
