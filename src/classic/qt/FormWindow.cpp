// The Qt side of a form: the pictures, painting in drawing order, mouse input, closing and
// centring.
#include "classic/qt/FormWindow.h"

#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace classic {

namespace {

// Window states that would make the window larger than its one size.
constexpr Qt::WindowStates oversized = Qt::WindowMaximized | Qt::WindowFullScreen;

// The client pixel under the pointer: the one whose square holds the (maybe fractional) point.
QPoint PixelAt(const QMouseEvent* event) {
    const QPointF p = event->position();
    return {static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y()))};
}

// The control's rectangle in client pixels.
QRect RectOf(const TImage& control) {
    return {control.Left(), control.Top(), control.Width(), control.Height()};
}

// Each picture is decoded and cut once, whatever number of controls show it: copies of Qt's
// images share their pixels, so three coins cost the time and memory of one.

// The embedded picture `name`, at twice the resolution when the screens have more than one
// device pixel per client pixel and such a rendering is embedded.
QImage LoadEmbedded(std::string_view name) {
    static std::map<QString, QImage> decoded; // by resource path
    QString path = QStringLiteral(":/pictures/") + QString::fromUtf8(name.data(), name.size());
    if (qGuiApp != nullptr && qGuiApp->devicePixelRatio() > 1.0) {
        const qsizetype dot = path.lastIndexOf(u'.');
        const QString sharp = path.left(dot) + QStringLiteral("@2x") + path.mid(dot);
        if (QFile::exists(sharp)) {
            path = sharp; // the "@2x" in the name gives it a device pixel ratio of 2
        }
    }
    const auto [entry, added] = decoded.try_emplace(path);
    if (added) {
        entry->second = QImage(path);
    }
    return entry->second;
}

// The picture as it is drawn: with `transparent`, every pixel of exactly the bottom-left
// pixel's colour is made fully transparent and every other pixel stays fully opaque. Without it
// the picture has no alpha channel at all, so drawing it is a plain copy.
QImage CutImage(const QImage& original, bool transparent) {
    if (!transparent || original.isNull()) {
        return original.convertToFormat(QImage::Format_RGB32);
    }
    QImage keyed = original.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = keyed.pixel(0, keyed.height() - 1);
    for (int y = 0; y < keyed.height(); ++y) {
        auto* const line = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x) {
            line[x] = line[x] == key ? 0 : line[x];
        }
    }
    return keyed.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QPixmap Cut(const QImage& original, bool transparent) {
    static std::map<std::pair<qint64, bool>, QImage> cut; // by the original's pixels
    const auto [entry, added] = cut.try_emplace(std::pair(original.cacheKey(), transparent));
    if (added) {
        entry->second = CutImage(original, transparent);
    }
    QPixmap drawn = QPixmap::fromImage(entry->second);
    drawn.setDevicePixelRatio(original.devicePixelRatio());
    return drawn;
}

} // namespace

std::unique_ptr<Picture> LoadPicture(std::string_view name, bool transparent) {
    QImage image = LoadEmbedded(name);
    if (image.isNull()) {
        return nullptr;
    }
    auto picture = std::make_unique<QtPicture>();
    picture->size = image.deviceIndependentSize().toSize();
    picture->original = std::move(image);
    picture->SetTransparent(transparent);
    return picture;
}

void QtPicture::SetTransparent(bool transparent) {
    SetDrawn(Cut(original, transparent));
}

std::unique_ptr<Window> MakeWindow(TForm& form) {
    return std::make_unique<FormWindow>(form);
}

const QPixmap& QtPicture::OnGround(QRgb ground) {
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

FormWindow::FormWindow(TForm& form)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint),
      form_(form) {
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
        auto* const picture = static_cast<QtPicture*>((*control)->Drawing());
        if (!(*control)->Visible() || picture == nullptr || !region.intersects(rect)) {
            continue;
        }
        const bool alone = std::none_of(controls.begin(), control, [&rect](const TImage* below) {
            return below->Visible() && RectOf(*below).intersects(rect);
        });
        const bool transparent = picture->drawn.hasAlphaChannel();
        if (!transparent || alone) {
            bare -= rect;
        }
        draws.push_back(
            {rect.topLeft(), transparent && alone ? &picture->OnGround(ground) : &picture->drawn});
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const QRect& rect : bare) {
        painter.fillRect(rect, QColor::fromRgb(ground));
    }
    for (const Draw& draw : draws) {
        painter.drawPixmap(draw.at, *draw.pixmap);
    }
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
