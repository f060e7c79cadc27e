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
    void Invalidate(int left, int top, int width, int height) override;
    void InvalidateAll() override;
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
    void Paint();
    // The window's outer size follows the composed picture's.
    void Fitted() override;
    // The client pixel under device point (x, y).
    POINT ClientPoint(LPARAM l) const;

    HWND handle_ = nullptr;
};

// The Win32 window behind `form`.
inline FormWindow& WidgetOf(const TForm& form) {
    return static_cast<FormWindow&>(form.Platform());
}

} // namespace classic
