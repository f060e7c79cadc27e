// The 32-pixel program icon: three cherries, stalks and leaves in the 16 standard colours.
#include "pictures/IconLayout.h"
#include "pictures/Pictures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace pictures {
namespace {

using icon::Cherry;
using icon::kDesign;
using icon::Leaf;

// Indices into the colour table: the 16 standard colours, then the transparent entry.
enum Colour : uchar {
    kBlack = 0,
    kMaroon = 1,
    kGreen = 2,
    kOlive = 3,
    kNavy = 4,
    kPurple = 5,
    kTeal = 6,
    kSilver = 7,
    kGray = 8,
    kRed = 9,
    kLime = 10,
    kYellow = 11,
    kBlue = 12,
    kFuchsia = 13,
    kAqua = 14,
    kWhite = 15,
    kClear = 16,
};

const QList<QRgb>& ColourTable() {
    static const QList<QRgb> table = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
        qRgba(0, 0, 0, 0),
    };
    return table;
}

// A square of colour indices, one pixel to a design unit.
struct Canvas {
    std::vector<uchar> pixels = std::vector<uchar>(static_cast<size_t>(kDesign) * kDesign, kClear);

    uchar& at(int x, int y) { return pixels[static_cast<size_t>(y) * kDesign + x]; }
    uchar at(int x, int y) const { return pixels[static_cast<size_t>(y) * kDesign + x]; }
};

// A shape given by a signed distance-like measure in design units: inside where it is <= 0.
// Pixels within one design unit outside the shape become its black outline, drawn under the
// fill, so each later shape is outlined over the earlier ones.
using Measure = std::function<double(double x, double y)>;
using Paint = std::function<uchar(double x, double y)>;

void DrawOutlined(Canvas& canvas, const Measure& measure, const Paint& paint) {
    for (int y = 0; y < kDesign; ++y) {
        for (int x = 0; x < kDesign; ++x) {
            // The pixel's centre in design units.
            const double u = x + 0.5;
            const double v = y + 0.5;
            const double d = measure(u, v);
            if (d <= 0.0) {
                canvas.at(x, y) = paint(u, v);
            } else if (d <= 1.0) {
                canvas.at(x, y) = kBlack;
            }
        }
    }
}

// Distance from (x, y) to the quadratic curve a-b-c, by sampling it.
double CurveDistance(double x, double y, QPointF a, QPointF b, QPointF c) {
    double best = 1e9;
    constexpr int kSteps = 64;
    for (int i = 0; i <= kSteps; ++i) {
        const double t = double(i) / kSteps;
        const QPointF p = a * ((1 - t) * (1 - t)) + b * (2 * t * (1 - t)) + c * (t * t);
        best = std::min(best, std::hypot(x - p.x(), y - p.y()));
    }
    return best;
}

// A red ball lit from the upper left: white gleam ringed with fuchsia, maroon shadow side,
// and a navy glint of reflected light at the lower right rim.
uchar CherryColour(const Cherry& c, double x, double y) {
    const double dx = (x - c.centre.x()) / c.radius;
    const double dy = (y - c.centre.y()) / c.radius;
    const double gleam = std::hypot(dx + 0.42, dy + 0.42);
    if (gleam < 0.2) {
        return kWhite;
    }
    if (gleam < 0.38) {
        return kFuchsia;
    }
    const double r = std::hypot(dx, dy);
    if (r > 0.55 && dx + dy > 0.7) {
        return std::abs(dx - dy) < 0.35 && r > 0.78 ? kNavy : kMaroon;
    }
    return kRed;
}

// Position of (x, y) along a leaf (0 at the base, 1 at the tip) and across it, in pixels.
std::pair<double, double> LeafFrame(const Leaf& leaf, double x, double y) {
    const QPointF axis = leaf.tip - leaf.base;
    const double length = std::hypot(axis.x(), axis.y());
    const double ux = axis.x() / length;
    const double uy = axis.y() / length;
    const double along = ((x - leaf.base.x()) * ux + (y - leaf.base.y()) * uy) / length;
    const double across = -(x - leaf.base.x()) * uy + (y - leaf.base.y()) * ux;
    return {along, across};
}

double LeafMeasure(const Leaf& leaf, double x, double y) {
    const auto [along, across] = LeafFrame(leaf, x, y);
    if (along < 0.0 || along > 1.0) {
        const double end = along < 0.0 ? -along : along - 1.0;
        const QPointF axis = leaf.tip - leaf.base;
        return end * std::hypot(axis.x(), axis.y()) + std::abs(across);
    }
    return std::abs(across) - leaf.halfWidth * std::sin(std::numbers::pi * along);
}

// The design drawn as pixel art.
Canvas DrawDesign() {
    Canvas canvas;

    for (const Leaf& leaf : icon::kLeaves) {
        DrawOutlined(
            canvas, [&](double x, double y) { return LeafMeasure(leaf, x, y); },
            [&](double x, double y) {
                // Lime upper half, green lower half, a green vein along the middle.
                const auto [along, across] = LeafFrame(leaf, x, y);
                const bool upper = (leaf.tip.x() < leaf.base.x()) ? across > 0 : across < 0;
                return (std::abs(across) < 0.55 && along < 0.85) || !upper ? kGreen : kLime;
            });
    }

    for (int i = 0; i < 3; ++i) {
        const QPointF top = icon::StalkEnd(icon::kCherries[i]);
        DrawOutlined(
            canvas,
            [&](double x, double y) {
                return CurveDistance(x, y, icon::kJoint, icon::kBends[i], top) - 0.7;
            },
            [](double, double) { return kGreen; });
    }
    for (const Cherry& cherry : icon::kCherries) {
        DrawOutlined(
            canvas,
            [&](double x, double y) {
                return std::hypot(x - cherry.centre.x(), y - cherry.centre.y()) - cherry.radius;
            },
            [&](double x, double y) { return CherryColour(cherry, x, y); });
    }

    // Close the outline: any clear pixel beside a coloured one becomes black.
    const Canvas drawn = canvas;
    const auto coloured = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < kDesign && y < kDesign && drawn.at(x, y) != kClear &&
               drawn.at(x, y) != kBlack;
    };
    for (int y = 0; y < kDesign; ++y) {
        for (int x = 0; x < kDesign; ++x) {
            if (drawn.at(x, y) == kClear && (coloured(x - 1, y) || coloured(x + 1, y) ||
                                             coloured(x, y - 1) || coloured(x, y + 1))) {
                canvas.at(x, y) = kBlack;
            }
        }
    }
    return canvas;
}

} // namespace

QImage DrawIcon() {
    const Canvas canvas = DrawDesign();
    QImage image(kDesign, kDesign, QImage::Format_Indexed8);
    image.setColorTable(ColourTable());
    for (int y = 0; y < kDesign; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < kDesign; ++x) {
            line[x] = canvas.at(x, y);
        }
    }
    return image;
}

} // namespace pictures
