// The coin: a gold disc embossed with a crowned double-headed eagle, a legend and a date.
#include "pictures/Pictures.h"
#include "pictures/Raster.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

namespace pictures {
namespace {

constexpr int kSize = 80;
// Disc centre and radius in continuous design coordinates (pixel i spans [i, i + 1]).
constexpr double kCentre = 40.0;
constexpr double kRadius = 39.0;

constexpr QRgb kGold = qRgb(214, 158, 74);
constexpr QRgb kDeep = qRgb(90, 40, 8);
constexpr QRgb kBright = qRgb(255, 207, 132);

// One character of the coin's tiny lettering, five rows tall, '#' raised.
struct Glyph {
    char16_t ch;
    std::array<std::string_view, 5> rows;
};

constexpr std::array kGlyphs = {
    Glyph{u'Ц', {"#.#.", "#.#.", "#.#.", "####", "...#"}},
    Glyph{u'А', {".#.", "#.#", "###", "#.#", "#.#"}},
    Glyph{u'Р', {"##.", "#.#", "##.", "#..", "#.."}},
    Glyph{u'С', {".##", "#..", "#..", "#..", ".##"}},
    Glyph{u'Т', {"###", ".#.", ".#.", ".#.", ".#."}},
    Glyph{u'В', {"##.", "#.#", "##.", "#.#", "##."}},
    Glyph{u'О', {".#.", "#.#", "#.#", "#.#", ".#."}},
    Glyph{u'Б', {"###", "#..", "##.", "#.#", "##."}},
    Glyph{u'Ъ', {"##..", ".#..", ".##.", ".#.#", ".##."}},
    Glyph{u'Л', {".##", "#.#", "#.#", "#.#", "#.#"}},
    Glyph{u'Г', {"###", "#..", "#..", "#..", "#.."}},
    Glyph{u'И', {"#..#", "#..#", "#.##", "##.#", "#..#"}},
    Glyph{u'Я', {".##", "#.#", ".##", "#.#", "#.#"}},
    Glyph{u'1', {".#.", "##.", ".#.", ".#.", "###"}},
    Glyph{u'9', {"###", "#.#", "###", "..#", "###"}},
    Glyph{u'2', {"###", "..#", "###", "#..", "###"}},
    Glyph{u' ', {"..", "..", "..", "..", ".."}},
};

const Glyph& FindGlyph(char16_t ch) {
    const auto it =
        std::find_if(kGlyphs.begin(), kGlyphs.end(), [ch](const Glyph& g) { return g.ch == ch; });
    return it != kGlyphs.end() ? *it : kGlyphs.back();
}

int GlyphWidth(const Glyph& g) {
    return static_cast<int>(g.rows[0].size());
}

// Width of a text in design pixels, one pixel between characters.
int TextWidth(std::u16string_view text) {
    int width = -1;
    for (const char16_t ch : text) {
        width += GlyphWidth(FindGlyph(ch)) + 1;
    }
    return width;
}

// Paints one glyph's raised cells with its top-left corner at the painter's origin.
void PaintGlyph(QPainter& p, const Glyph& g, QPointF topLeft) {
    for (int row = 0; row < 5; ++row) {
        for (int col = 0; col < GlyphWidth(g); ++col) {
            if (g.rows[row][col] == '#') {
                p.drawRect(QRectF(topLeft.x() + col, topLeft.y() + row, 1.0, 1.0));
            }
        }
    }
}

// Paints a text along the lower rim, each character upright towards the centre, centred on the
// bottom of a circle of the given radius through the characters' middles.
void PaintArcText(QPainter& p, std::u16string_view text, double radius) {
    const double total = TextWidth(text);
    double along = -total / 2.0;
    for (const char16_t ch : text) {
        const Glyph& g = FindGlyph(ch);
        const double width = GlyphWidth(g);
        const double angle = 1.5707963268 - (along + width / 2.0) / radius;
        p.save();
        p.translate(kCentre + radius * std::cos(angle), kCentre + radius * std::sin(angle));
        p.rotate((angle - 1.5707963268) * 180.0 / 3.14159265359);
        PaintGlyph(p, g, QPointF(-width / 2.0, -2.5));
        p.restore();
        along += width + 1.0;
    }
}

// Paints a text in a straight line centred on (x, top).
void PaintText(QPainter& p, std::u16string_view text, double x, double top) {
    double left = x - TextWidth(text) / 2.0;
    for (const char16_t ch : text) {
        const Glyph& g = FindGlyph(ch);
        PaintGlyph(p, g, QPointF(left, top));
        left += GlyphWidth(g) + 1.0;
    }
}

QPolygonF Mirror(const QPolygonF& polygon) {
    QPolygonF mirrored;
    for (const QPointF& point : polygon) {
        mirrored << QPointF(2.0 * kCentre - point.x(), point.y());
    }
    return mirrored;
}

void SetLevel(QPainter& p, int level) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(level, level, level));
}

void SetGroove(QPainter& p, int level, double width) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(level, level, level), width, Qt::SolidLine, Qt::RoundCap));
}

