// The browser side of a form: the composed client area, the repaint of what was marked (handed
// to the page, which draws it at its next display frame), mouse input from the page's queue, and
// the change of scale when the page's devicePixelRatio changes.
#include "classic/web/FormWindow.h"

#include <cmath>
#include <cstddef>
#include <map>

namespace classic {

namespace {

// Every window that exists, by id; events for a window that is gone find nothing.
std::map<std::int32_t, FormWindow*>& Widgets() {
    static std::map<std::int32_t, FormWindow*> widgets;
    return widgets;
}

std::int32_t NextId() {
    static std::int32_t last = 0;
    return ++last;
}

// The client pixel under a point given in client pixels with a fraction.
int PixelUnder(double at) {
    return static_cast<int>(std::floor(at));
}

} // namespace

std::unique_ptr<Window> MakeWindow(TForm& form) {
    return std::make_unique<FormWindow>(form);
}

FormWindow::FormWindow(TForm& form) : SoftWindow(form, igra_page_ratio()), id_(NextId()) {
    Widgets()[id_] = this;
}

FormWindow::~FormWindow() {
    igra_board_hide(id_);
    Widgets().erase(id_);
}

FormWindow* FormWindow::WithId(std::int32_t id) {
    const auto found = Widgets().find(id);
    return found == Widgets().end() ? nullptr : found->second;
}

void FormWindow::RepaintAll() {
    // Collected first: a repaint changes no window, but the map must not change under the loop.
    std::vector<FormWindow*> widgets;
    for (const auto& [id, widget] : Widgets()) {
        widgets.push_back(widget);
    }
    for (FormWindow* widget : widgets) {
        widget->Repaint();
    }
}

void FormWindow::Fitted() {
    if (shown_) {
        ShowBoard();
    }
}

void FormWindow::ShowBoard() {
    igra_board_show(id_, clientWidth_, clientHeight_, composed_.width, composed_.height,
                    caption_.c_str());
}

void FormWindow::ShowCentred() {
    shown_ = true;
    ShowBoard();
    InvalidateAll();
}

void FormWindow::Hide() {
    shown_ = false;
    igra_board_hide(id_);
}

void FormWindow::Present(const PixelRect& area) {
    // The canvas takes RGBA bytes, not premultiplied. The ground is opaque, so every composed
    // pixel is: premultiplied and straight colours are the same, and only the order changes.
    // The whole board's bytes stay here, so that the page can draw, at its next frame, every
    // area changed since its last one.
    const std::size_t width = static_cast<std::size_t>(composed_.width);
    rgba_.resize(width * static_cast<std::size_t>(composed_.height) * 4);
    for (int y = area.top; y < area.top + area.height; ++y) {
        std::uint8_t* out =
            rgba_.data() +
            (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(area.left)) * 4;
        for (int x = area.left; x < area.left + area.width; ++x) {
            const std::uint32_t pixel = composed_.At(x, y);
            *out++ = static_cast<std::uint8_t>(pixel >> 16);
            *out++ = static_cast<std::uint8_t>(pixel >> 8);
            *out++ = static_cast<std::uint8_t>(pixel);
            *out++ = static_cast<std::uint8_t>(pixel >> 24);
        }
    }
    igra_board_put(id_, rgba_.data(), composed_.width, composed_.height, area.left, area.top,
                   area.width, area.height);
}

void FormWindow::Handle(const web::PageEvent& event) {
    constexpr std::int32_t leftButton = 0;
    switch (event.kind) {
    case web::EventKind::press:
        if (event.button == leftButton) {
            form_.MousePress(PixelUnder(event.x), PixelUnder(event.y));
        }
        break;
    case web::EventKind::release:
        if (event.button == leftButton) {
            form_.MouseRelease(PixelUnder(event.x), PixelUnder(event.y));
        }
        break;
    case web::EventKind::doublePress:
        // The second press of a double-click is no press of its own, so its release clicks
        // nothing.
        break;
    case web::EventKind::rescale:
        // The same client area in client pixels, at the page's new density.
        if (const double ratio = igra_page_ratio(); ratio != scale_) {
            Rescale(ratio);
        }
        break;
    }
}

} // namespace classic
