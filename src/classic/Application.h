// Application object: program start-up, the main form, the event loop and its processing.
#pragma once

#include "classic/Form.h"

#include <memory>
#include <string_view>
#include <vector>

namespace classic {

// The one application object of the program. It owns the forms it creates and the
// connection to the windowing system; the first form created is the main form.
class TApplication {
public:
    // Connects to the windowing system the environment and the program's arguments choose (each
    // side reads the arguments it knows). When that connection cannot be made, it prints one
    // sentence saying no display could be opened, and nothing else, and ends the program with
    // status 1.
    TApplication(int& argc, char** argv);
    // Destroys the forms, then the connection.
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Loads the program's main icon (the embedded picture "icon.png") for its windows and
    // task-bar button.
    void Initialize();

    // Sets the title, shown as the program's name on its task-bar button (the window class on
    // X11). Set it before the first form is created.
    void SetTitle(std::string_view title);

    // Sets the program's identity on the desktop: `applicationId` names its desktop entry
    // (and so its task-bar icon and, on Wayland, its app_id), `version` is its version.
    // Set it before the first form is created; the X11 window class stays the title.
    void SetIdentity(std::string_view applicationId, std::string_view version);

    // Creates a form of type F, owned by the application, and points `reference` at it.
    template <class F> void CreateForm(F*& reference) {
        auto form = std::make_unique<F>();
        reference = form.get();
        Adopt(std::move(form));
    }
    // The first form created, or nullptr.
    TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }

    // Shows the main form (OnShow first, then visible and centred), then dispatches events,
    // waiting while there are none, until a request to end has been taken. Returns 0. When the
    // connection to the display is lost, the program ends with status 1 after a line saying so.
    int Run();

    // Handles every waiting event, one at a time and each to completion, repaints included,
    // until none is waiting, then returns without waiting. A request to end met here only
    // marks the application as ending.
    void ProcessMessages();

    // Asks the application to end: Run returns as soon as control is back in its loop.
    void Terminate();
    // Whether the application has been asked to end.
    bool Terminated() const { return terminated_; }

private:
    void Adopt(std::unique_ptr<TForm> form);

    struct Connection;
    std::unique_ptr<Connection> connection_;
    std::vector<std::unique_ptr<TForm>> forms_;
    bool terminated_ = false;
};

// The program's application object; exists between construction and destruction of TApplication.
TApplication& Application();

} // namespace classic
