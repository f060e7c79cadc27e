// The Win32 side of a form: a dialog-framed top-level window, owned by the application's window,
// that composes its client area off screen and copies it to the screen in one go, and turns
// mouse messages into controls' clicks. Internal to the classic layer (and its tests).
#pragma once

#include "classic/Form.h"
#include "classic/soft/SoftWindow.h"

#include <string>

#include <windows.h>

namespace classic {

// The application's own window: zero-size, shown, titled with the application's title and
// carrying the main icon; it owns every form, so the task-bar button is the application's.
HWND ApplicationWindow();

class FormWindow final : public SoftWindow {
public:
    explicit FormWindow(TForm& form);
    ~FormWindow() override;

    std::string Caption() const override;
    void SetCaption(std::string_view caption) override;
    // Paints what the system holds as invalid now (WM_PAINT), if anything.
    void Repaint() override;
    void ShowCentred() override;
    void Hide() override;
    void Close() override;

    // The window's handle.
    HWND Handle() const { return handle_; }
    // Hides or shows the window on screen without changing Shown() (the application's
    // minimise and restore).
    void ShowOnScreen(bool visible);

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT Handle(UINT message, WPARAM w, LPARAM l);
    // Composes and copies to the screen the region the system asks to paint.
    void Paint();
    // Adds `area` to the window's invalid region, which the system keeps.
    void Mark(const PixelRect& area) override;
    // Copies the composed picture's `area` to the window, during Paint.
    void Present(const PixelRect& area) override;
    // The window's outer size follows the composed picture's.
    void Fitted() override;
    // The client pixel under device point (x, y).
    POINT ClientPoint(LPARAM l) const;

    HWND handle_ = nullptr;
    // The device context Paint draws on, while it paints.
    HDC painting_ = nullptr;
};

// The Win32 window behind `form`.
inline FormWindow& WidgetOf(const TForm& form) {
    return static_cast<FormWindow&>(form.Platform());
}

} // namespace classic
