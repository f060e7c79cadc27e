// What tests of the game ask of the window system, the same on every side: mouse input delivered
// to a form's window as the system delivers it, the client area's pixels, the embedded
// pictures, and work run from the event loop. Only tests use it.
#pragma once

#include "classic/Form.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace classic::testing {

// A picture of client pixels: width x height colours as 0xAARRGGBB, row by row, top row first.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
    // The colour at (x, y) as 0xRRGGBB, alpha dropped; (x, y) must lie inside.
    std::uint32_t At(int x, int y) const {
        return argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(x)] &
               0xFFFFFFu;
    }
};

enum class Button { left, right, middle };

// Presses `button` at client point (x, y) of the form's window, as the mouse does, and returns
// once the window has handled it (with every handler it runs).
void Press(TForm& form, int x, int y, Button button = Button::left);
// Releases `button` at client point (x, y), handled before it returns, as Press.
void Release(TForm& form, int x, int y, Button button = Button::left);
// A press and a release of `button` at (x, y).
void Click(TForm& form, int x, int y, Button button = Button::left);
// Two quick clicks of `button` at (x, y), the second press reported as a double-click.
void DoubleClick(TForm& form, int x, int y, Button button = Button::left);

// The form's client area as it stands now (pending repaints done first), one pixel per client
// pixel.
Pixels Grab(const TForm& form);

// The embedded picture `name` (e.g. "coin.png") at one pixel per client pixel, as loaded.
Pixels Picture(std::string_view name);

// Runs `work` from the event loop the next time it processes events.
void Post(std::function<void()> work);

// The X11 side alone: whether the windows' pictures go to the server through memory shared with
// it, where the connection offers it (the default), or through the socket (`wanted` false);
// returns whether they now go through shared memory.
bool UseSharedMemory(bool wanted);

} // namespace classic::testing
