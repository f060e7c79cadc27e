// The Win32 side of a form: a dialog-framed top-level window, owned by the application's window,
// that composes its client area off screen and copies it to the screen in one go, and turns
// mouse messages into controls' clicks. Internal to the classic layer (and its tests).
#pragma once

#include "classic/Form.h"
#include "classic/Window.h"
#include "classic/soft/Raster.h"

#include <string>

#include <windows.h>

namespace classic {

// The application's own window: zero-size, shown, titled with the application's title and
// carrying the main icon; it owns every form, so the task-bar button is the application's.
HWND ApplicationWindow();

class FormWidget final : public Window {
public:
    explicit FormWidget(TForm& form);
    ~FormWidget() override;
    FormWidget(const FormWidget&) = delete;
    FormWidget& operator=(const FormWidget&) = delete;

    std::string Caption() const override;
    void SetCaption(std::string_view caption) override;
    int ClientWidth() const override { return clientWidth_; }
    int ClientHeight() const override { return clientHeight_; }
    void SetClientSize(int width, int height) override;
    void Invalidate(int left, int top, int width, int height) override;
    void InvalidateAll() override;
    void ShowCentred() override;
    bool Shown() const override { return shown_; }
    void Hide() override;
    void Close() override;

    // The window's handle.
    HWND Handle() const { return handle_; }
    // Device pixels per client pixel: the window's DPI over 96.
    double Scale() const { return scale_; }
    // The client area as last composed, at Scale().
    const Raster& Composed() const { return composed_; }
    // Hides or shows the window on screen without changing Shown() (the application's
    // minimise and restore).
    void ShowOnScreen(bool visible);

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT Handle(UINT message, WPARAM w, LPARAM l);
    void Paint();
    // Resizes the composed picture to the client area at the current scale.
    void Fit();
    // The client pixel under device point (x, y).
    POINT ClientPoint(LPARAM l) const;

    TForm& form_;
    HWND handle_ = nullptr;
    int clientWidth_ = 0;
    int clientHeight_ = 0;
    double scale_ = 1.0;
    bool shown_ = false;
    Raster composed_;
};

// The Win32 window behind `form`.
inline FormWidget& WidgetOf(const TForm& form) {
    return static_cast<FormWidget&>(form.Platform());
}

} // namespace classic
