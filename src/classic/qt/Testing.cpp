// The test helpers on Qt: input through Qt Test's window-system path, grabs of the widget, the
// embedded pictures as decoded.
#include "classic/Testing.h"

#include "classic/qt/FormWindow.h"
#include "classic/soft/Embedded.h"

#include <QTest>
#include <QTimer>
#include <QWindow>

#include <utility>

namespace classic::testing {

namespace {

// Any value other than left and right falls to the middle button, so a button added to the enum
// would arrive as a middle click until it gets a case here.
Qt::MouseButton QtButton(Button button) {
    switch (button) {
    case Button::left:
        return Qt::LeftButton;
    case Button::right:
        return Qt::RightButton;
    default:
        return Qt::MiddleButton;
    }
}

// A widget has no window handle until its native window exists, so the form must have been shown,
// or its window created, before any of the input helpers is called.
QWindow* WindowOf(TForm& form) {
    return WidgetOf(form).windowHandle();
}

Pixels FromImage(const QImage& image) {
    // A window's grab is already 32-bit opaque, whose pixels read as 0xFFRRGGBB: no conversion.
    const bool direct =
        image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32;
    // ARGB32 is not premultiplied, so a picture with partial alpha is divided back to full colour
    // here.
    const QImage argb = direct ? image : image.convertToFormat(QImage::Format_ARGB32);
    Pixels pixels{argb.width(), argb.height(), {}};
    pixels.argb.reserve(static_cast<std::size_t>(argb.width()) *
                        static_cast<std::size_t>(argb.height()));
    for (int y = 0; y < argb.height(); ++y) {
        // Rows are fetched one at a time because QImage addresses pixels by scan line; the const
        // form avoids detaching the image, which would copy it.
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        pixels.argb.insert(pixels.argb.end(), line, line + argb.width());
    }
    return pixels;
}

} // namespace

// The button stays down until a matching Release, so moves or checks can come in between. The
// position counts from the window's top left corner.
void Press(TForm& form, int x, int y, Button button) {
    QTest::mousePress(WindowOf(form), QtButton(button), {}, QPoint(x, y));
}

void Release(TForm& form, int x, int y, Button button) {
    QTest::mouseRelease(WindowOf(form), QtButton(button), {}, QPoint(x, y));
}

void Click(TForm& form, int x, int y, Button button) {
    QTest::mouseClick(WindowOf(form), QtButton(button), {}, QPoint(x, y));
}

void DoubleClick(TForm& form, int x, int y, Button button) {
    QTest::mouseDClick(WindowOf(form), QtButton(button), {}, QPoint(x, y));
}

// The widget is rendered into a pixmap, not read off the screen, so windows lying over it do not
// show. With a device pixel ratio above 1 the result is larger than the widget's logical size.
Pixels Grab(const TForm& form) {
    return FromImage(WidgetOf(form).grab().toImage());
}

// The name is cut at its first dot: "coin.bmp" looks up "coin".
Pixels Picture(std::string_view name) {
    Raster picture = FindEmbeddedBmp(name.substr(0, name.find('.')));
    return {picture.width, picture.height, std::move(picture.pixels)};
}

// A zero timer fires from the event loop, so the work runs after Post has returned and only once
// the calling thread's loop runs.
void Post(std::function<void()> work) {
    QTimer::singleShot(0, std::move(work));
}

} // namespace classic::testing