// One half of the eagle (its left side); the right half is its mirror image.
void PaintEagleHalf(QPainter& p, bool mirrored) {
    const auto flip = [mirrored](const QPolygonF& poly) { return mirrored ? Mirror(poly) : poly; };
    const auto at = [mirrored](double x, double y) {
        return QPointF(mirrored ? 2.0 * kCentre - x : x, y);
    };

    // Raised wing with feathers fanning down from the shoulder.
    SetLevel(p, 120);
    p.drawPolygon(flip(QPolygonF{{37, 33},
                                 {33, 27},
                                 {26, 21.5},
                                 {19.5, 16.5},
                                 {16.5, 19},
                                 {14.5, 25},
                                 {14, 31},
                                 {15.5, 37},
                                 {19, 42},
                                 {24.5, 45},
                                 {31, 44.5},
                                 {36, 42}}));
    SetGroove(p, 60, 0.8);
    for (const QPointF end : {QPointF(16.5, 23), QPointF(15.5, 30), QPointF(17, 36.5),
                              QPointF(20.5, 41.5), QPointF(26.5, 44.5)}) {
        p.drawLine(at(33.5, 35.5), at(end.x(), end.y()));
    }
    SetGroove(p, 90, 0.7);
    p.drawLine(at(35, 30), at(21, 22));

    // Neck and head with an open beak looking outwards, and a small crown on the head.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(170, 170, 170), 3.4, Qt::SolidLine, Qt::RoundCap));
    QPainterPath neck(at(38.5, 32));
    neck.quadTo(at(35, 25), at(32, 22));
    p.drawPath(neck);
    SetLevel(p, 175);
    p.drawEllipse(at(31, 20.5), 3.2, 3.0);
    p.drawPolygon(flip(QPolygonF{{28.5, 19.2}, {24.5, 20.6}, {28.2, 22.6}}));
    SetLevel(p, 120);
    p.drawEllipse(at(30.2, 19.8), 0.6, 0.6);
    SetLevel(p, 190);
    p.drawPolygon(flip(QPolygonF{
        {29, 17.8}, {29.2, 15.4}, {30.2, 16.5}, {31, 15}, {31.8, 16.5}, {32.8, 15.4}, {33, 17.8}}));

    // Leg and claw, holding a sceptre (left) or an orb (right).
    SetGroove(p, 160, 1.6);
    p.drawLine(at(37, 46), at(31.5, 50));
    if (mirrored) {
        SetLevel(p, 185);
        p.drawEllipse(at(30, 51.5), 2.8, 2.8);
        SetGroove(p, 185, 1.0);
        p.drawLine(at(30, 48.5), at(30, 46));
        p.drawLine(at(29, 47), at(31, 47));
    } else {
        SetGroove(p, 185, 1.3);
        p.drawLine(at(26, 57), at(33, 44));
        SetLevel(p, 190);
        p.drawEllipse(at(33.3, 43.2), 1.3, 1.3);
    }
}

// The relief of the coin's face as heights 0..255 (field 0), in output pixels.
QImage PaintRelief(int scale) {
    QImage relief(kSize * scale, kSize * scale, QImage::Format_ARGB32_Premultiplied);
    relief.fill(Qt::black);
    QPainter p(&relief);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);

    PaintEagleHalf(p, false);
    PaintEagleHalf(p, true);

    // Body, breast shield and tail.
    SetLevel(p, 165);
    p.drawEllipse(QPointF(kCentre, 39.5), 5.2, 9.0);
    SetLevel(p, 150);
    p.drawPolygon(QPolygonF{{37, 46}, {43, 46}, {47, 55.5}, {40, 57.5}, {33, 55.5}});
    SetGroove(p, 95, 0.7);
    for (const double x : {35.5, 40.0, 44.5}) {
        p.drawLine(QPointF(40, 48), QPointF(x, 56.5));
    }
    SetLevel(p, 205);
    QPainterPath shield;
    shield.moveTo(37, 35.5);
    shield.lineTo(43, 35.5);
    shield.lineTo(43, 40.5);
    shield.quadTo(43, 43.5, 40, 44.5);
    shield.quadTo(37, 43.5, 37, 40.5);
    shield.closeSubpath();
    p.drawPath(shield);
    SetLevel(p, 150);
    p.drawEllipse(QPointF(40, 39.7), 1.4, 2.0);

    // The great crown above the heads, with a cross and two ribbons.
    SetGroove(p, 150, 0.9);
    p.drawLine(QPointF(35.5, 18), QPointF(31.5, 24.5));
    p.drawLine(QPointF(44.5, 18), QPointF(48.5, 24.5));
    SetLevel(p, 200);
    QPainterPath crown;
    crown.moveTo(34.5, 17.8);
    crown.lineTo(34.5, 14);
    crown.cubicTo(34.5, 10.5, 38, 10, 40, 9.8);
    crown.cubicTo(42, 10, 45.5, 10.5, 45.5, 14);
    crown.lineTo(45.5, 17.8);
    crown.closeSubpath();
    p.drawPath(crown);
    SetGroove(p, 130, 0.6);
    p.drawLine(QPointF(40, 10.5), QPointF(40, 16));
    p.drawLine(QPointF(34.8, 15.4), QPointF(45.2, 15.4));
    SetGroove(p, 215, 1.0);
    p.drawLine(QPointF(40, 6.7), QPointF(40, 9.6));
    p.drawLine(QPointF(38.7, 7.8), QPointF(41.3, 7.8));

    // Legend along the lower rim and the date under the tail.
    SetLevel(p, 170);
    PaintArcText(p, u"ЦАРСТВО БЪЛГАРИЯ", 30.5);
    PaintText(p, u"1912", kCentre, 58.8);
    p.end();
    return relief;
}

