// Picture control: geometry, visibility and the marking of what to repaint, the same on every
// window system; the side that loads the picture keeps it for drawing.
#include "classic/Image.h"

#include "classic/Form.h"
#include "classic/Window.h"

#include <algorithm>
#include <utility>

namespace classic {

TImage::TImage(TForm& owner) : owner_(owner) {
    owner_.Adopt(*this);
}

TImage::~TImage() {
    Invalidate();
    owner_.Release(*this);
}

void TImage::SetLeft(int left) {
    MoveTo(left, top_);
}

void TImage::SetTop(int top) {
    MoveTo(left_, top);
}

void TImage::MoveTo(int left, int top) {
    if (left == left_ && top == top_) {
        return;
    }
    // Left and Top usually change together. The old rectangle is marked at the first change;
    // the new one once, just before the window is repainted, together with the old one.
    if (visible_ && !repaintPending_) {
        repaintPending_ = true;
        markedLeft_ = left_;
        markedTop_ = top_;
        owner_.InvalidateRect(left_, top_, width_, height_);
        owner_.NoteRepaintPending();
    }
    left_ = left;
    top_ = top;
}

void TImage::FlushRepaint() {
    if (!std::exchange(repaintPending_, false)) {
        return;
    }
    // Overlapping rectangles are marked as the one rectangle around both: a simpler region to
    // paint and to send to the screen than their exact union.
    const bool overlap = markedLeft_ < left_ + width_ && left_ < markedLeft_ + width_ &&
                         markedTop_ < top_ + height_ && top_ < markedTop_ + height_;
    if (overlap && width_ > 0 && height_ > 0) {
        const int left = std::min(left_, markedLeft_);
        const int top = std::min(top_, markedTop_);
        owner_.InvalidateRect(left, top, std::max(left_, markedLeft_) + width_ - left,
                              std::max(top_, markedTop_) + height_ - top);
    } else {
        owner_.InvalidateRect(left_, top_, width_, height_);
    }
}

void TImage::SetVisible(bool visible) {
    if (visible == visible_) {
        return;
    }
    FlushRepaint();
    visible_ = visible;
    owner_.InvalidateRect(left_, top_, width_, height_);
}

void TImage::SetTransparent(bool transparent) {
    if (transparent == transparent_) {
        return;
    }
    transparent_ = transparent;
    if (picture_) {
        picture_->SetTransparent(transparent_);
    }
    Invalidate();
}

bool TImage::LoadPicture(std::string_view name) {
    std::unique_ptr<Picture> picture = classic::LoadPicture(name, transparent_);
    if (!picture) {
        return false;
    }
    Invalidate();
    picture_ = std::move(picture);
    width_ = picture_->Width();
    height_ = picture_->Height();
    Invalidate();
    return true;
}

bool TImage::Contains(int x, int y) const {
    return x >= left_ && x < left_ + width_ && y >= top_ && y < top_ + height_;
}

void TImage::Invalidate() {
    FlushRepaint();
    if (visible_) {
        owner_.InvalidateRect(left_, top_, width_, height_);
    }
}

} // namespace classic
