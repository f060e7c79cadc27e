// The Qt side of a form: painting in drawing order, click routing, closing and centring.
#include "classic/FormWidget.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <vector>

namespace classic {

namespace {

// The client pixel under the pointer: the one whose square holds the (maybe fractional) point.
QPoint PixelAt(const QMouseEvent* event) {
    const QPointF p = event->position();
    return {static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y()))};
}

// The control's rectangle in client pixels.
QRect RectOf(const TImage& control) {
    return {control.Left(), control.Top(), control.Width(), control.Height()};
}

} // namespace

const QPixmap& TImage::Picture::OnGround(QRgb ground) {
    if (onGround.isNull() || onGroundColour != ground) {
        QImage composed(drawn.size(), QImage::Format_RGB32);
        composed.setDevicePixelRatio(drawn.devicePixelRatio());
        composed.fill(ground);
        QPainter painter(&composed);
        painter.drawPixmap(0, 0, drawn);
        painter.end();
        onGround = QPixmap::fromImage(composed);
        onGroundColour = ground;
    }
    return onGround;
}

FormWidget::FormWidget(TForm& form)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint),
      form_(form) {
    // Every pixel of the client area is painted here, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool FormWidget::event(QEvent* event) {
    // A move marked the rectangle it left (which asked for this repaint); the rectangles the
    // moved controls now stand in are marked here, once however often they moved.
    if (event->type() == QEvent::UpdateRequest) {
        form_.FlushRepaints();
    }
    return QWidget::event(event);
}

void FormWidget::paintEvent(QPaintEvent* event) {
    ++paintCount_;
    const QRegion& region = event->region();
    const QRgb ground = form_.Color() | 0xFF000000u;
    // What to draw, in drawing order. A transparent picture with no visible control beneath it
    // has only the ground there, so it is drawn as one opaque picture already laid on the
    // ground. Wherever an opaque picture is drawn the ground needs no filling.
    struct Draw {
        QPoint at;
        const QPixmap* pixmap;
    };
    std::vector<Draw> draws;
    QRegion bare = region;
    const std::vector<TImage*>& controls = form_.Controls();
    for (auto control = controls.begin(); control != controls.end(); ++control) {
        const QRect rect = RectOf(**control);
        if (!(*control)->Visible() || !region.intersects(rect)) {
            continue;
        }
        TImage::Picture& picture = *(*control)->picture_;
        const bool alone = std::none_of(controls.begin(), control, [&rect](const TImage* below) {
            return below->Visible() && RectOf(*below).intersects(rect);
        });
        const bool transparent = picture.drawn.hasAlphaChannel();
        if (!transparent || alone) {
            bare -= rect;
        }
        draws.push_back(
            {rect.topLeft(), transparent && alone ? &picture.OnGround(ground) : &picture.drawn});
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const QRect& rect : bare) {
        painter.fillRect(rect, QColor::fromRgb(ground));
    }
    for (const Draw& draw : draws) {
        painter.drawPixmap(draw.at, *draw.pixmap);
    }
}

void FormWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPoint at = PixelAt(event);
        pressed_ = form_.ControlAt(at.x(), at.y());
    }
}

void FormWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    TImage* const target = std::exchange(pressed_, nullptr);
    const QPoint at = PixelAt(event);
    if (target != nullptr && target->Visible() && target->Contains(at.x(), at.y()) &&
        target->OnClick) {
        target->OnClick();
    }
}

void FormWidget::mouseDoubleClickEvent(QMouseEvent* /*event*/) {
    // The second press of a double-click is no press of its own, so its release clicks
    // nothing. All that takes is not calling the base handler, which would pass the event on
    // to mousePressEvent as a press.
}

void FormWidget::closeEvent(QCloseEvent* event) {
    // The window stays on screen and working; the form decides what closing means.
    event->ignore();
    form_.HandleClose();
}

void FormWidget::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The window has one size. A title bar that offers to maximise it anyway (one Qt draws
    // itself on Wayland) gets the window put back at once: a compositor that holds a maximised
    // window to the screen's size would otherwise end the connection at the next repaint.
    constexpr Qt::WindowStates oversized = Qt::WindowMaximized | Qt::WindowFullScreen;
    if (event->type() == QEvent::WindowStateChange && (windowState() & oversized) != 0) {
        setWindowState(windowState() & ~oversized);
    }
}

void FormWidget::CentreOnScreen() {
    const QScreen* const screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->geometry();
    const QSize outer = frameGeometry().size();
    move(area.x() + std::max(0, (area.width() - outer.width()) / 2),
         area.y() + std::max(0, (area.height() - outer.height()) / 2));
}

void FormWidget::CentreOnceFramed() {
    // The window manager adds its frame some time after the window is shown; until then the
    // outer rectangle is the client area, so centre again as soon as the frame is known.
    centrePending_ = true;
    CentreIfFramed();
}

void FormWidget::CentreIfFramed() {
    if (centrePending_ && frameGeometry().size() != size()) {
        centrePending_ = false;
        CentreOnScreen();
    }
}

void FormWidget::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    CentreIfFramed();
}

void FormWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    CentreIfFramed();
}

} // namespace classic