// Heights of the relief in 0..1, with the rim and its ring of beads added, smoothed a little.
std::vector<double> Heights(int scale) {
    const QImage relief = PaintRelief(scale);
    const int n = kSize * scale;
    std::vector<double> h(static_cast<size_t>(n) * n);
    for (int y = 0; y < n; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(relief.constScanLine(y));
        for (int x = 0; x < n; ++x) {
            const double dx = (x + 0.5) / scale - kCentre;
            const double dy = (y + 0.5) / scale - kCentre;
            const double r = std::hypot(dx, dy);
            double height = qRed(line[x]) / 255.0 * 0.55;
            // A flat-topped rim rising from the field between radius 35.5 and 37.
            height = std::max(height, std::clamp((r - 35.5) / 1.5, 0.0, 1.0) * 0.9);
            // Beads: 60 small domes on a circle just inside the rim.
            const double step = 6.283185307 / 60.0;
            const double a = std::round(std::atan2(dy, dx) / step) * step;
            const double bead = std::hypot(dx - 34.0 * std::cos(a), dy - 34.0 * std::sin(a));
            height = std::max(height, std::max(0.0, 1.0 - bead / 1.1) * 0.6);
            h[static_cast<size_t>(y) * n + x] = height;
        }
    }
    // Two passes of a 3-tap blur per scale step soften the relief into rounded edges.
    std::vector<double> tmp(h.size());
    const auto blur = [&](int sx, int sy) {
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                const auto get = [&](int xx, int yy) {
                    xx = std::clamp(xx, 0, n - 1);
                    yy = std::clamp(yy, 0, n - 1);
                    return h[static_cast<size_t>(yy) * n + xx];
                };
                double sum = 0.0;
                for (int k = -scale; k <= scale; ++k) {
                    sum += get(x + k * sx, y + k * sy) * (k == 0 ? 2.0 : 1.0);
                }
                tmp[static_cast<size_t>(y) * n + x] = sum / (2.0 * scale + 2.0);
            }
        }
        h.swap(tmp);
    };
    blur(1, 0);
    blur(0, 1);
    return h;
}

} // namespace

QImage DrawCoin(int scale) {
    const int n = kSize * scale;
    const std::vector<double> h = Heights(scale);
    const auto height = [&](int x, int y) {
        return h[static_cast<size_t>(std::clamp(y, 0, n - 1)) * n + std::clamp(x, 0, n - 1)];
    };
    // Light from the upper left, fairly low, so the relief throws clear highlights and shades.
    const double lx = -0.55, ly = -0.6, lz = 0.58;
    const double relief = 5.5;

    QImage image(n, n, QImage::Format_RGB32);
    for (int y = 0; y < n; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < n; ++x) {
            const double px = (x + 0.5) / scale;
            const double py = (y + 0.5) / scale;
            // White ground with a few faint specks.
            const double speck = raster::Noise(int(px), int(py), 7);
            const int white = speck > 0.985 ? 246 : (speck > 0.96 ? 251 : 255);
            const QRgb ground = qRgb(white, white, white);

            const double r = std::hypot(px - kCentre, py - kCentre);
            const double cover = std::clamp((kRadius + 1.0 - r) / 2.0, 0.0, 1.0);
            if (cover <= 0.0) {
                line[x] = ground;
                continue;
            }
            const double gx = (height(x + 1, y) - height(x - 1, y)) * scale / 2.0 * relief;
            const double gy = (height(x, y + 1) - height(x, y - 1)) * scale / 2.0 * relief;
            const double norm = std::sqrt(gx * gx + gy * gy + 1.0);
            double light = (-gx * lx - gy * ly + lz) / norm - lz;
            // A broad sheen across the face: brighter towards the upper left.
            light += 0.12 * ((kCentre - px) + (kCentre - py)) / kRadius;
            const QRgb gold = light >= 0.0 ? raster::Mix(kGold, kBright, std::min(1.0, light * 1.6))
                                           : raster::Mix(kGold, kDeep, std::min(1.0, -light * 1.3));
            line[x] = raster::Mix(ground, gold, cover);
        }
    }
    image.setDevicePixelRatio(scale);
    return image;
}

} // namespace pictures
