// Form: caption, client size, ground colour, showing, closing and hit-testing of controls.
#include "classic/Form.h"

#include "classic/Application.h"
#include "classic/FormWidget.h"

#include <algorithm>
#include <ranges>

namespace classic {

TForm::TForm() : widget_(std::make_unique<FormWidget>(*this)) {}

TForm::~TForm() = default;

std::string TForm::Caption() const {
    return widget_->windowTitle().toStdString();
}

void TForm::SetCaption(std::string_view caption) {
    widget_->setWindowTitle(
        QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
}

int TForm::ClientWidth() const {
    return widget_->width();
}

int TForm::ClientHeight() const {
    return widget_->height();
}

void TForm::SetClientSize(int width, int height) {
    widget_->setFixedSize(width, height);
}

void TForm::SetColor(TColor color) {
    color_ = color;
    widget_->update();
}

void TForm::Show() {
    if (widget_->isVisible()) {
        return;
    }
    if (OnShow) {
        OnShow();
    }
    widget_->CentreOnScreen();
    widget_->show();
    widget_->CentreOnceFramed();
}

bool TForm::Showing() const {
    return widget_->isVisible();
}

void TForm::Close() {
    widget_->close();
}

TImage* TForm::ControlAt(int x, int y) const {
    const auto topFirst = controls_ | std::views::reverse;
    const auto hit = std::ranges::find_if(
        topFirst, [x, y](const TImage* c) { return c->Visible() && c->Contains(x, y); });
    return hit == topFirst.end() ? nullptr : *hit;
}

void TForm::Adopt(TImage& control) {
    controls_.push_back(&control);
}

void TForm::Release(TImage& control) {
    std::erase(controls_, &control);
    if (widget_->pressed_ == &control) {
        widget_->pressed_ = nullptr;
    }
}

void TForm::InvalidateRect(int left, int top, int width, int height) const {
    widget_->update(left, top, width, height);
}

void TForm::FlushRepaints() {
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
        Application().Terminate();
    } else {
        widget_->hide();
    }
}

} // namespace classic
