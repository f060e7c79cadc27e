// The shared part of the self-drawing sides' test helpers. Internal to the classic layer.
#pragma once

#include "classic/Testing.h"
#include "classic/soft/SoftWindow.h"

namespace classic::testing {

// The form's client area at one pixel per client pixel: the window's composed picture at scale
// 1, or the form composed afresh at that scale otherwise. Repaint the window first.
Pixels ClientPixels(const TForm& form, const SoftWindow& window);

// The second press of a double-click of `button` at client point (x, y), as the side's system
// reports it, handled before it returns. Each side defines it beside Press and Release.
void PressAgain(TForm& form, int x, int y, Button button);

} // namespace classic::testing
