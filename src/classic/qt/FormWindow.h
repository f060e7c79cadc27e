// The Qt side of a form: the top-level widget that paints the controls and routes the mouse.
// Internal to the classic layer (and its tests); the game never includes it.
#pragma once

#include "classic/Form.h"
#include "classic/Window.h"

#include <QPixmap>
#include <QWidget>

namespace classic {

// What a picture control shows: the picture as loaded, as drawn (key colour cut out), and, for
// a transparent picture, as drawn over a plain ground of one colour (made when first needed).
struct QtPicture final : Picture {
    int Width() const override { return size.width(); }
    int Height() const override { return size.height(); }
    void SetTransparent(bool transparent) override;

    QSize size; // in client pixels
    QImage original;
    QPixmap drawn;
    QPixmap onGround;
    QRgb onGroundColour = 0;

    // The drawn picture laid on a plain ground of colour `ground`: an opaque picture, so that
    // drawing it is a copy, with no ground to fill beneath it and no transparency to blend.
    const QPixmap& OnGround(QRgb ground);
    // Replaces the drawn picture, and forgets the one made from the old.
    void SetDrawn(QPixmap picture) {
        drawn = std::move(picture);
        onGround = QPixmap();
    }
};

// The window of a TForm. It paints the ground and then each visible control in creation order
// (only inside the region that needs it), and turns mouse input into controls' OnClick.
class FormWindow final : public QWidget, public Window {
public:
    explicit FormWindow(TForm& form);

    std::string Caption() const override;
    void SetCaption(std::string_view caption) override;
    int ClientWidth() const override { return width(); }
    int ClientHeight() const override { return height(); }
    void SetClientSize(int width, int height) override { setFixedSize(width, height); }
    void Invalidate(int left, int top, int width, int height) override {
        update(left, top, width, height);
    }
    void InvalidateAll() override { update(); }
    void ShowCentred() override;
    bool Shown() const override { return isVisible(); }
    void Hide() override { hide(); }
    void Close() override { close(); }

    // How many times the window has been painted; lets tests see that repaints happen.
    int PaintCount() const { return paintCount_; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TForm;

    // Centres the outer rectangle, frame included, on the primary screen.
    void CentreOnScreen();
    // Centres once more when the window manager's frame becomes known (now or later).
    void CentreOnceFramed();
    void CentreIfFramed();
    // Asks the window system once more for the window's normal state.
    void RestoreNormalState();

    TForm& form_;
    bool centrePending_ = false;
    bool restorePending_ = false;
    int paintCount_ = 0;
};

// The Qt window behind `form`.
inline FormWindow& WidgetOf(const TForm& form) {
    return static_cast<FormWindow&>(form.Platform());
}

} // namespace classic
