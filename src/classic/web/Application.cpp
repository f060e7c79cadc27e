// Application object in the browser: the loop that waits for the page's input without blocking
// the page, the processing of queued input and posted work, and the repaint after it.
#include "classic/Application.h"

#include "classic/web/FormWindow.h"
#include "classic/web/Page.h"

#include <deque>
#include <functional>

namespace classic {

namespace {

TApplication* theApplication = nullptr;

// Work posted with RunLater, run by the next event processing.
std::deque<std::function<void()>>& Posted() {
    static std::deque<std::function<void()>> posted;
    return posted;
}

// Whether an event processing would find something to do.
bool Pending() {
    return igra_event_count() > 0 || !Posted().empty();
}

} // namespace

void RunLater(std::function<void()> work) {
    Posted().push_back(std::move(work));
}

// A page is always there for the program (or, under node, never): nothing to connect to.
struct TApplication::Connection {};

TApplication::TApplication(int& /*argc*/, char** /*argv*/)
    : connection_(std::make_unique<Connection>()) {
    theApplication = this;
}

TApplication::~TApplication() {
    forms_.clear();
    Posted().clear();
    theApplication = nullptr;
}

void TApplication::Initialize() {
    // The page names its icons itself.
}

void TApplication::SetTitle(std::string_view /*title*/) {
    // A page's tab shows the page's title, which is the main form's caption.
}

void TApplication::SetIdentity(std::string_view /*applicationId*/, std::string_view /*version*/) {
    // A page is known by its address.
}

void TApplication::Adopt(std::unique_ptr<TForm> form) {
    forms_.push_back(std::move(form));
}

int TApplication::Run() {
    if (TForm* const main = MainForm()) {
        main->Show();
    }
    // Draws the shown form, then handles each event as it comes. While there is none the
    // program is suspended (the page stays responsive and nothing runs) until a listener
    // queues one.
    ProcessMessages();
    while (!terminated_) {
        if (!Pending()) {
            igra_event_wait();
        }
        ProcessMessages();
    }
    return 0;
}

void TApplication::ProcessMessages() {
    while (Pending()) {
        web::PageEvent event;
        if (igra_event_take(&event) != 0) {
            if (FormWindow* const widget = FormWindow::WithId(event.target)) {
                widget->Handle(event);
            }
            continue;
        }
        const std::function<void()> work = std::move(Posted().front());
        Posted().pop_front();
        work();
    }
    FormWindow::RepaintAll();
}

void TApplication::Terminate() {
    // A page cannot close: Run's loop ends once control is back in it.
    terminated_ = true;
}

TApplication& Application() {
    return *theApplication;
}

} // namespace classic
