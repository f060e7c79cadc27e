// What every side (Qt, Win32, the browser, X11), each drawing the scene itself, shares of a form's
// window: the client size, the scale, the composed picture of the client area, the areas marked for
// repainting and their composition, whether the form is shown, the client pixel under a device
// point, and the test helpers' view of it. Internal to the classic layer.
#pragma once

#include "classic/Form.h"
#include "classic/Window.h"
#include "classic/soft/Raster.h"

#include <functional>
#include <vector>

namespace classic {

class SoftWindow : public Window {
public:
    int ClientWidth() const override { return clientWidth_; }
    int ClientHeight() const override { return clientHeight_; }
    // Fixes the client area, sizes the composed picture to it and marks it all for repainting.
    void SetClientSize(int width, int height) override;
    bool Shown() const override { return shown_; }
    // Marks the client rectangle, as it falls on the device pixels (ToDevice), for repainting.
    void Invalidate(int left, int top, int width, int height) final;
    // Marks the whole composed picture for repainting.
    void InvalidateAll() final;

    // Brings the window up to date now: the controls that moved mark where they stand, then
    // every marked area is composed and, while the form is shown, presented. A hidden window's
    // picture is composed all the same (tests read it). Nothing is done when nothing is marked.
    virtual void Repaint();

    // Device pixels per client pixel.
    double Scale() const { return scale_; }
    // The client area as last composed, at Scale().
    const Raster& Composed() const { return composed_; }
    // The client pixel under device coordinate `device` (either axis), at Scale().
    int ClientPixel(int device) const;

protected:
    SoftWindow(TForm& form, double scale) : form_(form), scale_(scale) {}

    // Takes a new scale: sizes the composed picture anew, and the window with it.
    void Rescale(double scale);
    // Sizes the composed picture to the client area at the current scale (all ground), lets the
    // side size its window (Fitted), then marks it all for repainting; marks made at the old size
    // are dropped.
    void Fit();
    // The side's window takes the composed picture's size.
    virtual void Fitted() = 0;

    // Marks the device rectangle `area`, clipped to the composed picture, for the next Repaint.
    // The window keeps the marks as at most eight rectangles that do not overlap: a mark that
    // overlaps kept ones takes them in, so no pixel is composed or sent twice, and a ninth merges
    // all into the one rectangle around them. A side whose window system keeps the region to
    // repaint itself hands the mark there instead.
    virtual void Mark(const PixelRect& area);
    // `area` clipped to the composed picture; empty when they do not meet.
    PixelRect Clipped(const PixelRect& area) const;
    // Composes the device rectangle `area` (inside the composed picture) and, while the form is
    // shown, presents it.
    void ComposeAndPresent(const PixelRect& area);
    // Puts the composed picture's device rectangle `area` on the screen.
    virtual void Present(const PixelRect& area) = 0;

    TForm& form_;
    int clientWidth_ = 0;
    int clientHeight_ = 0;
    double scale_;
    bool shown_ = false;
    Raster composed_;

private:
    // The device rectangles marked since the last repaint (Mark's rule).
    std::vector<PixelRect> marked_;
};

// Runs `work` from the event loop the next time it processes events (each side's loop).
void RunLater(std::function<void()> work);

} // namespace classic
