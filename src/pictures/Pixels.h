// Small pixel helpers shared by the picture drawings: colour mixing, noise, border fill.
#pragma once

#include <QImage>
#include <QRgb>

#include <cstdint>
#include <vector>

namespace pictures::pixels {

// Clamps v to 0..255 and rounds it to the nearest integer.
int Channel(double v);

// The colour a + (b - a) * t, channel by channel, for t in 0..1.
QRgb Mix(QRgb a, QRgb b, double t);

// Each channel of c multiplied by f, clamped to 0..255.
QRgb Scale(QRgb c, double f);

// A reproducible pseudo-random value in [0, 1) for the grid point (x, y) and a seed.
double Noise(int x, int y, std::uint32_t seed);

// For a width x height grid of flags, marks every cell that is false and is reachable from the
// grid's border through false cells (4-neighbourhood). Returns the marks, row by row.
std::vector<bool> ReachableFromBorder(const std::vector<bool>& filled, int width, int height);

} // namespace pictures::pixels
