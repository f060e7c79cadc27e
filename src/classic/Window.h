// The seam between the classic layer's shared logic and one window system: what a form and its
// picture controls ask of the platform. Internal to the classic layer; each side (qt/, win32/,
// web/, x11/) implements it once, on soft/'s SoftWindow, which composes the scene for each.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

namespace classic {

class TForm;

// The platform's top-level window behind a form. Sizes and positions are in client pixels at
// 96 pixels per inch (the form's own units), whatever the screen's density.
class Window {
public:
    Window() = default;
    virtual ~Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The title-bar text, UTF-8.
    virtual std::string Caption() const = 0;
    // Sets the title-bar text, UTF-8.
    virtual void SetCaption(std::string_view caption) = 0;

    // The client area's width, in client pixels.
    virtual int ClientWidth() const = 0;
    // The client area's height, in client pixels.
    virtual int ClientHeight() const = 0;
    // Fixes the client area to width x height; the user cannot change it.
    virtual void SetClientSize(int width, int height) = 0;

    // Marks a rectangle of the client area for repainting at the next event processing: the
    // form's ground first, then every visible control there in drawing order.
    virtual void Invalidate(int left, int top, int width, int height) = 0;
    // Marks the whole client area for repainting at the next event processing.
    virtual void InvalidateAll() = 0;

    // Makes the window visible with its outer rectangle, frame included, centred on the primary
    // screen's full area (each coordinate at least 0).
    virtual void ShowCentred() = 0;
    // Whether the window is shown.
    virtual bool Shown() const = 0;
    // Hides the window.
    virtual void Hide() = 0;
    // Closes the window as its close box does: the form's close handling runs.
    virtual void Close() = 0;
};

// Where a length `size` starts when centred on the span of length `extent` from `start`: never
// before `start`, so that a window larger than the screen keeps its title bar on it (ShowCentred).
constexpr int CentredStart(int start, int extent, int size) {
    return start + std::max(0, (extent - size) / 2);
}

// Creates the hidden platform window of `form`, which must outlive it.
std::unique_ptr<Window> MakeWindow(TForm& form);

// A picture as one side keeps it for drawing.
class Picture {
public:
    virtual ~Picture() = default;
    // The picture's size in client pixels (whatever density it was loaded at).
    virtual int Width() const = 0;
    // The picture's height in client pixels.
    virtual int Height() const = 0;
    // Turns the key-colour cut-out on or off: with it, pixels of exactly the colour of the
    // bottom-left pixel are left undrawn.
    virtual void SetTransparent(bool transparent) = 0;
};

// The embedded picture `name` (e.g. "coin.png"), ready for drawing with or without its key
// colour, or nullptr when no such picture is embedded.
std::unique_ptr<Picture> LoadPicture(std::string_view name, bool transparent);

} // namespace classic
