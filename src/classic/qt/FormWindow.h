// The Qt side of a form: the top-level widget that composes its client area with soft/ (as every
// self-drawing side does) and presents it, and routes the mouse. Internal to the classic layer
// (and its tests); the game never includes it.
#pragma once

#include "classic/Form.h"
#include "classic/soft/SoftWindow.h"

#include <QPainter>
#include <QWidget>

namespace classic {

// The window of a TForm. At each repaint it composes the region that needs it (the ground, then
// each visible control in creation order) at the device pixel ratio Qt paints at, and draws that
// as one image; it turns mouse input into controls' OnClick.
class FormWindow final : public QWidget, public SoftWindow {
public:
    explicit FormWindow(TForm& form);

    std::string Caption() const override;
    void SetCaption(std::string_view caption) override;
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

    // The window takes the client size.
    void Fitted() override { setFixedSize(clientWidth_, clientHeight_); }
    // Hands the mark to Qt's region to repaint.
    void Mark(const PixelRect& area) override;
    // Draws the composed area with the painter of the paint in progress.
    void Present(const PixelRect& area) override;
    // Centres the outer rectangle, frame included, on the primary screen.
    void CentreOnScreen();
    // Centres once more when the window manager's frame becomes known (now or later).
    void CentreOnceFramed();
    void CentreIfFramed();
    // Asks the window system once more for the window's normal state.
    void RestoreNormalState();

    bool centrePending_ = false;
    bool restorePending_ = false;
    int paintCount_ = 0;
    QPainter* painting_ = nullptr; // the painter of the paint in progress
};

// The Qt window behind `form`.
inline FormWindow& WidgetOf(const TForm& form) {
    return static_cast<FormWindow&>(form.Platform());
}

} // namespace classic
