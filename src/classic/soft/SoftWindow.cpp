// The shared part of every side's window: the client size, the composed picture, the
// areas marked for repainting and their composition.
#include "classic/soft/SoftWindow.h"

#include <algorithm>
#include <cmath>

namespace classic {

namespace {

// More marked rectangles than this are merged into the one that holds them all.
constexpr std::size_t markedLimit = 8;

// The smallest rectangle holding both.
PixelRect Around(const PixelRect& a, const PixelRect& b) {
    const int left = std::min(a.left, b.left);
    const int top = std::min(a.top, b.top);
    const int right = std::max(a.left + a.width, b.left + b.width);
    const int bottom = std::max(a.top + a.height, b.top + b.height);
    return {left, top, right - left, bottom - top};
}

} // namespace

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
    marked_.clear();
    Fitted();
    InvalidateAll();
}

void SoftWindow::Invalidate(int left, int top, int width, int height) {
    if (width > 0 && height > 0) {
        Mark(ToDevice(left, top, width, height, scale_));
    }
}

void SoftWindow::InvalidateAll() {
    Mark({0, 0, composed_.width, composed_.height});
}

int SoftWindow::ClientPixel(int device) const {
    return static_cast<int>(std::floor(device / scale_));
}

PixelRect SoftWindow::Clipped(const PixelRect& area) const {
    const int left = std::max(area.left, 0);
    const int top = std::max(area.top, 0);
    const int right = std::min(area.left + area.width, composed_.width);
    const int bottom = std::min(area.top + area.height, composed_.height);
    if (right <= left || bottom <= top) {
        return {};
    }
    return {left, top, right - left, bottom - top};
}

void SoftWindow::Mark(const PixelRect& area) {
    PixelRect rect = Clipped(area);
    if (rect.width <= 0) {
        return;
    }
    // Taken in until it overlaps none: a grown rectangle may reach ones it passed.
    for (bool grown = true; grown;) {
        grown = false;
        for (auto it = marked_.begin(); it != marked_.end();) {
            if (Overlap(*it, rect)) {
                rect = Around(*it, rect);
                it = marked_.erase(it);
                grown = true;
            } else {
                ++it;
            }
        }
    }
    marked_.push_back(rect);
    if (marked_.size() > markedLimit) {
        PixelRect whole = marked_.front();
        for (const PixelRect& r : marked_) {
            whole = Around(whole, r);
        }
        marked_.assign(1, whole);
    }
}

void SoftWindow::Repaint() {
    // The controls that moved since the last repaint mark where they stand now.
    form_.FlushRepaints();
    for (const PixelRect& area : marked_) {
        ComposeAndPresent(area);
    }
    marked_.clear();
}

void SoftWindow::ComposeAndPresent(const PixelRect& area) {
    ComposeForm(form_, scale_, area, composed_);
    if (shown_) {
        Present(area);
    }
}

} // namespace classic
