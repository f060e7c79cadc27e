// The shared part of the Win32, browser and X11 sides' test helpers (Qt's use Qt's own test API).
// Internal to the classic layer.
#pragma once

#include "classic/Testing.h"
#include "classic/soft/SoftWindow.h"

namespace classic::testing {

// The device coordinate, at the window's scale, in the middle of client pixel `client` (either
// axis): where a test's press at that pixel lands.
int DevicePoint(const SoftWindow& window, int client);

// The second press of a double-click of `button` at client point (x, y), as the side's system
// reports it, handled before it returns. Each side defines it beside Press and Release.
void PressAgain(TForm& form, int x, int y, Button button);

} // namespace classic::testing
