// The Qt side of a form: the top-level widget that paints the controls and routes the mouse.
// Internal to the classic layer (and its tests); the game never includes it.
#pragma once

#include "classic/Form.h"

#include <QPixmap>
#include <QWidget>

namespace classic {

// What a picture control shows: the picture as loaded, as drawn (key colour cut out), and, for
// a transparent picture, as drawn over a plain ground of one colour (made when first needed).
struct TImage::Picture {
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
class FormWidget final : public QWidget {
public:
    explicit FormWidget(TForm& form);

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

    TForm& form_;
    TImage* pressed_ = nullptr;
    bool centrePending_ = false;
    int paintCount_ = 0;
};

} // namespace classic
