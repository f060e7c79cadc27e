// The hat: a black woven brimmed hat with a creased crown and a pale band, on magenta.
#include "pictures/Pictures.h"
#include "pictures/Pixels.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace pictures {
namespace {

constexpr int kWidth = 174;
constexpr int kHeight = 94;

constexpr QRgb kMagenta = qRgb(255, 0, 255);
constexpr QRgb kOutline = qRgb(238, 241, 244);
constexpr QRgb kCharcoal = qRgb(48, 54, 57);
constexpr QRgb kLit = qRgb(108, 115, 122);
constexpr QRgb kDark = qRgb(30, 34, 37);
constexpr QRgb kBand = qRgb(202, 215, 229);

// Where a lowered hat's coin lies (continuous design coordinates) and how far around it the
// hat must be solid so that the coin's disc never shows.
constexpr double kCoverX = 87.0;
constexpr double kCoverY = 49.0;
constexpr double kCoverRadius = 42.0;

// The band's upper edge: lowest (y = 66) at the front, x = 88, rising towards both sides.
double BandTop(double x) {
    const double k = x < 88.0 ? 7.0 / (53.0 * 53.0) : 8.0 / (52.5 * 52.5);
    return 66.0 - k * (x - 88.0) * (x - 88.0);
}
constexpr double kBandLeft = 35.0;
constexpr double kBandRight = 140.5;

// The band is 11 pixels tall at the front, a little taller where it turns away at the sides.
double BandBottom(double x) {
    const double side = (x - 88.0) / 53.0;
    return BandTop(x) + 11.0 + 1.3 * side * side;
}

enum class BandEdge { Top, Bottom };
enum class Direction { LeftToRight, RightToLeft };

// One edge of the band as a polyline, run in the given direction.
QPolygonF BandCurve(BandEdge edge, Direction direction) {
    QPolygonF curve;
    for (int i = 0; i <= 40; ++i) {
        const double t = direction == Direction::RightToLeft ? 1.0 - i / 40.0 : i / 40.0;
        const double x = kBandLeft + (kBandRight - kBandLeft) * t;
        curve << QPointF(x, edge == BandEdge::Bottom ? BandBottom(x) : BandTop(x));
    }
    return curve;
}

// How much of the brim a curl path outlines: all of it, or only the upturned left part.
enum class Brim { Whole, UpturnOnly };

// The upturned left part of the brim: its outer edge from the tip down to the front, and its
// top edge back from the crown to the tip; with the whole brim, the front and right side too.
QPainterPath CurlPath(Brim brim) {
    QPainterPath path(QPointF(1.2, 46.5));
    path.cubicTo(-0.5, 60, 9, 78, 35, 87.5);
    if (brim == Brim::Whole) {
        // The front and the right side, pointed at the picture's right edge.
        path.cubicTo(60, 95.5, 108, 95.5, 134, 90.5);
        path.cubicTo(150, 87.5, 163, 85.5, 173.9, 83.8);
        path.lineTo(173.9, 82.3);
        path.cubicTo(162, 80, 149, 76, 139, 67);
    } else {
        // The fold where the brim turns up, seen from the inner side.
        path.cubicTo(32, 80, 30, 72, 36, 62);
    }
    path.lineTo(38, 56);
    path.cubicTo(27, 49, 13, 44, 1.2, 46.5);
    path.closeSubpath();
    return path;
}

// The whole brim; its back edge runs hidden behind the crown.
QPainterPath BrimPath() {
    return CurlPath(Brim::Whole);
}

// The crown from its dented top down to the band's lower edge.
QPainterPath CrownPath() {
    QPainterPath path(QPointF(36.2, 72));
    path.cubicTo(36.5, 52, 40, 32, 48, 19);
    path.cubicTo(54, 9, 62, 4.5, 72, 3.6);
    path.cubicTo(79, 3.2, 84, 5.5, 87, 6.2);
    path.cubicTo(92, 4, 100, 2.2, 109, 2.6);
    path.cubicTo(122, 4, 131, 14, 135, 28);
    path.cubicTo(139, 42, 141, 56, 141.7, 71);
    path.addPolygon(BandCurve(BandEdge::Bottom, Direction::RightToLeft));
    path.closeSubpath();
    return path;
}

QPainterPath BandPath() {
    QPainterPath path;
    QPolygonF outline = BandCurve(BandEdge::Top, Direction::LeftToRight);
    outline << BandCurve(BandEdge::Bottom, Direction::RightToLeft);
    path.addPolygon(outline);
    path.closeSubpath();
    return path;
}

// Paints the shaded parts in full colour, antialiased inside the silhouette.
void PaintShading(QPainter& p) {
    p.setPen(Qt::NoPen);

    // Brim: dark in the crown's shadow, lighter towards its front lip.
    QLinearGradient brim(QPointF(0, 70), QPointF(0, 94));
    brim.setColorAt(0.0, QColor(kDark));
    brim.setColorAt(0.55, QColor(kCharcoal));
    brim.setColorAt(0.85, QColor(pixels::Mix(kCharcoal, kLit, 0.55)));
    brim.setColorAt(1.0, QColor(kCharcoal));
    p.setBrush(brim);
    p.drawPath(BrimPath());

    QLinearGradient curl(QPointF(4, 50), QPointF(34, 70));
    curl.setColorAt(0.0, QColor(kLit));
    curl.setColorAt(0.5, QColor(pixels::Mix(kCharcoal, kLit, 0.5)));
    curl.setColorAt(1.0, QColor(kDark));
    p.setBrush(curl);
    p.drawPath(CurlPath(Brim::UpturnOnly));

    // A lit lip along the brim's front edge and along the top of the upturned side.
    p.save();
    p.setClipPath(BrimPath());
    p.setBrush(Qt::NoBrush);
    QPainterPath lip(QPointF(35, 87.5));
    lip.cubicTo(60, 95.5, 108, 95.5, 134, 90.5);
    lip.cubicTo(150, 87.5, 163, 85.5, 173.9, 83.8);
    p.setPen(QPen(QColor(pixels::Mix(kCharcoal, kLit, 0.8)), 1.4));
    p.drawPath(lip.translated(0, -2.2));
    QPainterPath rim(QPointF(38, 56));
    rim.cubicTo(27, 49, 13, 44, 1.2, 46.5);
    p.setPen(QPen(QColor(pixels::Mix(kCharcoal, kLit, 0.9)), 1.6));
    p.drawPath(rim.translated(0.5, 2.0));
    p.restore();

    // Crown: a rounded body lit from the left, split by the front crease.
    QLinearGradient crown(QPointF(36, 0), QPointF(142, 0));
    crown.setColorAt(0.0, QColor(kCharcoal));
    crown.setColorAt(0.15, QColor(kLit));
    crown.setColorAt(0.30, QColor(pixels::Mix(kLit, kCharcoal, 0.3)));
    crown.setColorAt(0.46, QColor(pixels::Mix(kLit, kCharcoal, 0.75)));
    crown.setColorAt(0.55, QColor(pixels::Mix(kCharcoal, kLit, 0.45)));
    crown.setColorAt(0.72, QColor(kCharcoal));
    crown.setColorAt(1.0, QColor(kDark));
    p.setBrush(crown);
    p.drawPath(CrownPath());

    // The front crease: a soft groove from the dip in the top down the crown, its right lip
    // catching the light, and a pinch dent in shadow and one in light on either side.
    QRadialGradient shadowDent(QPointF(78, 24), 11);
    shadowDent.setColorAt(0.0, QColor(20, 23, 25, 170));
    shadowDent.setColorAt(1.0, QColor(20, 23, 25, 0));
    p.setBrush(shadowDent);
    p.drawEllipse(QPointF(78, 24), 8, 13);
    QRadialGradient litDent(QPointF(96, 22), 11);
    litDent.setColorAt(0.0, QColor(130, 137, 144, 150));
    litDent.setColorAt(1.0, QColor(130, 137, 144, 0));
    p.setBrush(litDent);
    p.drawEllipse(QPointF(96, 22), 7, 12);

    QPainterPath crease(QPointF(87, 6.5));
    crease.cubicTo(84.5, 20, 84.5, 36, 86.5, 54);
    QLinearGradient fade(QPointF(0, 6), QPointF(0, 56));
    fade.setColorAt(0.0, QColor(16, 18, 20, 230));
    fade.setColorAt(1.0, QColor(16, 18, 20, 0));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QBrush(fade), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(crease);
    QLinearGradient glint(QPointF(0, 6), QPointF(0, 56));
    glint.setColorAt(0.0, QColor(140, 148, 156, 220));
    glint.setColorAt(1.0, QColor(140, 148, 156, 0));
    p.setPen(QPen(QBrush(glint), 1.1, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(crease.translated(1.8, 0.5));
    p.setPen(Qt::NoPen);

    QLinearGradient band(QPointF(35, 0), QPointF(141, 0));
    band.setColorAt(0.0, QColor(pixels::Mix(kBand, qRgb(150, 160, 172), 0.4)));
    band.setColorAt(0.25, QColor(pixels::Mix(kBand, qRgb(255, 255, 255), 0.3)));
    band.setColorAt(0.6, QColor(kBand));
    band.setColorAt(1.0, QColor(pixels::Mix(kBand, qRgb(120, 130, 142), 0.35)));
    p.setBrush(band);
    p.drawPath(BandPath());
}

// Which part each pixel belongs to, painted without smoothing.
enum Part : int { kNone = 0, kWeave = 1, kRibbon = 2 };

Part PartAt(const QImage& parts, int x, int y) {
    const QRgb c = parts.pixel(x, y);
    if (qAlpha(c) == 0) {
        return kNone;
    }
    return qBlue(c) > 0 ? kRibbon : kWeave;
}

QImage PaintParts(int scale) {
    QImage parts(kWidth * scale, kHeight * scale, QImage::Format_ARGB32);
    parts.fill(Qt::transparent);
    QPainter p(&parts);
    p.scale(scale, scale);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 0, 0));
    p.drawPath(BrimPath());
    p.drawPath(CrownPath());
    p.setBrush(QColor(0, 0, 255));
    p.drawPath(BandPath());
    return parts;
}

// Brightness factor of a basket weave at design point (u, v): 3-pixel squares of strands,
// alternately running across and along, each strand brightest along its middle.
double Weave(double u, double v) {
    constexpr double kCell = 3.0;
    const int cx = static_cast<int>(std::floor(u / kCell));
    const int cy = static_cast<int>(std::floor(v / kCell));
    const double fu = u / kCell - cx;
    const double fv = v / kCell - cy;
    const double across = ((cx + cy) % 2 == 0) ? fv : fu;
    const double strand = std::sin(std::numbers::pi * across);
    const double grain = pixels::Noise(cx * 3 + int(fu * 3), cy * 3 + int(fv * 3), 11);
    return 0.78 + 0.34 * strand + 0.08 * (grain - 0.5);
}

} // namespace

