// Form: one fixed-size top-level window with a caption, a plain ground and picture controls.
#pragma once

#include "classic/Image.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace classic {

class Window;

// A colour as 0xRRGGBB.
using TColor = std::uint32_t;
inline constexpr TColor clWhite = 0xFFFFFF;

// A window whose title bar holds its caption and a close box, which the user cannot resize.
// It is created hidden; it paints its ground in Color and its visible controls over it.
class TForm {
public:
    // Creates the window hidden, 0 x 0, white, with an empty caption.
    TForm();
    virtual ~TForm();
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    // The title-bar text, UTF-8.
    std::string Caption() const;
    // Sets the title-bar text, UTF-8.
    void SetCaption(std::string_view caption);

    // Width of the client area, in pixels.
    int ClientWidth() const;
    // Height of the client area, in pixels.
    int ClientHeight() const;
    // Fixes the client area to width x height; the user cannot change it.
    void SetClientSize(int width, int height);

    // The colour of the client area's ground.
    TColor Color() const { return color_; }
    // Sets the ground colour and redraws the window.
    void SetColor(TColor color);

    // Raised when the window goes from hidden to shown, before it is made visible or drawn.
    TNotifyEvent OnShow;
    // Raised when the user closes the window; after it, closing the main form asks the
    // application to end, while the window stays on screen and working until the program ends.
    TNotifyEvent OnClose;

    // Raises OnShow, then makes the window visible with its outer rectangle, frame included,
    // centred on the primary screen's full area (each coordinate at least 0). No-op if shown.
    void Show();
    // Whether the window is shown.
    bool Showing() const;
    // Closes the window as its close box does: OnClose, then the main form ends the application.
    void Close();

    // The topmost visible control whose rectangle holds client point (x, y), or nullptr.
    TImage* ControlAt(int x, int y) const;
    // The controls in creation (drawing) order.
    const std::vector<TImage*>& Controls() const { return controls_; }

    // The platform window behind this form; only the classic layer and its tests use it.
    Window& Platform() const { return *window_; }

private:
    friend class TImage;
    friend class FormWindow;
    friend class SoftWindow;

    void Adopt(TImage& control);
    void Release(TImage& control);
    void InvalidateRect(int left, int top, int width, int height) const;
    // Notes that a control has moved since the window was last repainted.
    void NoteRepaintPending() { repaintPending_ = true; }
    // Marks where the controls that moved since the last repaint are now; the window calls it
    // just before it repaints.
    void FlushRepaints();
    void HandleClose();
    // The left button went down at client point (x, y): the control there, if any, holds it.
    void MousePress(int x, int y);
    // The left button came up at client point (x, y): a click on the control that got the
    // press, if it is still visible and holds the point.
    void MouseRelease(int x, int y);

    std::unique_ptr<Window> window_;
    std::vector<TImage*> controls_;
    TImage* pressed_ = nullptr;
    TColor color_ = clWhite;
    bool repaintPending_ = false;
};

} // namespace classic
