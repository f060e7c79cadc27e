// Application object on Win32: the application's own window (the task-bar button), the message
// loop, event processing, and the end of the program.
#include "classic/Application.h"

#include "classic/Sleep.h"
#include "classic/win32/FormWindow.h"
#include "classic/win32/Text.h"

#include <deque>
#include <functional>

#include <windows.h>

namespace classic {

namespace {

TApplication* theApplication = nullptr;
constexpr wchar_t applicationClass[] = L"IgraApplication";
// Asks the application's window to run the work posted with RunLater.
constexpr UINT runPosted = WM_APP + 1;
// The main icon's resource id.
constexpr int mainIcon = 1;

HWND applicationWindow = nullptr;
std::deque<std::function<void()>> posted;

// Every form of the application, hidden or shown on screen together.
void ShowForms(bool visible) {
    if (theApplication != nullptr && theApplication->MainForm() != nullptr) {
        WidgetOf(*theApplication->MainForm()).ShowOnScreen(visible);
    }
}

LRESULT CALLBACK ApplicationProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
    case WM_SYSCOMMAND:
        // The task-bar button minimises and restores the application: its forms go with it.
        if ((w & 0xFFF0) == SC_MINIMIZE) {
            ShowForms(false);
            ShowWindow(window, SW_MINIMIZE);
            return 0;
        }
        if ((w & 0xFFF0) == SC_RESTORE) {
            ShowWindow(window, SW_RESTORE);
            ShowForms(true);
            if (theApplication != nullptr && theApplication->MainForm() != nullptr) {
                SetForegroundWindow(WidgetOf(*theApplication->MainForm()).Handle());
            }
            return 0;
        }
        break;
    case WM_ACTIVATE:
        // Activation reaches the application's window through its button and Alt+Tab; the
        // main form takes it.
        if (LOWORD(w) != WA_INACTIVE && theApplication != nullptr &&
            theApplication->MainForm() != nullptr && !IsIconic(window)) {
            const HWND form = WidgetOf(*theApplication->MainForm()).Handle();
            if (IsWindowVisible(form)) {
                SetActiveWindow(form);
            }
        }
        return 0;
    case WM_CLOSE:
        // Close on the task-bar button closes the main form, as its close box does.
        if (theApplication != nullptr && theApplication->MainForm() != nullptr) {
            theApplication->MainForm()->Close();
        }
        return 0;
    case runPosted:
        while (!posted.empty()) {
            const std::function<void()> work = std::move(posted.front());
            posted.pop_front();
            work();
        }
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, w, l);
}

} // namespace

HWND ApplicationWindow() {
    return applicationWindow;
}

void RunLater(std::function<void()> work) {
    posted.push_back(std::move(work));
    PostMessageW(applicationWindow, runPosted, 0, 0);
}

struct TApplication::Connection {
    Connection() {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSEXW type{};
        type.cbSize = sizeof type;
        type.lpfnWndProc = ApplicationProcedure;
        type.hInstance = instance;
        type.hIcon = static_cast<HICON>(
            LoadImageW(instance, MAKEINTRESOURCEW(mainIcon), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
        type.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(mainIcon),
                                                     IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                     GetSystemMetrics(SM_CYSMICON), 0));
        type.lpszClassName = applicationClass;
        RegisterClassExW(&type);
        // Zero size, at the screen's centre, where a window of no size shows nothing.
        window = CreateWindowExW(
            0, applicationClass, L"", WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPSIBLINGS,
            GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, nullptr,
            nullptr, instance, nullptr);
        applicationWindow = window;
    }
    ~Connection() {
        applicationWindow = nullptr;
        DestroyWindow(window);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    HWND window;
};

TApplication::TApplication(int& /*argc*/, char** /*argv*/) {
    // Every tick of the game is a 1 ms sleep: the system timer runs at 1 ms from here on.
    TightenTimerSlack();
    connection_ = std::make_unique<Connection>();
    theApplication = this;
}

TApplication::~TApplication() {
    forms_.clear();
    posted.clear();
    theApplication = nullptr;
}

void TApplication::Initialize() {
    // The main icon belongs to the application's window class, loaded from the executable.
}

void TApplication::SetTitle(std::string_view title) {
    SetWindowTextW(connection_->window, win32::Wide(title).c_str());
}

void TApplication::SetIdentity(std::string_view /*applicationId*/, std::string_view /*version*/) {
    // Windows reads the program's identity from its version resource and manifest.
}

void TApplication::Adopt(std::unique_ptr<TForm> form) {
    forms_.push_back(std::move(form));
}

int TApplication::Run() {
    ShowWindow(connection_->window, SW_SHOWNA);
    if (TForm* const main = MainForm()) {
        main->Show();
    }
    MSG message{};
    while (!terminated_) {
        if (GetMessageW(&message, nullptr, 0, 0) <= 0) {
            break;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    terminated_ = true;
    return 0;
}

void TApplication::ProcessMessages() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Only marks the application as ending; the loop ends once control is back in it.
            terminated_ = true;
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void TApplication::Terminate() {
    terminated_ = true;
    PostQuitMessage(0);
}

TApplication& Application() {
    return *theApplication;
}

} // namespace classic
