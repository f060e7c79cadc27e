// The coin: a gold disc embossed with a crowned double-headed eagle, a legend and a date.
#include "pictures/Pictures.h"
#include "pictures/Pixels.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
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

// Paints one glyph's raised cells, each `cell` wide and tall, with its top-left corner at
// `topLeft`.
void PaintGlyph(QPainter& p, const Glyph& g, QPointF topLeft, double cell = 1.0) {
    for (int row = 0; row < 5; ++row) {
        for (int col = 0; col < GlyphWidth(g); ++col) {
            if (g.rows[row][col] == '#') {
                p.drawRect(QRectF(topLeft.x() + col * cell, topLeft.y() + row * cell, cell, cell));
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
        const double angle = std::numbers::pi / 2.0 - (along + width / 2.0) / radius;
        p.save();
        p.translate(kCentre + radius * std::cos(angle), kCentre + radius * std::sin(angle));
        p.rotate((angle - std::numbers::pi / 2.0) * 180.0 / std::numbers::pi);
        PaintGlyph(p, g, QPointF(-width / 2.0, -2.5));
        p.restore();
        along += width + 1.0;
    }
}

// Paints a text in a straight line centred on (x, top), in cells of the given size.
void PaintText(QPainter& p, std::u16string_view text, double x, double top, double cell) {
    double left = x - TextWidth(text) * cell / 2.0;
    for (const char16_t ch : text) {
        const Glyph& g = FindGlyph(ch);
        PaintGlyph(p, g, QPointF(left, top), cell);
        left += (GlyphWidth(g) + 1.0) * cell;
    }
}

// How deep the groove parting a raised shape from what it overlaps cuts below the shape.
constexpr int kGrooveDepth = 85;

// The painting colour for a relief height, clamped to 0..255.
QColor HeightColour(int level) {
    const int v = std::clamp(level, 0, 255);
    return QColor(v, v, v);
}

// Whether a filled shape is parted from whatever it overlaps by a groove around it.
enum class Edge { Plain, Grooved };

// Fills with the given height; a grooved edge is `groove` wide.
void SetLevel(QPainter& p, int level, Edge edge = Edge::Plain, double groove = 1.0) {
    p.setPen(edge == Edge::Grooved ? QPen(HeightColour(level - kGrooveDepth), groove, Qt::SolidLine,
                                          Qt::RoundCap, Qt::RoundJoin)
                                   : QPen(Qt::NoPen));
    p.setBrush(HeightColour(level));
}

// Strokes with the given height: a groove when lower than what it crosses, a ridge when higher.
void SetGroove(QPainter& p, int level, double width) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(HeightColour(level), width, Qt::SolidLine, Qt::RoundCap));
}

// A raised stroke of the given width, parted by a groove `groove` wide on each side from what
// it crosses.
void Ridge(QPainter& p, const QPainterPath& path, int level, double width, double groove) {
    SetGroove(p, level - kGrooveDepth, width + 2.0 * groove);
    p.drawPath(path);
    SetGroove(p, level, width);
    p.drawPath(path);
}

// A small crown with three points, its base centred on (x, base), `w` wide and `h` tall.
QPolygonF Crown(double x, double base, double w, double h) {
    const double l = x - w / 2.0;
    const double r = x + w / 2.0;
    const double top = base - h;
    return QPolygonF{{l, base},      {l - 0.3, top + 0.4},           {l + w * 0.27, top + h * 0.45},
                     {x, top - 0.2}, {r - w * 0.27, top + h * 0.45}, {r + 0.3, top + 0.4},
                     {r, base}};
}

enum class Side { Left, Right };

