// Form: caption, client size, ground colour, showing, closing, hit-testing and click routing,
// the same on every window system; the platform window does the rest.
#include "classic/Form.h"

#include "classic/Application.h"
#include "classic/Window.h"

#include <algorithm>
#include <utility>

namespace classic {

// Keeps the controls in a list in creation order and uses it for repainting and hit-testing, while
// the platform window holds the caption, size and shown state. Controls enter through Adopt and
// leave through Release; the list holds plain pointers and owns none of them. A mouse press stores
// the control it hit, and the release decides whether that becomes a click.
TForm::TForm() : window_(MakeWindow(*this)) {}

TForm::~TForm() = default;

std::string TForm::Caption() const {
    return window_->Caption();
}

void TForm::SetCaption(std::string_view caption) {
    window_->SetCaption(caption);
}

int TForm::ClientWidth() const {
    return window_->ClientWidth();
}

int TForm::ClientHeight() const {
    return window_->ClientHeight();
}

void TForm::SetClientSize(int width, int height) {
    window_->SetClientSize(width, height);
}

void TForm::SetColor(TColor color) {
    color_ = color;
    window_->InvalidateAll();
}

void TForm::Show() {
    if (window_->Shown()) {
        return;
    }
    if (OnShow) {
        OnShow();
    }
    window_->ShowCentred();
}

bool TForm::Showing() const {
    return window_->Shown();
}

void TForm::Close() {
    window_->Close();
}

// Searches from the last control back, because later ones are drawn on top: where a visible hat
// overlaps an earlier coin, the hat is found.
TImage* TForm::ControlAt(int x, int y) const {
    const auto hit = std::find_if(controls_.rbegin(), controls_.rend(), [x, y](const TImage* c) {
        return c->Visible() && c->Contains(x, y);
    });
    return hit == controls_.rend() ? nullptr : *hit;
}

void TForm::Adopt(TImage& control) {
    controls_.push_back(&control);
}

void TForm::Release(TImage& control) {
    std::erase(controls_, &control);
    // A control destroyed between press and release must not be reached through the stored
    // pointer.
    if (pressed_ == &control) {
        pressed_ = nullptr;
    }
}

void TForm::InvalidateRect(int left, int top, int width, int height) const {
    window_->Invalidate(left, top, width, height);
}

void TForm::FlushRepaints() {
    // Without a noted move the walk is skipped; otherwise controls with no move pending return at
    // once.
    if (std::exchange(repaintPending_, false)) {
        for (TImage* control : controls_) {
            control->FlushRepaint();
        }
    }
}

void TForm::HandleClose() {
    if (OnClose) {
        OnClose();
    }
    if (Application().MainForm() == this) {
        // Terminate only requests the end, so a handler still running finishes before Run returns.
        Application().Terminate();
    } else {
        window_->Hide();
    }
}

void TForm::MousePress(int x, int y) {
    pressed_ = ControlAt(x, y);
}

void TForm::MouseRelease(int x, int y) {
    // The press is cleared before OnClick runs, since a handler that processes waiting events can
    // receive a new press meanwhile.
    TImage* const target = std::exchange(pressed_, nullptr);
    if (target != nullptr && target->Visible() && target->Contains(x, y) && target->OnClick) {
        target->OnClick();
    }
}

} // namespace classic
