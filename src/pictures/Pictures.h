// The game's four pictures (coin, hat, Start button, program icon), drawn by code.
#pragma once

#include <QImage>

namespace pictures {

// Each picture taking a scale is drawn from the same design at scale times the size, with that
// device pixel ratio, so scale 2 gives the picture for screens of double density.

// A gold coin on a white square with near-white specks: (80*scale) x (80*scale),
// Format_RGB32, no key colour; the disc has radius 39*scale around the square's centre.
QImage DrawCoin(int scale = 1);

// A black woven hat: (174*scale) x (94*scale), Format_RGB32, on exact magenta (255, 0, 255),
// the key colour, which is connected to the border and never blended into the hat.
QImage DrawHat(int scale = 1);

// The red Start button with the yellow word СТАРТ: (128*scale) x (29*scale), Format_RGB32.
QImage DrawStartButton(int scale = 1);

// Three cherries as pixel art: 32 x 32, Format_Indexed8 whose colour table holds the 16 standard
// colours followed by one fully transparent entry, used for every pixel outside the drawing.
QImage DrawIcon();

// The same three cherries drawn smooth and shaded at the given size, for the desktop's larger
// icons: size x size, Format_ARGB32, antialiased into full transparency around the drawing.
QImage DrawSmoothIcon(int size);

// The smooth cherries on opaque white for launchers that cut an icon to a shape of their own (a
// circle, a rounded square): size x size, Format_RGB32, the cherries centred at kMaskableShare
// of the size, so that all of them lies inside the circle of 0.4 times the size around the
// centre that every such shape keeps.
QImage DrawMaskableIcon(int size);
// The maskable icon's ground, and the share of its side the cherries' square takes.
inline constexpr QRgb kMaskableGround = 0xffffffffu;
inline constexpr double kMaskableShare = 0.7;

} // namespace pictures