// One half of the eagle: the left side as designed, the right side its mirror image.
void PaintEagleHalf(QPainter& p, Side side) {
    const bool mirrored = side == Side::Right;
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

    // Spread wing: broad feathers fanning out and down from the wing's arm, each parted from the
    // next by a groove, drawn from the tip inwards so that inner feathers overlap outer ones.
    const QPointF roots[] = {{16.5, 26.5}, {21, 28.8}, {25.5, 31}, {30.5, 33.5}};
    const QPointF tips[] = {{11.4, 32.5}, {11.6, 39.5}, {14.5, 46}, {20, 51}};
    for (int i = 0; i < 4; ++i) {
        QPainterPath feather(at(roots[i].x(), roots[i].y()));
        feather.lineTo(at(tips[i].x(), tips[i].y()));
        Ridge(p, feather, 150, 4.6, 0.6);
    }
    // The wing's arm, rising from the shoulder to the wrist at the outer top.
    SetLevel(p, 175, Edge::Grooved);
    p.drawPolygon(flip(QPolygonF{{37, 36},
                                 {35.5, 31.2},
                                 {26, 28},
                                 {17, 25},
                                 {13.4, 25.6},
                                 {13.6, 28.2},
                                 {18, 29.8},
                                 {27, 33.2},
                                 {35, 38}}));

    // Neck rising outwards to the head, which looks outwards with a hooked beak.
    QPainterPath neck(at(38.6, 34));
    neck.cubicTo(at(37.5, 29), at(33, 26.5), at(30, 21.5));
    Ridge(p, neck, 185, 3.3, 0.8);
    SetLevel(p, 205, Edge::Grooved, 1.1);
    const QPolygonF beak = flip(QPolygonF{
        {26.5, 17}, {23.2, 17.2}, {20.2, 18.8}, {20.4, 22.4}, {22.6, 20.6}, {26.5, 21.4}});
    p.drawPolygon(beak);
    p.drawEllipse(at(29.2, 18.8), 4.0, 3.8);
    SetLevel(p, 205);
    p.drawPolygon(beak);
    // The eye.
    SetLevel(p, 30);
    p.drawEllipse(at(27.7, 17.8), 1.1, 1.1);
    // A small crown on the head, set off from it by a deep groove along its band.
    SetGroove(p, 70, 1.4);
    p.drawLine(at(26.6, 15.4), at(32.2, 15.4));
    SetLevel(p, 240, Edge::Grooved, 1.0);
    p.drawPolygon(flip(Crown(29.4, 14.8, 5.4, 4.4)));

    // Leg with its claw, holding a sceptre (left) or an orb with a cross (right).
    QPainterPath leg(at(37, 45));
    leg.lineTo(at(31.5, 50));
    Ridge(p, leg, 175, 2.4, 0.6);
    if (mirrored) {
        SetLevel(p, 215, Edge::Grooved, 0.9);
        p.drawEllipse(at(29, 51.8), 2.7, 2.7);
        QPainterPath cross(at(29, 48.6));
        cross.lineTo(at(29, 45.6));
        cross.moveTo(at(27.7, 46.7));
        cross.lineTo(at(30.3, 46.7));
        Ridge(p, cross, 215, 1.1, 0.4);
    } else {
        QPainterPath sceptre(at(26.5, 57));
        sceptre.lineTo(at(33.5, 43));
        Ridge(p, sceptre, 210, 1.5, 0.5);
        SetLevel(p, 220, Edge::Grooved, 0.6);
        p.drawEllipse(at(33.8, 42.2), 1.6, 1.6);
    }
}

