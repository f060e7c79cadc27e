// The Win32 side of a form: window class and frame, centring, composition and painting, mouse
// input, closing, and the change of scale when the window moves to a screen of another density.
#include "classic/win32/FormWindow.h"

#include "classic/win32/Text.h"

#include <windowsx.h>

namespace classic {

namespace {

// A fixed dialog frame: a caption with a close box, no minimise or maximise box, no sizing
// border; the dialog-frame extended style is what leaves the title bar without an icon.
constexpr DWORD formStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS;
constexpr DWORD formExStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
constexpr wchar_t formClass[] = L"IgraForm";

void RegisterFormClass() {
    static const ATOM atom = [] {
        WNDCLASSEXW type{};
        type.cbSize = sizeof type;
        // Double-clicks arrive as their own message, so the second press is no press.
        type.style = CS_DBLCLKS;
        type.lpfnWndProc = DefWindowProcW;
        type.hInstance = GetModuleHandleW(nullptr);
        type.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // the arrow
        type.lpszClassName = formClass;
        return RegisterClassExW(&type);
    }();
    (void)atom;
}

double ScaleOf(HWND window) {
    const UINT dpi = GetDpiForWindow(window);
    return dpi == 0 ? 1.0 : dpi / 96.0;
}

} // namespace

std::unique_ptr<Window> MakeWindow(TForm& form) {
    return std::make_unique<FormWindow>(form);
}

FormWindow::FormWindow(TForm& form) : SoftWindow(form, 1.0) {
    RegisterFormClass();
    handle_ = CreateWindowExW(formExStyle, formClass, L"", formStyle, 0, 0, 0, 0,
                              ApplicationWindow(), nullptr, GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Procedure));
    // The window menu offers Move and Close only.
    if (const HMENU menu = GetSystemMenu(handle_, FALSE)) {
        for (const UINT command : {SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE}) {
            DeleteMenu(menu, command, MF_BYCOMMAND);
        }
    }
    scale_ = ScaleOf(handle_);
}

FormWindow::~FormWindow() {
    SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
    DestroyWindow(handle_);
}

std::string FormWindow::Caption() const {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(handle_)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(handle_, text.data(), static_cast<int>(text.size()))));
    return win32::Utf8(text);
}

void FormWindow::SetCaption(std::string_view caption) {
    SetWindowTextW(handle_, win32::Wide(caption).c_str());
}

void FormWindow::Fitted() {
    RECT outer{0, 0, composed_.width, composed_.height};
    AdjustWindowRectExForDpi(&outer, formStyle, FALSE, formExStyle, GetDpiForWindow(handle_));
    SetWindowPos(handle_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void FormWindow::Mark(const PixelRect& area) {
    // The system keeps the region to repaint, exposures included, and asks for it in WM_PAINT.
    const RECT rect{area.left, area.top, area.left + area.width, area.top + area.height};
    InvalidateRect(handle_, &rect, FALSE);
}

void FormWindow::Repaint() {
    UpdateWindow(handle_);
}

void FormWindow::ShowCentred() {
    RECT outer{};
    GetWindowRect(handle_, &outer);
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    // The primary screen's full size, task bar included, in device pixels.
    const int left = CentredStart(0, GetSystemMetrics(SM_CXSCREEN), width);
    const int top = CentredStart(0, GetSystemMetrics(SM_CYSCREEN), height);
    SetWindowPos(handle_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    shown_ = true;
    ShowWindow(handle_, SW_SHOW);
    SetForegroundWindow(handle_);
}

void FormWindow::Hide() {
    shown_ = false;
    ShowWindow(handle_, SW_HIDE);
}

void FormWindow::ShowOnScreen(bool visible) {
    if (shown_) {
        ShowWindow(handle_, visible ? SW_SHOW : SW_HIDE);
    }
}

void FormWindow::Close() {
    SendMessageW(handle_, WM_CLOSE, 0, 0);
}

POINT FormWindow::ClientPoint(LPARAM l) const {
    return {ClientPixel(GET_X_LPARAM(l)), ClientPixel(GET_Y_LPARAM(l))};
}

void FormWindow::Paint() {
    // The controls that moved since the last paint mark where they stand now.
    form_.FlushRepaints();
    PAINTSTRUCT paint{};
    painting_ = BeginPaint(handle_, &paint);
    const RECT& r = paint.rcPaint;
    const PixelRect area = Clipped({r.left, r.top, r.right - r.left, r.bottom - r.top});
    if (area.width > 0) {
        ComposeAndPresent(area);
    }
    EndPaint(handle_, &paint);
    painting_ = nullptr;
}

void FormWindow::Present(const PixelRect& area) {
    // One copy of the composed rows that changed: the screen never shows a half-drawn frame.
    // The rows are described as a top-down picture of exactly their own height, so the copy
    // needs no convention for where a picture's rows start.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = composed_.width;
    info.bmiHeader.biHeight = -area.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(painting_, area.left, area.top, static_cast<DWORD>(area.width),
                      static_cast<DWORD>(area.height), area.left, 0, 0,
                      static_cast<UINT>(area.height), &composed_.At(0, area.top), &info,
                      DIB_RGB_COLORS);
}

LRESULT CALLBACK FormWindow::Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    auto* const self = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return self != nullptr ? self->Handle(message, w, l) : DefWindowProcW(window, message, w, l);
}

LRESULT FormWindow::Handle(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ERASEBKGND:
        return 1; // every pixel is painted by Paint
    case WM_LBUTTONDOWN: {
        SetCapture(handle_);
        const POINT at = ClientPoint(l);
        form_.MousePress(at.x, at.y);
        return 0;
    }
    case WM_LBUTTONUP: {
        ReleaseCapture();
        const POINT at = ClientPoint(l);
        form_.MouseRelease(at.x, at.y);
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        return 0; // the second press of a double-click presses nothing
    case WM_CLOSE:
        // The window stays; the form decides what closing means.
        form_.HandleClose();
        return 0;
    case WM_SYSCOMMAND:
        // A minimise asked of the form (a keyboard shortcut) minimises the application.
        if ((w & 0xFFF0) == SC_MINIMIZE) {
            return SendMessageW(ApplicationWindow(), WM_SYSCOMMAND, w, l);
        }
        break;
    case WM_DPICHANGED: {
        // The window moved to a screen of another density: the same client area in client
        // pixels, at the new scale, where the system suggests.
        const auto* suggested = reinterpret_cast<const RECT*>(l);
        SetWindowPos(handle_, nullptr, suggested->left, suggested->top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        Rescale(HIWORD(w) / 96.0);
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcW(handle_, message, w, l);
}

} // namespace classic
