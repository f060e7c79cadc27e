// Small pixel helpers shared by the picture drawings: colour mixing, noise, border fill.
#include "pictures/Pixels.h"

#include <algorithm>
#include <cmath>

namespace pictures::pixels {

// Colour arithmetic here ends in Channel, which clamps before rounding so that an overshoot
// saturates instead of wrapping. Noise and ReachableFromBorder work apart from it, and no function
// keeps state between calls.
int Channel(double v) {
    return static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0)));
}

QRgb Mix(QRgb a, QRgb b, double t) {
    const auto mix = [t](int x, int y) { return Channel(x + (y - x) * t); };
    return qRgb(mix(qRed(a), qRed(b)), mix(qGreen(a), qGreen(b)), mix(qBlue(a), qBlue(b)));
}

QRgb Scale(QRgb c, double f) {
    return qRgb(Channel(qRed(c) * f), Channel(qGreen(c) * f), Channel(qBlue(c) * f));
}

double Noise(int x, int y, std::uint32_t seed) {
    // A fixed integer hash (xorshift-multiply rounds) of the point and the seed.
    std::uint32_t h = seed * 0x9E3779B9u;
    h ^= static_cast<std::uint32_t>(x) * 0x85EBCA6Bu;
    h = (h ^ (h >> 15)) * 0x2C1B3C6Du;
    // y enters after x has been scrambled, so (x, y) and (y, x) hash differently.
    h ^= static_cast<std::uint32_t>(y) * 0xC2B2AE35u;
    h = (h ^ (h >> 13)) * 0x297A2D39u;
    h ^= h >> 16;
    // Dividing by 2^32 keeps even the largest hash below 1.
    return static_cast<double>(h) / 4294967296.0;
}

std::vector<bool> ReachableFromBorder(const std::vector<bool>& filled, int width, int height) {
    std::vector<bool> reached(filled.size(), false);
    std::vector<int> stack;
    const auto visit = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return;
        }
        const int i = y * width + x;
        if (!filled[i] && !reached[i]) {
            // Marking when pushing, not when popping, puts each cell on the stack at most once, so
            // the loop ends.
            reached[i] = true;
            stack.push_back(i);
        }
    };
    for (int x = 0; x < width; ++x) {
        visit(x, 0);
        visit(x, height - 1);
    }
    for (int y = 0; y < height; ++y) {
        visit(0, y);
        visit(width - 1, y);
    }
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        // Undoes y * width + x: at width 10, index 37 is x 7, y 3.
        const int x = i % width;
        const int y = i / width;
        visit(x - 1, y);
        visit(x + 1, y);
        visit(x, y - 1);
        visit(x, y + 1);
    }
    return reached;
}

} // namespace pictures::pixels