// The relief of the coin's face as heights 0..255 (field 0), in output pixels.
QImage PaintRelief(int scale) {
    QImage relief(kSize * scale, kSize * scale, QImage::Format_ARGB32_Premultiplied);
    relief.fill(Qt::black);
    QPainter p(&relief);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);

    PaintEagleHalf(p, Side::Left);
    PaintEagleHalf(p, Side::Right);

    // Tail fan and body with a shield on the breast.
    SetLevel(p, 160, Edge::Grooved, 0.8);
    p.drawPolygon(QPolygonF{{37.2, 45}, {42.8, 45}, {45.4, 54.4}, {40, 56}, {34.6, 54.4}});
    SetGroove(p, 90, 0.8);
    for (const double x : {37.6, 42.4}) {
        p.drawLine(QPointF(40, 48), QPointF(x, 55.2));
    }
    SetLevel(p, 185, Edge::Grooved);
    p.drawEllipse(QPointF(kCentre, 38.5), 5.6, 9.2);
    SetLevel(p, 225, Edge::Grooved, 0.9);
    QPainterPath shield;
    shield.moveTo(36.6, 34.2);
    shield.lineTo(43.4, 34.2);
    shield.lineTo(43.4, 39.6);
    shield.quadTo(43.4, 43.3, 40, 44.4);
    shield.quadTo(36.6, 43.3, 36.6, 39.6);
    shield.closeSubpath();
    p.drawPath(shield);

    // The great crown above and between the heads, with an orb and cross on top.
    SetLevel(p, 240, Edge::Grooved, 1.1);
    QPainterPath crown;
    crown.moveTo(34.8, 18.2);
    crown.lineTo(34.8, 14.8);
    crown.cubicTo(34.8, 11.2, 37.6, 10.3, 40, 10.2);
    crown.cubicTo(42.4, 10.3, 45.2, 11.2, 45.2, 14.8);
    crown.lineTo(45.2, 18.2);
    crown.closeSubpath();
    p.drawPath(crown);
    SetGroove(p, 120, 0.9);
    p.drawLine(QPointF(40, 11), QPointF(40, 15.8));
    p.drawLine(QPointF(35.2, 16.2), QPointF(44.8, 16.2));
    QPainterPath cross(QPointF(40, 10));
    cross.lineTo(QPointF(40, 7.4));
    cross.moveTo(QPointF(38.6, 8.5));
    cross.lineTo(QPointF(41.4, 8.5));
    Ridge(p, cross, 235, 1.3, 0.5);

    // Legend along the lower rim and the date under the tail.
    SetLevel(p, 175);
    PaintArcText(p, u"ЦАРСТВО БЪЛГАРИЯ", 30.5);
    SetLevel(p, 200);
    PaintText(p, u"1912", kCentre, 57.6, 1.25);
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
    const Grid soft = Blurred(sharp, scale, 2);
    const Grid wide = Blurred(sharp, scale, 4);
    const int n = h.n;
    // Light from the upper left, fairly low, so the relief throws clear highlights and shades.
    const double lx = -0.55, ly = -0.6, lz = 0.58;
    const double relief = 6.0;
    const double dome = 6.0;
    // How far (in output pixels) the relief's shadow falls towards the lower right.
    const int reach = std::max(1, static_cast<int>(std::lround(1.2 * scale)));

    QImage image(n, n, QImage::Format_RGB32);
    for (int y = 0; y < n; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < n; ++x) {
            const double px = (x + 0.5) / scale;
            const double py = (y + 0.5) / scale;
            // White ground with a few faint specks.
            const double speck = pixels::Noise(int(px), int(py), 7);
            const int white = speck > 0.985 ? 246 : (speck > 0.96 ? 251 : 255);
            const QRgb ground = qRgb(white, white, white);

            const double r = std::hypot(px - kCentre, py - kCentre);
            const double cover = std::clamp((kRadius + 1.0 - r) / 2.0, 0.0, 1.0);
            if (cover <= 0.0) {
                line[x] = ground;
                continue;
            }
            // The slope: the relief's sharp edges, plus on raised parts a broad rounding of each
            // shape so that it is modelled light to dark across, like a cushion.
            const double raised = std::min(1.0, h.at(x, y) / 0.25);
            const double gx = ((h.at(x + 1, y) - h.at(x - 1, y)) * relief +
                               (wide.at(x + 1, y) - wide.at(x - 1, y)) * dome * raised) *
                              scale / 2.0;
            const double gy = ((h.at(x, y + 1) - h.at(x, y - 1)) * relief +
                               (wide.at(x, y + 1) - wide.at(x, y - 1)) * dome * raised) *
                              scale / 2.0;
            const double norm = std::sqrt(gx * gx + gy * gy + 1.0);
            double light = (-gx * lx - gy * ly + lz) / norm - lz;
            // A broad sheen across the face: brighter towards the upper left.
            light += 0.05 * ((kCentre - px) + (kCentre - py)) / kRadius;
            // Raised parts are polished lighter than the matte field, which darkens at their feet
            // and where the relief up and to the left shades it.
            light += 0.9 * raised - 0.4;
            light -= 3.0 * std::max(0.0, soft.at(x, y) - h.at(x, y));
            light -= 2.0 * std::max(0.0, h.at(x - reach, y - reach) - h.at(x, y) - 0.05);
            const QRgb gold = light >= 0.0 ? pixels::Mix(kGold, kBright, std::min(1.0, light * 1.5))
                                           : pixels::Mix(kGold, kDeep, std::min(1.0, -light * 1.2));
            line[x] = pixels::Mix(ground, gold, cover);
        }
    }
    image.setDevicePixelRatio(scale);
    return image;
}

} // namespace pictures
