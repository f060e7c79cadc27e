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

// Fills with the given height; with `edged`, a groove runs around the shape to part it from
// whatever it overlaps.
void SetLevel(QPainter& p, int level, bool edged = false) {
    p.setPen(edged ? QPen(QColor(70, 70, 70), 0.9) : QPen(Qt::NoPen));
    p.setBrush(QColor(level, level, level));
}

void SetGroove(QPainter& p, int level, double width) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(level, level, level), width, Qt::SolidLine, Qt::RoundCap));
}

// One half of the eagle (its left side); the right half is its mirror image.
void PaintEagleHalf(QPainter& p, bool mirrored) {
    const auto at = [mirrored](double x, double y) {
        return QPointF(mirrored ? 2.0 * kCentre - x : x, y);
    };
    const auto flip = [&](const QPolygonF& poly) {
        QPolygonF out;
        for (const QPointF& point : poly) {
            out << at(point.x(), point.y());
        }
        return out;
    };

    // Raised wing: long feathers hanging from the wing's arm, each parted from the next by a
    // groove, drawn from the tip inwards so that inner feathers overlap outer ones.
    const QPointF roots[] = {{19.5, 19.5}, {22.5, 22.5}, {26, 25.5}, {29.5, 28.5}, {33, 31.5}};
    const QPointF ends[] = {{14, 26.5}, {14.5, 33.5}, {17.5, 39.5}, {22.5, 43.5}, {29, 45}};
    for (int i = 0; i < 5; ++i) {
        SetGroove(p, 60, 4.4);
        p.drawLine(at(roots[i].x(), roots[i].y()), at(ends[i].x(), ends[i].y()));
        SetGroove(p, i % 2 == 0 ? 150 : 135, 3.0);
        p.drawLine(at(roots[i].x(), roots[i].y()), at(ends[i].x(), ends[i].y()));
    }
    SetLevel(p, 165, true);
    p.drawPolygon(flip(QPolygonF{{37.5, 35},
                                 {34.5, 28.5},
                                 {27.5, 22.5},
                                 {21, 17.8},
                                 {18.5, 18},
                                 {18.8, 21.5},
                                 {24, 26.5},
                                 {30.5, 32},
                                 {35, 37.5}}));
    SetGroove(p, 120, 0.6);
    p.drawLine(at(21, 20), at(34.5, 32.5));

    // Neck and head with an open beak looking outwards, and a small crown on the head.
    QPainterPath neck(at(38.5, 33));
    neck.cubicTo(at(37, 28), at(33, 26), at(30.5, 22));
    SetGroove(p, 70, 5.0);
    p.drawPath(neck);
    SetGroove(p, 180, 3.4);
    p.drawPath(neck);
    const QPolygonF beak =
        flip(QPolygonF{{27, 18.7}, {22.3, 19.8}, {24.8, 20.8}, {22.8, 22.2}, {27, 22.6}});
    SetLevel(p, 195, true);
    p.drawPolygon(beak);
    p.drawEllipse(at(29.8, 20.3), 3.5, 3.1);
    SetLevel(p, 195);
    p.drawPolygon(beak);
    SetLevel(p, 110);
    p.drawEllipse(at(29.2, 19.6), 0.7, 0.7);
    SetLevel(p, 215, true);
    p.drawPolygon(flip(QPolygonF{{27.8, 17.6},
                                 {27.6, 14.6},
                                 {28.8, 15.9},
                                 {30, 13.9},
                                 {31.2, 15.9},
                                 {32.4, 14.6},
                                 {32.2, 17.6}}));

    // Leg with its claw, holding a sceptre (left) or an orb (right).
    SetGroove(p, 165, 1.9);
    p.drawLine(at(36.8, 46), at(31.8, 50.2));
    SetGroove(p, 165, 0.9);
    p.drawLine(at(31.8, 50.2), at(29.6, 52.2));
    p.drawLine(at(31.8, 50.2), at(31.2, 53));
    if (mirrored) {
        SetLevel(p, 190);
        p.drawEllipse(at(29.5, 52), 2.9, 2.9);
        SetGroove(p, 110, 0.6);
        p.drawLine(at(26.8, 51.6), at(32.2, 51.6));
        SetGroove(p, 200, 0.9);
        p.drawLine(at(29.5, 49.2), at(29.5, 46.6));
        p.drawLine(at(28.4, 47.6), at(30.6, 47.6));
    } else {
        SetGroove(p, 190, 1.3);
        p.drawLine(at(25.5, 57), at(33.5, 43));
        SetLevel(p, 200);
        p.drawEllipse(at(33.8, 42.3), 1.4, 1.4);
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

    // Tail fan, body and breast shield.
    SetLevel(p, 150);
    p.drawPolygon(QPolygonF{{36.5, 45}, {43.5, 45}, {46.5, 55}, {40, 57}, {33.5, 55}});
    SetGroove(p, 95, 0.7);
    for (const double x : {36.5, 40.0, 43.5}) {
        p.drawLine(QPointF(40, 48), QPointF(x, 56.5));
    }
    SetLevel(p, 175, true);
    p.drawEllipse(QPointF(kCentre, 38.5), 5.6, 9.5);
    SetLevel(p, 215, true);
    QPainterPath shield;
    shield.moveTo(36.8, 34.5);
    shield.lineTo(43.2, 34.5);
    shield.lineTo(43.2, 39.8);
    shield.quadTo(43.2, 43.2, 40, 44.2);
    shield.quadTo(36.8, 43.2, 36.8, 39.8);
    shield.closeSubpath();
    p.drawPath(shield);
    SetLevel(p, 150);
    p.drawEllipse(QPointF(40, 39.2), 1.5, 2.2);

    // The great crown above the heads, with a cross.
    SetLevel(p, 210, true);
    QPainterPath crown;
    crown.moveTo(35.3, 17.8);
    crown.lineTo(35.3, 14.5);
    crown.cubicTo(35.3, 11, 38, 10.5, 40, 10.3);
    crown.cubicTo(42, 10.5, 44.7, 11, 44.7, 14.5);
    crown.lineTo(44.7, 17.8);
    crown.closeSubpath();
    p.drawPath(crown);
    SetGroove(p, 130, 0.7);
    p.drawLine(QPointF(40, 11), QPointF(40, 16));
    p.drawLine(QPointF(35.6, 16.2), QPointF(44.4, 16.2));
    SetGroove(p, 220, 1.0);
    p.drawLine(QPointF(40, 7.8), QPointF(40, 10.2));
    p.drawLine(QPointF(38.8, 8.8), QPointF(41.2, 8.8));

    // Legend along the lower rim and the date under the tail.
    SetLevel(p, 175);
    PaintArcText(p, u"ЦАРСТВО БЪЛГАРИЯ", 30.5);
    PaintText(p, u"1912", kCentre, 58.5);
    p.end();
    return relief;
}

// A square grid of values, n x n, read with clamping at its edges.
struct Grid {
    int n;
    std::vector<double> v;
    double at(int x, int y) const {
        return v[static_cast<size_t>(std::clamp(y, 0, n - 1)) * n + std::clamp(x, 0, n - 1)];
    }
};

// Smooths a grid with `passes` rounds of a small separable blur sized to the scale.
Grid Blurred(Grid g, int scale, int passes) {
    Grid tmp = g;
    for (int pass = 0; pass < 2 * passes; ++pass) {
        const int sx = pass % 2 == 0 ? 1 : 0;
        const int sy = 1 - sx;
        for (int y = 0; y < g.n; ++y) {
            for (int x = 0; x < g.n; ++x) {
                double sum = 0.0;
                for (int k = -scale; k <= scale; ++k) {
                    sum += g.at(x + k * sx, y + k * sy) * (k == 0 ? 2.0 : 1.0);
                }
                tmp.v[static_cast<size_t>(y) * g.n + x] = sum / (2.0 * scale + 2.0);
            }
        }
        std::swap(g.v, tmp.v);
    }
    return g;
}

// Heights of the face in 0..1: the painted relief, the rim and its ring of beads.
Grid Heights(int scale) {
    const QImage relief = PaintRelief(scale);
    Grid h{kSize * scale, std::vector<double>(static_cast<size_t>(kSize * kSize * scale * scale))};
    for (int y = 0; y < h.n; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(relief.constScanLine(y));
        for (int x = 0; x < h.n; ++x) {
            const double dx = (x + 0.5) / scale - kCentre;
            const double dy = (y + 0.5) / scale - kCentre;
            const double r = std::hypot(dx, dy);
            double height = qRed(line[x]) / 255.0 * 0.6;
            // A rim rising from the field between radius 35.5 and 37, rounded off at the edge.
            const double rim = std::clamp((r - 35.5) / 1.5, 0.0, 1.0) -
                               0.4 * std::clamp((r - 38.0) / 1.5, 0.0, 1.0);
            height = std::max(height, rim * 0.9);
            // Beads: 60 small domes on a circle just inside the rim.
            const double step = 6.283185307 / 60.0;
            const double a = std::round(std::atan2(dy, dx) / step) * step;
            const double bead = std::hypot(dx - 34.0 * std::cos(a), dy - 34.0 * std::sin(a));
            height = std::max(height, std::max(0.0, 1.0 - bead / 1.1) * 0.6);
            h.v[static_cast<size_t>(y) * h.n + x] = height;
        }
    }
    return h;
}

} // namespace

