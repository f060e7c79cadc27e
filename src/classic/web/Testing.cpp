// The test helpers in the browser build: mouse input queued as the page's listeners queue it and
// then processed at once.
#include "classic/Testing.h"

#include "classic/Application.h"
#include "classic/soft/Testing.h"
#include "classic/web/FormWindow.h"
#include "classic/web/Page.h"

namespace classic::testing {

namespace {

// The button as the DOM numbers it.
std::int32_t DomButton(Button button) {
    switch (button) {
    case Button::left:
        return 0;
    case Button::middle:
        return 1;
    default:
        return 2;
    }
}

// Queues an event in the middle of client pixel (x, y), as a listener does, and processes it
// with everything else waiting.
void Deliver(const TForm& form, web::EventKind kind, int x, int y, Button button) {
    igra_event_push(WidgetOf(form).Id(), static_cast<std::int32_t>(kind), x + 0.5, y + 0.5,
                    DomButton(button));
    Application().ProcessMessages();
}

} // namespace

void Press(TForm& form, int x, int y, Button button) {
    Deliver(form, web::EventKind::press, x, y, button);
}

void Release(TForm& form, int x, int y, Button button) {
    Deliver(form, web::EventKind::release, x, y, button);
}

void PressAgain(TForm& form, int x, int y, Button button) {
    Deliver(form, web::EventKind::doublePress, x, y, button);
}

} // namespace classic::testing
