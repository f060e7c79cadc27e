// The program icon's layout, shared by its pixel art and its smooth drawing.
#pragma once

#include <QPointF>

namespace pictures::icon {

// Positions and sizes are in design units: the icon is 32 units a side, y pointing down.
inline constexpr int kDesign = 32;

// A cherry: a disc.
struct Cherry {
    QPointF centre;
    double radius;
};

// A leaf along the line from its base to its tip, halfWidth wide on each side at its widest.
struct Leaf {
    QPointF base;
    QPointF tip;
    double halfWidth;
};

// Two leaves reaching out left and right from the joint.
inline constexpr Leaf kLeaves[] = {
    {{16.5, 5.0}, {4.0, 3.5}, 3.6},
    {{17.5, 5.0}, {29.0, 8.5}, 3.4},
};

// Back left, back right, then the front cherry, which overlaps both.
inline constexpr Cherry kCherries[] = {
    {{8.0, 22.0}, 5.6},
    {{24.0, 21.5}, 5.6},
    {{15.5, 25.5}, 5.8},
};

// Where the three stalks join at the top, and the point each bends through towards its cherry.
inline constexpr QPointF kJoint(17.0, 5.5);
inline constexpr QPointF kBends[] = {{10.0, 9.0}, {23.0, 9.0}, {15.0, 13.0}};

// Where a cherry's stalk ends: one unit inside the top of its disc.
inline QPointF StalkEnd(const Cherry& cherry) {
    return cherry.centre - QPointF(0.0, cherry.radius - 1.0);
}

} // namespace pictures::icon