QImage DrawCoin(int scale) {
    const Grid sharp = Heights(scale);
    const Grid h = Blurred(sharp, scale, 1);
    const Grid wide = Blurred(sharp, scale, 4);
    const int n = h.n;
    // Light from the upper left, fairly low, so the relief throws clear highlights and shades.
    const double lx = -0.55, ly = -0.6, lz = 0.58;
    const double relief = 7.0;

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
            const double gx = (h.at(x + 1, y) - h.at(x - 1, y)) * scale / 2.0 * relief;
            const double gy = (h.at(x, y + 1) - h.at(x, y - 1)) * scale / 2.0 * relief;
            const double norm = std::sqrt(gx * gx + gy * gy + 1.0);
            double light = (-gx * lx - gy * ly + lz) / norm - lz;
            // A broad sheen across the face: brighter towards the upper left.
            light += 0.1 * ((kCentre - px) + (kCentre - py)) / kRadius;
            // Raised parts are polished a shade lighter; the field darkens at their feet.
            light += 0.25 * std::min(1.0, h.at(x, y) / 0.35) - 0.08;
            light -= 2.2 * std::max(0.0, wide.at(x, y) - h.at(x, y));
            const QRgb gold = light >= 0.0 ? raster::Mix(kGold, kBright, std::min(1.0, light * 1.5))
                                           : raster::Mix(kGold, kDeep, std::min(1.0, -light * 1.2));
            line[x] = raster::Mix(ground, gold, cover);
        }
    }
    image.setDevicePixelRatio(scale);
    return image;
}

} // namespace pictures
