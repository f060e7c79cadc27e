// The program icon for desktop sizes: the cherries drawn smooth and shaded at any size; and the
// same cherries on a white square for launchers that cut icons to a shape of their own.
#include "pictures/IconLayout.h"
#include "pictures/Pictures.h"
#include "pictures/Pixels.h"

#include <algorithm>
#include <cmath>

namespace pictures {
namespace {

using icon::Cherry;
using icon::Leaf;

// The layout, in design units, is shrunk by kFit about the icon's centre so that a margin stays
// clear on every side.
constexpr double kDesign = icon::kDesign;
constexpr double kFit = 0.92;

// The dark outline is kOutline units wide, but never thinner than kMinOutline pixels.
constexpr double kOutline = 0.55;
constexpr double kMinOutline = 1.15;

double Dot(QPointF a, QPointF b) {
    return a.x() * b.x() + a.y() * b.y();
}

double Length(QPointF a) {
    return std::hypot(a.x(), a.y());
}

// 0 below edge0, 1 above edge1, and a smooth S-curve between.
double Smoothstep(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// The smaller of two distances, rounded off where they are within k of each other, so that
// the union of two shapes has a fillet where they meet.
double SmoothMin(double a, double b, double k) {
    const double h = std::max(0.0, k - std::abs(a - b)) / k;
    return std::min(a, b) - h * h * k / 4.0;
}

// A unit vector in 3D.
struct Normal {
    double x;
    double y;
    double z;
};

Normal Normalised(double x, double y, double z) {
    const double n = std::sqrt(x * x + y * y + z * z);
    return {x / n, y / n, z / n};
}

// Light from the upper left and in front, and the half vector towards a viewer straight ahead.
const Normal kLight = Normalised(-0.5, -0.65, 0.58);
const Normal kHalf = Normalised(kLight.x, kLight.y, kLight.z + 1.0);

// How brightly the light falls on a surface facing n, 0..1.
double Diffuse(const Normal& n) {
    return std::max(0.0, n.x * kLight.x + n.y * kLight.y + n.z * kLight.z);
}

// The light's mirror reflection seen on a surface facing n, 0..1: the higher the shininess,
// the smaller and sharper the highlight.
double Specular(const Normal& n, double shininess) {
    return std::pow(std::max(0.0, n.x * kHalf.x + n.y * kHalf.y + n.z * kHalf.z), shininess);
}

// A pixel's colour and coverage so far, premultiplied.
struct Pixel {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    double a = 0.0;

    // Lays `colour` over the pixel with the given coverage.
    void Over(QRgb colour, double alpha) {
        r = qRed(colour) * alpha + r * (1.0 - alpha);
        g = qGreen(colour) * alpha + g * (1.0 - alpha);
        b = qBlue(colour) * alpha + b * (1.0 - alpha);
        a = alpha + a * (1.0 - alpha);
    }
};

// How an icon of a given size maps to design units, and how wide its outline is there.
struct Grid {
    double pixelsPerUnit;
    double outline;

    explicit Grid(int size)
        : pixelsPerUnit(size / kDesign * kFit),
          outline(std::max(kOutline, kMinOutline / pixelsPerUnit)) {}

    // The centre of pixel (x, y) in design units.
    QPointF Centre(int x, int y) const {
        const double half = kDesign / 2.0;
        return {half + ((x + 0.5) / pixelsPerUnit - half / kFit),
                half + ((y + 0.5) / pixelsPerUnit - half / kFit)};
    }

    // Coverage of a pixel whose centre lies `distance` units outside a shape's edge.
    double Coverage(double distance) const {
        return std::clamp(0.5 - distance * pixelsPerUnit, 0.0, 1.0);
    }
};

// Paints one outlined shape over the pixel: `distance` is its signed distance (units, negative
// inside), `fill` gives its colour inside, and the outline rings it outside.
template <typename Fill>
void Layer(Pixel& pixel, const Grid& grid, double distance, QRgb outline, const Fill& fill) {
    const double outer = grid.Coverage(distance - grid.outline);
    if (outer <= 0.0) {
        return;
    }
    const double inner = grid.Coverage(distance);
    pixel.Over(outline, outer);
    if (inner > 0.0) {
        pixel.Over(fill(), inner);
    }
}

constexpr QRgb kCherryOutline = qRgb(48, 6, 14);
constexpr QRgb kCherryDeep = qRgb(92, 0, 18);
constexpr QRgb kCherryRed = qRgb(222, 22, 40);
constexpr QRgb kCherryLit = qRgb(255, 92, 92);
constexpr QRgb kCherryBounce = qRgb(150, 40, 90);

// Signed distance from p to the cherry's edge, negative inside.
double CherryDistance(const Cherry& c, QPointF p) {
    return Length(p - c.centre) - c.radius;
}

// A glossy red ball: diffuse shading from deep to lit red, a soft sheen and a sharp white
// highlight from the light, a purple reflected light along the lower right rim, and `shade`
// (0..1) darkening where another cherry overhangs it.
QRgb CherryColour(const Cherry& c, QPointF p, double shade) {
    const QPointF d = (p - c.centre) / c.radius;
    const double rr = std::min(1.0, Dot(d, d));
    const Normal n{d.x(), d.y(), std::sqrt(1.0 - rr)};
    const double diffuse = Diffuse(n);
    QRgb colour = diffuse < 0.6 ? pixels::Mix(kCherryDeep, kCherryRed, diffuse / 0.6)
                                : pixels::Mix(kCherryRed, kCherryLit, (diffuse - 0.6) / 0.4);
    const double rim = std::pow(1.0 - n.z, 2.0) * std::max(0.0, 0.6 * n.x + 0.8 * n.y);
    colour = pixels::Mix(colour, kCherryBounce, 0.9 * rim);
    colour = pixels::Mix(colour, kCherryDeep, shade);
    const double sheen = 0.35 * Specular(n, 12.0);
    // The gleam: a crisp round window of light where the surface is within about 15 degrees
    // of mirroring the light to the viewer.
    const double gleam = Smoothstep(0.955, 0.985, Specular(n, 1.0));
    return pixels::Mix(colour, qRgb(255, 255, 255), std::min(1.0, sheen + gleam));
}

// Where a point lies against a curve: the nearest curve parameter, and the offset from the
// curve's point there.
struct CurvePoint {
    double t;
    QPointF offset;
};

// The point at parameter t (0..1) of the quadratic curve from a towards b to c.
QPointF Bezier(QPointF a, QPointF b, QPointF c, double t) {
    return a * ((1 - t) * (1 - t)) + b * (2 * t * (1 - t)) + c * (t * t);
}

// The nearest point of the quadratic curve a-b-c: coarse samples, then a narrowing search.
CurvePoint NearestOnCurve(QPointF p, QPointF a, QPointF b, QPointF c) {
    constexpr int kSteps = 24;
    double bestT = 0.0;
    double best = 1e9;
    for (int i = 0; i <= kSteps; ++i) {
        const double t = double(i) / kSteps;
        const double d = Length(p - Bezier(a, b, c, t));
        if (d < best) {
            best = d;
            bestT = t;
        }
    }
    double lo = std::max(0.0, bestT - 1.0 / kSteps);
    double hi = std::min(1.0, bestT + 1.0 / kSteps);
    for (int i = 0; i < 24; ++i) {
        const double m1 = lo + (hi - lo) / 3.0;
        const double m2 = hi - (hi - lo) / 3.0;
        if (Length(p - Bezier(a, b, c, m1)) < Length(p - Bezier(a, b, c, m2))) {
            hi = m2;
        } else {
            lo = m1;
        }
    }
    const double t = (lo + hi) / 2.0;
    return {t, p - Bezier(a, b, c, t)};
}

constexpr QRgb kStalkOutline = qRgb(22, 56, 18);
constexpr QRgb kStalkDark = qRgb(38, 92, 22);
constexpr QRgb kStalkLit = qRgb(156, 204, 74);

// Half the stalk's width: thicker at the joint, thinner where it meets its cherry, and at
// least a pixel so that small sizes still show green between the outlines.
double StalkHalfWidth(double t, const Grid& grid) {
    return std::max(0.78 - 0.28 * t, 1.0 / grid.pixelsPerUnit);
}

constexpr QRgb kLeafOutline = qRgb(16, 42, 14);
constexpr QRgb kLeafDark = qRgb(28, 108, 30);
constexpr QRgb kLeafLit = qRgb(120, 206, 64);
constexpr QRgb kVein = qRgb(196, 234, 128);

// A leaf drawn between two circular arcs from its base to its tip: its unit axis from base to
// tip, the unit normal to its left (seen from the base), its length, and how far its left and
// right edges bulge from the axis. The upper edge bulges the leaf's half width and the lower
// one less, so that the leaf curves gently upwards.
struct LeafFrame {
    QPointF axis;
    QPointF normal;
    double length;
    double left;
    double right;
};

// The leaf's frame.
LeafFrame FrameOf(const Leaf& leaf) {
    const QPointF chord = leaf.tip - leaf.base;
    const double length = Length(chord);
    const QPointF axis = chord / length;
    const QPointF normal(axis.y(), -axis.x());
    const double upper = leaf.halfWidth;
    const double lower = 0.7 * leaf.halfWidth;
    const bool leftIsUp = normal.y() < 0;
    return {axis, normal, length, leftIsUp ? upper : lower, leftIsUp ? lower : upper};
}

// Signed distance to the circular arc through the leaf's base and tip that bulges `sagitta`
// units to the left (negative: to the right), as a disc: negative on the side of the bulge.
double ArcDisc(const Leaf& leaf, const LeafFrame& f, double sagitta, QPointF p) {
    const double half = f.length / 2.0;
    const double radius = (half * half + sagitta * sagitta) / (2.0 * std::abs(sagitta));
    const double sign = sagitta > 0 ? 1.0 : -1.0;
    const QPointF middle = (leaf.base + leaf.tip) / 2.0;
    const QPointF centre = middle - f.normal * (sign * (radius - std::abs(sagitta)));
    return Length(p - centre) - radius;
}

// Signed distance from p to the leaf's edge, negative inside (exact except near the points).
double LeafDistance(const Leaf& leaf, QPointF p) {
    const LeafFrame f = FrameOf(leaf);
    return std::max(ArcDisc(leaf, f, f.left, p), ArcDisc(leaf, f, -f.right, p));
}

// A leaf folded along its midrib, each half curving away from it: the half facing the light is
// bright, the other dark; a pale midrib and, at sizes that show them, fine side veins.
QRgb LeafColour(const Leaf& leaf, QPointF p, double pixelsPerUnit) {
    const LeafFrame f = FrameOf(leaf);
    const QPointF local = p - leaf.base;
    const double along = Dot(local, f.axis) / f.length;
    // Each edge stands off the base-tip line about bulge * 4 * along * (1 - along); the midrib
    // bends to the side of the wider bulge, half as far.
    const double swell = 4.0 * along * (1.0 - along);
    const double bow = (f.left - f.right) / 2.0 * swell;
    const double across = Dot(local, f.normal) - bow;
    // Position across the half of the leaf the point is in: 0 on the midrib, 1 at the edge.
    const double half = across > 0 ? f.left * swell - bow : f.right * swell + bow;
    const double k = std::clamp(across / std::max(0.3, half), -1.0, 1.0);
    const double tilt = 0.35 + 0.55 * std::abs(k);
    const QPointF away = f.normal * (k < 0 ? -tilt : tilt);
    const Normal n = Normalised(away.x(), away.y(), 1.0);
    QRgb colour = pixels::Mix(kLeafDark, kLeafLit, std::clamp((Diffuse(n) - 0.45) / 0.5, 0.0, 1.0));
    colour = pixels::Mix(colour, qRgb(255, 255, 255), 0.25 * Specular(n, 30.0));

    const auto line = [pixelsPerUnit](double distance, double width) {
        return std::clamp(0.5 - (distance - width / 2.0) * pixelsPerUnit, 0.0, 1.0);
    };
    const double midrib = line(std::abs(across), 0.22) * Smoothstep(0.0, 0.08, along) *
                          (1.0 - Smoothstep(0.8, 0.97, along));
    // Side veins leave the midrib towards the tip, fading out before the edge.
    constexpr double kSpacing = 2.2;
    const double slant = (along * f.length - 1.1 * std::abs(across)) / kSpacing;
    const double veinDistance = std::abs(slant - std::round(slant)) * kSpacing / std::hypot(1, 1.1);
    const double show = Smoothstep(2.0, 5.0, pixelsPerUnit) *
                        (1.0 - Smoothstep(0.5, 0.85, std::abs(k))) * Smoothstep(0.1, 0.2, along) *
                        (1.0 - Smoothstep(0.75, 0.9, along));
    const double side = 0.7 * line(veinDistance, 0.14) * show;
    return pixels::Mix(colour, kVein, std::max(0.8 * midrib, side));
}

// The three stalks at a point, as one shape filleted where they join: its signed distance, and
// how brightly it is lit there (0..1), each stalk shaded across as a round stem and blended
// into the others near the joint.
struct Stalks {
    double distance;
    double lit;
};

Stalks StalksAt(QPointF p, const Grid& grid) {
    double distance = 1e9;
    double lit = 0.0;
    double weights = 0.0;
    for (int i = 0; i < 3; ++i) {
        const CurvePoint cp =
            NearestOnCurve(p, icon::kJoint, icon::kBends[i], icon::StalkEnd(icon::kCherries[i]));
        const double half = StalkHalfWidth(cp.t, grid);
        const double d = Length(cp.offset) - half;
        distance = SmoothMin(distance, d, 0.5);
        const QPointF across = cp.offset / half;
        const Normal n{across.x(), across.y(), std::sqrt(1.0 - std::min(1.0, Dot(across, across)))};
        const double weight = std::exp(-8.0 * std::max(0.0, d));
        lit += weight * std::clamp((Diffuse(n) - 0.2) / 0.75, 0.0, 1.0);
        weights += weight;
    }
    return {distance, lit / weights};
}

// The soft shadow the front cherry casts on the two behind it at p: 0.55 at its edge, fading
// over about a unit.
double FrontShadow(QPointF p) {
    return 0.55 * std::exp(-std::max(0.0, CherryDistance(icon::kCherries[2], p)) / 0.9);
}

// The pixel as a straight (not premultiplied) ARGB colour.
QRgb Unpremultiplied(const Pixel& p) {
    if (p.a <= 0.0) {
        return qRgba(0, 0, 0, 0);
    }
    return qRgba(pixels::Channel(p.r / p.a), pixels::Channel(p.g / p.a), pixels::Channel(p.b / p.a),
                 pixels::Channel(p.a * 255.0));
}

} // namespace

QImage DrawSmoothIcon(int size) {
    const Grid grid(size);
    QImage image(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size; ++x) {
            const QPointF p = grid.Centre(x, y);
            Pixel pixel;
            for (const Leaf& leaf : icon::kLeaves) {
                Layer(pixel, grid, LeafDistance(leaf, p), kLeafOutline,
                      [&] { return LeafColour(leaf, p, grid.pixelsPerUnit); });
            }

            const Stalks stalks = StalksAt(p, grid);
            Layer(pixel, grid, stalks.distance, kStalkOutline,
                  [&] { return pixels::Mix(kStalkDark, kStalkLit, stalks.lit); });
            for (const Cherry& c : icon::kCherries) {
                const bool front = &c == &icon::kCherries[2];
                Layer(pixel, grid, CherryDistance(c, p), kCherryOutline,
                      [&] { return CherryColour(c, p, front ? 0.0 : FrontShadow(p)); });
            }
            line[x] = Unpremultiplied(pixel);
        }
    }
    return image;
}

QImage DrawMaskableIcon(int size) {
    const int inner = static_cast<int>(std::lround(size * kMaskableShare));
    const QImage cherries = DrawSmoothIcon(inner);
    const int offset = (size - inner) / 2;
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(kMaskableGround);
    for (int y = 0; y < inner; ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(cherries.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(image.scanLine(y + offset)) + offset;
        for (int x = 0; x < inner; ++x) {
            to[x] = pixels::Mix(kMaskableGround, from[x], qAlpha(from[x]) / 255.0);
        }
    }
    return image;
}

} // namespace pictures
