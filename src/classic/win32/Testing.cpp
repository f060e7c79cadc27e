// The test helpers on Win32: mouse messages sent to the form's window as the system sends them.
#include "classic/Testing.h"

#include "classic/Application.h"
#include "classic/soft/Testing.h"
#include "classic/win32/FormWindow.h"

namespace classic::testing {

namespace {

struct Messages {
    UINT down;
    UINT up;
    UINT doubleClick;
    WPARAM held;
};

Messages MessagesOf(Button button) {
    switch (button) {
    case Button::left:
        return {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, MK_LBUTTON};
    case Button::right:
        return {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, MK_RBUTTON};
    default:
        return {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK, MK_MBUTTON};
    }
}

// The device point in the middle of client pixel (x, y).
LPARAM At(const FormWindow& widget, int x, int y) {
    return MAKELPARAM(DevicePoint(widget, x), DevicePoint(widget, y));
}

void Send(TForm& form, UINT message, WPARAM held, int x, int y) {
    const FormWindow& widget = WidgetOf(form);
    SendMessageW(widget.Handle(), message, held, At(widget, x, y));
}

} // namespace

void Press(TForm& form, int x, int y, Button button) {
    const Messages m = MessagesOf(button);
    Send(form, m.down, m.held, x, y);
}

void Release(TForm& form, int x, int y, Button button) {
    Send(form, MessagesOf(button).up, 0, x, y);
}

void PressAgain(TForm& form, int x, int y, Button button) {
    const Messages m = MessagesOf(button);
    Send(form, m.doubleClick, m.held, x, y);
}

} // namespace classic::testing
