// The test helpers on X: button events handed to the form's window as the server delivers them,
// each with a time on a clock of their own (a press after another press, or its double-click),
// and the path the pictures take.
#include "classic/Testing.h"

#include "classic/soft/Testing.h"
#include "classic/x11/FormWindow.h"

namespace classic::testing {

namespace {

// The time of the events handed over; a new press comes long after the last.
xcb_timestamp_t clock = 0;
constexpr xcb_timestamp_t apart = 10000;
constexpr xcb_timestamp_t doubleClick = 100;

xcb_button_t ButtonOf(Button button) {
    switch (button) {
    case Button::left:
        return XCB_BUTTON_INDEX_1;
    case Button::right:
        return XCB_BUTTON_INDEX_3;
    default:
        return XCB_BUTTON_INDEX_2;
    }
}

// Hands the window a press or a release of `button` in the middle of client pixel (x, y).
void Send(TForm& form, std::uint8_t type, Button button, int x, int y, xcb_timestamp_t time) {
    FormWindow& widget = WidgetOf(form);
    xcb_button_press_event_t event{};
    event.response_type = type;
    event.detail = ButtonOf(button);
    event.time = time;
    event.event = widget.Id();
    event.event_x = static_cast<std::int16_t>(DevicePoint(widget, x));
    event.event_y = static_cast<std::int16_t>(DevicePoint(widget, y));
    event.same_screen = 1;
    widget.Handle(reinterpret_cast<const xcb_generic_event_t&>(event));
}

} // namespace

void Press(TForm& form, int x, int y, Button button) {
    clock += apart;
    Send(form, XCB_BUTTON_PRESS, button, x, y, clock);
}

void Release(TForm& form, int x, int y, Button button) {
    Send(form, XCB_BUTTON_RELEASE, button, x, y, clock);
}

void PressAgain(TForm& form, int x, int y, Button button) {
    clock += doubleClick;
    Send(form, XCB_BUTTON_PRESS, button, x, y, clock);
}

bool UseSharedMemory(bool wanted) {
    return x11::TheDisplay().UseSharedMemory(wanted);
}

} // namespace classic::testing
