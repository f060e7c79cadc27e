// Application object on X: the connection to the display, the loop and its end.
#include "classic/Application.h"

#include "classic/Sleep.h"
#include "classic/x11/Display.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace classic {

namespace {

TApplication* theApplication = nullptr;

// The display named by the arguments' -display NAME (also --display), or nullptr: DISPLAY's.
const char* DisplayArgument(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-display" || argument == "--display") {
            return argv[i + 1];
        }
    }
    return nullptr;
}

// Says once that the display went away under the program.
void ReportLostDisplay() {
    static bool reported = false;
    if (!std::exchange(reported, true)) {
        std::fputs("The connection to the display was lost.\n", stderr);
    }
}

} // namespace

struct TApplication::Connection {
    std::unique_ptr<x11::Display> display;
};

TApplication::TApplication(int& argc, char** argv) {
    // Every tick of the game is a 1 ms sleep: let each end as soon as its time is up.
    TightenTimerSlack();
    // libxcb writes without MSG_NOSIGNAL: a write to a server that has gone would end the
    // program with SIGPIPE. Ignored, it fails the write instead, and the connection reports
    // itself broken, which the loop says in its sentence.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    connection_ = std::make_unique<Connection>();
    connection_->display = x11::Display::Open(DisplayArgument(argc, argv));
    if (!connection_->display) {
        std::fputs("No display could be opened: start the game from a desktop session.\n", stderr);
        std::exit(1);
    }
    x11::SetTheDisplay(connection_->display.get());
    theApplication = this;
}

TApplication::~TApplication() {
    forms_.clear();
    x11::SetTheDisplay(nullptr);
    theApplication = nullptr;
}

void TApplication::Initialize() {
    // The program's icon is embedded; each window carries it (FormWindow).
}

void TApplication::SetTitle(std::string_view title) {
    connection_->display->SetTitle(title);
}

void TApplication::SetIdentity(std::string_view /*applicationId*/, std::string_view /*version*/) {
    // The X11 program installs no desktop entry for an application id to name.
}

void TApplication::Adopt(std::unique_ptr<TForm> form) {
    forms_.push_back(std::move(form));
}

int TApplication::Run() {
    if (TForm* const main = MainForm()) {
        main->Show();
    }
    x11::Display& display = *connection_->display;
    while (!terminated_) {
        if (!display.ProcessPending() || (!terminated_ && !display.WaitForEvent())) {
            ReportLostDisplay();
            return 1;
        }
    }
    return 0;
}

void TApplication::ProcessMessages() {
    if (!connection_->display->ProcessPending()) {
        // Nothing more can be shown or asked: the application ends once control is back in
        // its loop.
        ReportLostDisplay();
        terminated_ = true;
    }
}

void TApplication::Terminate() {
    terminated_ = true;
}

TApplication& Application() {
    return *theApplication;
}

void RunLater(std::function<void()> work) {
    x11::TheDisplay().Post(std::move(work));
}

} // namespace classic
