// The test helpers the Win32, browser and X11 sides share: clicks and double-clicks made of each
// side's presses and releases, where a press lands, the client area from the composed picture after
// a repaint, the embedded pictures as loaded, and work posted to the side's loop. Each side adds
// its input.
#include "classic/soft/Testing.h"

#include <cmath>
#include <memory>

namespace classic::testing {

void Click(TForm& form, int x, int y, Button button) {
    Press(form, x, y, button);
    Release(form, x, y, button);
}

void DoubleClick(TForm& form, int x, int y, Button button) {
    Click(form, x, y, button);
    PressAgain(form, x, y, button);
    Release(form, x, y, button);
}

int DevicePoint(const SoftWindow& window, int client) {
    return static_cast<int>(std::floor((client + 0.5) * window.Scale()));
}

Pixels Grab(const TForm& form) {
    // The form's client area at one pixel per client pixel: the window's composed picture at
    // scale 1, or the form composed afresh at that scale otherwise.
    auto& window = static_cast<SoftWindow&>(form.Platform());
    window.Repaint();
    if (window.Scale() == 1.0) {
        const Raster& shown = window.Composed();
        return {shown.width, shown.height, shown.pixels};
    }
    Raster single(form.ClientWidth(), form.ClientHeight());
    ComposeForm(form, 1.0, {0, 0, single.width, single.height}, single);
    return {single.width, single.height, std::move(single.pixels)};
}

Pixels Picture(std::string_view name) {
    const std::unique_ptr<classic::Picture> picture = LoadPicture(name, false);
    if (!picture) {
        return {};
    }
    const Raster& raster = static_cast<SoftPicture&>(*picture).At(1.0);
    return {raster.width, raster.height, raster.pixels};
}

void Post(std::function<void()> work) {
    RunLater(std::move(work));
}

} // namespace classic::testing
