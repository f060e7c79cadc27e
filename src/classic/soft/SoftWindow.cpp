// The shared part of the self-drawing sides' windows: the client size and the composed picture.
#include "classic/soft/SoftWindow.h"

namespace classic {

void SoftWindow::SetClientSize(int width, int height) {
    clientWidth_ = width;
    clientHeight_ = height;
    Fit();
}

void SoftWindow::Rescale(double scale) {
    scale_ = scale;
    Fit();
}

void SoftWindow::Fit() {
    const PixelRect client = ToDevice(0, 0, clientWidth_, clientHeight_, scale_);
    composed_ = Raster(client.width, client.height, 0xFF000000u | form_.Color());
    Fitted();
    InvalidateAll();
}

} // namespace classic