QImage DrawHat(int scale) {
    const int w = kWidth * scale;
    const int h = kHeight * scale;

    QImage shading(w, h, QImage::Format_ARGB32_Premultiplied);
    shading.fill(Qt::transparent);
    {
        QPainter p(&shading);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        PaintShading(p);
    }
    const QImage parts = PaintParts(scale);

    // The silhouette: painted pixels, the disc a lowered coin needs covered, and any pocket
    // of background the shapes enclose; all inside a one-pixel frame of background.
    std::vector<bool> solid(static_cast<size_t>(w) * h, false);
    for (int y = scale; y < h; ++y) {
        for (int x = scale; x < w; ++x) {
            const double dx = (x + 0.5) / scale - kCoverX;
            const double dy = (y + 0.5) / scale - kCoverY;
            solid[static_cast<size_t>(y) * w + x] =
                PartAt(parts, x, y) != kNone || std::hypot(dx, dy) <= kCoverRadius;
        }
    }
    const std::vector<bool> outside = pixels::ReachableFromBorder(solid, w, h);
    const auto isOutside = [&](int x, int y) {
        return x < 0 || y < 0 || x >= w || y >= h || outside[static_cast<size_t>(y) * w + x];
    };

    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            if (isOutside(x, y)) {
                line[x] = kMagenta;
                continue;
            }
            bool edge = false;
            for (int k = 1; k <= scale && !edge; ++k) {
                edge = isOutside(x - k, y) || isOutside(x + k, y) || isOutside(x, y - k) ||
                       isOutside(x, y + k);
            }
            if (edge) {
                line[x] = kOutline;
                continue;
            }
            // Shading over charcoal, so pixels the shapes left unpainted stay hat-coloured.
            const QRgb painted = shading.pixel(x, y);
            const double alpha = qAlpha(painted) / 255.0;
            QRgb colour = qRgb(pixels::Channel(qRed(painted) + qRed(kCharcoal) * (1 - alpha)),
                               pixels::Channel(qGreen(painted) + qGreen(kCharcoal) * (1 - alpha)),
                               pixels::Channel(qBlue(painted) + qBlue(kCharcoal) * (1 - alpha)));
            const double u = (x + 0.5) / scale;
            const double v = (y + 0.5) / scale;
            if (PartAt(parts, x, y) == kRibbon) {
                // Fine ribs across the ribbon.
                colour = pixels::Scale(colour, 0.96 + 0.06 * std::sin(v * std::numbers::pi));
            } else {
                colour = pixels::Scale(colour, Weave(u, v));
            }
            line[x] = colour;
        }
    }
    image.setDevicePixelRatio(scale);
    return image;
}

} // namespace pictures
