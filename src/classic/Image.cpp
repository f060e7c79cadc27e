// Picture control: geometry, visibility, the picture and its key-colour cut-out.
#include "classic/Image.h"

#include "classic/FormWidget.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <QString>

#include <map>
#include <utility>

namespace classic {

namespace {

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

TImage::TImage(TForm& owner) : owner_(owner), picture_(std::make_unique<Picture>()) {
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
    const QRect before(markedLeft_, markedTop_, width_, height_);
    QRect now(left_, top_, width_, height_);
    // Overlapping rectangles are marked as the one rectangle around both: a simpler region to
    // paint and to send to the screen than their exact union.
    if (before.intersects(now)) {
        now |= before;
    }
    owner_.InvalidateRect(now.x(), now.y(), now.width(), now.height());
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
    picture_->SetDrawn(Cut(picture_->original, transparent_));
    Invalidate();
}

bool TImage::LoadPicture(std::string_view name) {
    QImage image = LoadEmbedded(name);
    if (image.isNull()) {
        return false;
    }
    Invalidate();
    const QSize size = image.deviceIndependentSize().toSize();
    picture_->original = std::move(image);
    picture_->SetDrawn(Cut(picture_->original, transparent_));
    width_ = size.width();
    height_ = size.height();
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
