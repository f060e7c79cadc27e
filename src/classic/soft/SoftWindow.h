// What the sides that draw the scene themselves (Win32, the browser, X) share of a form's window:
// the client size, the scale, the composed picture of the client area, whether the form is
// shown, and the test helpers' view of it. Internal to the classic layer.
#pragma once

#include "classic/Form.h"
#include "classic/Window.h"
#include "classic/soft/Raster.h"

#include <functional>

namespace classic {

class SoftWindow : public Window {
public:
    int ClientWidth() const override { return clientWidth_; }
    int ClientHeight() const override { return clientHeight_; }
    // Fixes the client area, sizes the composed picture to it and marks it all for repainting.
    void SetClientSize(int width, int height) override;
    bool Shown() const override { return shown_; }

    // Device pixels per client pixel.
    double Scale() const { return scale_; }
    // The client area as last composed, at Scale().
    const Raster& Composed() const { return composed_; }

protected:
    SoftWindow(TForm& form, double scale) : form_(form), scale_(scale) {}

    // Takes a new scale: sizes the composed picture anew, and the window with it.
    void Rescale(double scale);
    // Sizes the composed picture to the client area at the current scale (all ground), lets the
    // side size its window (Fitted), then marks it all for repainting.
    void Fit();
    // The side's window takes the composed picture's size.
    virtual void Fitted() = 0;

    TForm& form_;
    int clientWidth_ = 0;
    int clientHeight_ = 0;
    double scale_;
    bool shown_ = false;
    Raster composed_;
};

// Runs `work` from the event loop the next time it processes events (each side's loop).
void RunLater(std::function<void()> work);

} // namespace classic
