// The Qt side of a form: the embedded pictures, the composed client area presented, mouse input,
// closing and centring.
#include "classic/qt/FormWindow.h"

#include "classic/soft/Embedded.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <utility>

namespace classic {

namespace {

// Window states that would make the window larger than its one size.
constexpr Qt::WindowStates oversized = Qt::WindowMaximized | Qt::WindowFullScreen;

// The client pixel under the pointer: the one whose square holds the (maybe fractional) point.
QPoint PixelAt(const QMouseEvent* event) {
    const QPointF p = event->position();
    return {static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y()))};
}

// The device pixels that cover the client rectangle `rect` at `scale` device pixels per client
// pixel: every device pixel any part of the rectangle falls on.
PixelRect Covering(const QRect& rect, double scale) {
    const auto low = [scale](int v) { return static_cast<int>(std::floor(v * scale)); };
    const auto high = [scale](int v) { return static_cast<int>(std::ceil(v * scale)); };
    const int left = low(rect.left());
    const int top = low(rect.top());
    return {left, top, high(rect.left() + rect.width()) - left,
            high(rect.top() + rect.height()) - top};
}

// The client rectangle that holds the device rectangle `area` at `scale` device pixels per client
// pixel: every client pixel that any of its device pixels falls on.
QRect Holding(const PixelRect& area, double scale) {
    const auto low = [scale](int v) { return static_cast<int>(std::floor(v / scale)); };
    const auto high = [scale](int v) { return static_cast<int>(std::ceil(v / scale)); };
    const int left = low(area.left);
    const int top = low(area.top);
    return {left, top, high(area.left + area.width) - left, high(area.top + area.height) - top};
}

} // namespace

std::unique_ptr<Picture> LoadPicture(std::string_view name, bool transparent) {
    return LoadSoftPicture(name, transparent, FindEmbeddedBmp);
}

std::unique_ptr<Window> MakeWindow(TForm& form) {
    return std::make_unique<FormWindow>(form);
}

FormWindow::FormWindow(TForm& form)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint),
      SoftWindow(form, devicePixelRatioF()) {
    // Every pixel of the client area is painted here, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool FormWindow::event(QEvent* event) {
    // A move marked the rectangle it left (which asked for this repaint); the rectangles the
    // moved controls now stand in are marked here, once however often they moved.
    if (event->type() == QEvent::UpdateRequest) {
        form_.FlushRepaints();
    }
    return QWidget::event(event);
}

void FormWindow::paintEvent(QPaintEvent* event) {
    ++paintCount_;
    QRegion region = event->region();
    // Qt paints at the ratio of the screen the window is on, which changes as it moves between
    // screens: the composed picture follows, drawn anew in full.
    if (const double ratio = devicePixelRatioF(); ratio != scale_) {
        Rescale(ratio);
        region = rect();
    }
    // Qt hands a region as bands of rectangles: a hat's old and new place come as several. Where
    // the rectangle around them all holds little more, it is composed and drawn once instead of
    // band by band (the same pixels: composition does not depend on the parts it is made in).
    qint64 inside = 0;
    for (const QRect& part : region) {
        inside += qint64{part.width()} * part.height();
    }
    const QRect around = region.boundingRect();
    if (qint64{around.width()} * around.height() * 4 <= inside * 5) {
        region = around;
    }
    // Each part that needs it is composed on every device pixel it touches, then drawn from one
    // image of the composed picture (Present): at one device pixel per client pixel a plain copy.
    QPainter painter(this);
    painting_ = &painter;
    for (const QRect& part : region) {
        const PixelRect device = Clipped(Covering(part, scale_));
        if (device.width > 0 && device.height > 0) {
            ComposeForm(form_, scale_, device, composed_);
            Present(device);
        }
    }
    painting_ = nullptr;
    painter.end();
    if (std::exchange(restorePending_, false)) {
        // After this paint has reached the window system.
        QMetaObject::invokeMethod(this, &FormWindow::RestoreNormalState, Qt::QueuedConnection);
    }
}

void FormWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPoint at = PixelAt(event);
        form_.MousePress(at.x(), at.y());
    }
}

void FormWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QPoint at = PixelAt(event);
    form_.MouseRelease(at.x(), at.y());
}

void FormWindow::mouseDoubleClickEvent(QMouseEvent* /*event*/) {
    // The second press of a double-click is no press of its own, so its release clicks
    // nothing. All that takes is not calling the base handler, which would pass the event on
    // to mousePressEvent as a press.
}

void FormWindow::closeEvent(QCloseEvent* event) {
    // The window stays on screen and working; the form decides what closing means.
    event->ignore();
    form_.HandleClose();
}

void FormWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The window has one size. A title bar that offers to maximise it anyway (one Qt draws
    // itself on Wayland) gets the window put back at once: a compositor that holds a maximised
    // window to the screen's size would otherwise end the connection at the next repaint. Some
    // compositors take the request back only once the window has been drawn in the state they
    // gave it, so it is made again after the next repaint.
    if (event->type() == QEvent::WindowStateChange && (windowState() & oversized) != 0) {
        setWindowState(windowState() & ~oversized);
        restorePending_ = true;
    }
}

void FormWindow::RestoreNormalState() {
    if (QWindow* const window = windowHandle()) {
        window->setWindowStates(window->windowStates() & ~oversized);
    }
}

std::string FormWindow::Caption() const {
    return windowTitle().toStdString();
}

void FormWindow::SetCaption(std::string_view caption) {
    setWindowTitle(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
}

void FormWindow::Mark(const PixelRect& area) {
    // Qt keeps the region to repaint, exposures included, and asks for it in paintEvent.
    update(Holding(area, scale_));
}

void FormWindow::Present(const PixelRect& area) {
    // Every composed pixel is opaque (the ground is), so the image has no alpha channel to blend.
    const QImage image(reinterpret_cast<const uchar*>(composed_.pixels.data()), composed_.width,
                       composed_.height, static_cast<qsizetype>(composed_.width) * 4,
                       QImage::Format_RGB32);
    painting_->drawImage(
        QRectF(area.left / scale_, area.top / scale_, area.width / scale_, area.height / scale_),
        image, QRectF(area.left, area.top, area.width, area.height));
}

void FormWindow::ShowCentred() {
    CentreOnScreen();
    show();
    CentreOnceFramed();
}

void FormWindow::CentreOnScreen() {
    const QScreen* const screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->geometry();
    const QSize outer = frameGeometry().size();
    move(area.x() + std::max(0, (area.width() - outer.width()) / 2),
         area.y() + std::max(0, (area.height() - outer.height()) / 2));
}

void FormWindow::CentreOnceFramed() {
    // The window manager adds its frame some time after the window is shown; until then the
    // outer rectangle is the client area, so centre again as soon as the frame is known.
    centrePending_ = true;
    CentreIfFramed();
}

void FormWindow::CentreIfFramed() {
    if (centrePending_ && frameGeometry().size() != size()) {
        centrePending_ = false;
        CentreOnScreen();
    }
}

void FormWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    CentreIfFramed();
}

void FormWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    CentreIfFramed();
}

} // namespace classic
