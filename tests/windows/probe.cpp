// Window probe for the Windows tests: run in the same Wine prefix as the game, it reports the
// game's windows and the task bar's buttons, saves the screen's pixels and sends real input.
// Usage:
//   probe windows                      top-level windows: handle, owner, rectangles, styles, title
//   probe taskbar                      the task bar's buttons, one title a line
//   probe shot X Y W H FILE.ppm        the screen's pixels in that rectangle, as binary PPM
//   probe click X Y                    a left click at screen point (x, y)
//   probe key close                    Alt+F4 to the active window
//   probe wait-class CLASS SECONDS     waits until a visible window of that class shows
//   probe close-box CLASS              the screen point in the middle of the window's close box
//   probe syscommand CLASS minimize|restore|close
//                                      the window command a task-bar button sends its window
//   probe visible CLASS                prints 1 if a window of that class is visible, else 0
//   probe open-shortcut FILE.lnk       starts what the shortcut points to, in its working folder
//   probe watch MS INTERVAL X Y...     every INTERVAL ms for MS ms, one line of the colours
//                                      (RRGGBB) at the screen points given
#include "classic/win32/Text.h"

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

using classic::win32::Utf8;
using classic::win32::Wide;

std::wstring TitleOf(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

std::wstring ClassOf(HWND window) {
    wchar_t text[256] = {};
    GetClassNameW(window, text, 256);
    return text;
}

BOOL CALLBACK ListWindow(HWND window, LPARAM) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    RECT outer{};
    GetWindowRect(window, &outer);
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    std::printf("%p owner=%p visible=%d outer=%ld,%ld,%ld,%ld client=%ld,%ld,%ld,%ld "
                "style=%08lx exstyle=%08lx class=%s title=%s\n",
                static_cast<void*>(window), static_cast<void*>(GetWindow(window, GW_OWNER)),
                IsWindowVisible(window) ? 1 : 0, outer.left, outer.top, outer.right - outer.left,
                outer.bottom - outer.top, origin.x, origin.y, client.right, client.bottom,
                static_cast<unsigned long>(GetWindowLongW(window, GWL_STYLE)),
                static_cast<unsigned long>(GetWindowLongW(window, GWL_EXSTYLE)),
                Utf8(ClassOf(window)).c_str(), Utf8(TitleOf(window)).c_str());
    return TRUE;
}

BOOL CALLBACK ListButton(HWND window, LPARAM) {
    if (IsWindowVisible(window)) {
        const auto target = reinterpret_cast<HWND>(GetWindowLongPtrW(window, GWLP_USERDATA));
        std::printf("%s|%s|%p|%s\n", Utf8(ClassOf(window)).c_str(), Utf8(TitleOf(window)).c_str(),
                    static_cast<void*>(target),
                    target && IsWindow(target) ? Utf8(TitleOf(target)).c_str() : "-");
    }
    return TRUE;
}

int Shot(int x, int y, int w, int h, const char* path) {
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, screen, x, y, SRCCOPY);
    GdiFlush();
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        return 1;
    }
    std::fprintf(file, "P6\n%d %d\n255\n", w, h);
    const auto* pixels = static_cast<const unsigned char*>(bits);
    for (int i = 0; i < w * h; ++i) {
        const unsigned char rgb[3] = {pixels[4 * i + 2], pixels[4 * i + 1], pixels[4 * i]};
        std::fwrite(rgb, 1, 3, file);
    }
    std::fclose(file);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return 0;
}

void Send(std::vector<INPUT> inputs) {
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

int Click(int x, int y) {
    SetCursorPos(x, y);
    for (int i = 0; i < 100; ++i) {
        POINT at{};
        GetCursorPos(&at);
        if (at.x == x && at.y == y) {
            break;
        }
        Sleep(10);
    }
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = MulDiv(x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = MulDiv(y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTDOWN;
    INPUT up = input;
    up.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTUP;
    Send({input});
    Sleep(30);
    Send({up});
    Sleep(30);
    return 0;
}

int AltF4() {
    std::vector<INPUT> keys(4);
    for (INPUT& key : keys) {
        key.type = INPUT_KEYBOARD;
    }
    keys[0].ki.wVk = VK_MENU;
    keys[1].ki.wVk = VK_F4;
    keys[2].ki.wVk = VK_F4;
    keys[2].ki.dwFlags = KEYEVENTF_KEYUP;
    keys[3].ki.wVk = VK_MENU;
    keys[3].ki.dwFlags = KEYEVENTF_KEYUP;
    Send(keys);
    return 0;
}

int Watch(int duration, int interval, const std::vector<POINT>& points) {
    const HDC screen = GetDC(nullptr);
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < static_cast<DWORD>(duration)) {
        std::printf("%lu", static_cast<unsigned long>(GetTickCount() - start));
        for (const POINT& p : points) {
            const COLORREF c = GetPixel(screen, p.x, p.y);
            std::printf(" %02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
        }
        std::printf("\n");
        std::fflush(stdout);
        Sleep(static_cast<DWORD>(interval));
    }
    ReleaseDC(nullptr, screen);
    return 0;
}

// Reads the shortcut's target and working folder through the shell's link object, then starts
// the target there, as the Start menu does.
int OpenShortcut(const std::wstring& path) {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        return 1;
    }
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    wchar_t target[MAX_PATH] = {};
    wchar_t folder[MAX_PATH] = {};
    bool read = false;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link)))) {
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            read = SUCCEEDED(file->Load(path.c_str(), STGM_READ)) &&
                   SUCCEEDED(link->GetPath(target, MAX_PATH, nullptr, 0)) &&
                   SUCCEEDED(link->GetWorkingDirectory(folder, MAX_PATH));
            file->Release();
        }
        link->Release();
    }
    CoUninitialize();
    if (!read) {
        std::fprintf(stderr, "probe: the shortcut could not be read\n");
        return 1;
    }
    std::printf("%s\n", Utf8(target).c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(target, nullptr, nullptr, nullptr, FALSE, 0, nullptr,
                        folder[0] != 0 ? folder : nullptr, &startup, &process)) {
        return 1;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}

HWND WindowOfClass(const std::wstring& className) {
    return FindWindowW(className.c_str(), nullptr);
}

// Asks the window which part of it lies under each point of its title bar and prints the
// middle of the run of points that are its close box.
int CloseBox(HWND window) {
    RECT outer{};
    GetWindowRect(window, &outer);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    for (int y = outer.top; y < origin.y; ++y) {
        int first = -1;
        int last = -1;
        for (int x = outer.left; x < outer.right; ++x) {
            const LRESULT part = SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(x, y));
            if (part == HTCLOSE) {
                first = first < 0 ? x : first;
                last = x;
            }
        }
        if (first >= 0) {
            std::printf("%d %d\n", (first + last) / 2, y + 2);
            return 0;
        }
    }
    return 1;
}

struct Search {
    std::wstring className;
    bool found = false;
};

BOOL CALLBACK FindClass(HWND window, LPARAM l) {
    auto* search = reinterpret_cast<Search*>(l);
    if (IsWindowVisible(window) && ClassOf(window) == search->className) {
        search->found = true;
        return FALSE;
    }
    return TRUE;
}

} // namespace

int main(int argc, char** argv) {
    // Screen coordinates in device pixels, whatever the desktop's density.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "windows") {
        EnumWindows(ListWindow, 0);
        return 0;
    }
    if (command == "taskbar") {
        const HWND bar = FindWindowW(L"Shell_TrayWnd", nullptr);
        if (bar == nullptr) {
            std::fprintf(stderr, "probe: no task bar\n");
            return 1;
        }
        EnumChildWindows(bar, ListButton, 0);
        return 0;
    }
    if (command == "shot" && argc == 7) {
        return Shot(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                    argv[6]);
    }
    if (command == "click" && argc == 4) {
        return Click(std::atoi(argv[2]), std::atoi(argv[3]));
    }
    if (command == "key" && argc == 3 && std::string(argv[2]) == "close") {
        return AltF4();
    }
    if (command == "watch" && argc >= 6 && argc % 2 == 0) {
        std::vector<POINT> points;
        for (int i = 4; i + 1 < argc; i += 2) {
            points.push_back({std::atoi(argv[i]), std::atoi(argv[i + 1])});
        }
        return Watch(std::atoi(argv[2]), std::atoi(argv[3]), points);
    }
    if (command == "close-box" && argc == 3) {
        const HWND window = WindowOfClass(Wide(argv[2]));
        return window != nullptr ? CloseBox(window) : 1;
    }
    if (command == "syscommand" && argc == 4) {
        const HWND window = WindowOfClass(Wide(argv[2]));
        const std::string what = argv[3];
        const WPARAM code = what == "minimize"  ? SC_MINIMIZE
                            : what == "restore" ? SC_RESTORE
                                                : SC_CLOSE;
        return window != nullptr && PostMessageW(window, WM_SYSCOMMAND, code, 0) ? 0 : 1;
    }
    if (command == "visible" && argc == 3) {
        const HWND window = WindowOfClass(Wide(argv[2]));
        std::printf("%d\n", window != nullptr && IsWindowVisible(window) ? 1 : 0);
        return 0;
    }
    if (command == "open-shortcut" && argc == 3) {
        return OpenShortcut(Wide(argv[2]));
    }
    if (command == "wait-class" && argc == 4) {
        Search search{Wide(argv[2])};
        const int limit = std::atoi(argv[3]) * 10;
        for (int i = 0; i < limit && !search.found; ++i) {
            EnumWindows(FindClass, reinterpret_cast<LPARAM>(&search));
            if (!search.found) {
                Sleep(100);
            }
        }
        return search.found ? 0 : 1;
    }
    std::fprintf(stderr, "probe: unknown command\n");
    return 2;
}
