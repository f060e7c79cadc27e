// The X11 side of a form: a top-level window with a title bar and a close box only, of one fixed
// size, that composes its client area in memory and sends the parts that changed, and turns the
// left button's presses and releases into the controls' clicks. Internal to the classic layer
// (and its tests).
#pragma once

#include "classic/Form.h"
#include "classic/soft/SoftWindow.h"
#include "classic/x11/Display.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace classic {

class FormWindow final : public SoftWindow, public x11::EventTarget {
public:
    explicit FormWindow(TForm& form);
    ~FormWindow() override;

    std::string Caption() const override { return caption_; }
    void SetCaption(std::string_view caption) override;
    void ShowCentred() override;
    void Hide() override;
    void Close() override;

    xcb_window_t Id() const override { return id_; }
    void Handle(const xcb_generic_event_t& event) override;
    void TakeScale(double scale) override { Rescale(scale); }
    // Composes and sends what is marked (SoftWindow's Repaint, which the display calls).
    void Repaint() override;

private:
    // The window's size and its size hints follow the composed picture's.
    void Fitted() override;
    // Sends the composed picture's `area` to the server.
    void Present(const PixelRect& area) override;
    void Pressed(const xcb_button_press_event_t& press);
    // Places the frame, as far as it is known, centred on the primary screen's full area.
    void Centre();
    // Writes the size hints: the composed picture's size, fixed, and the position if given.
    void WriteSizeHints(const std::optional<std::array<int, 2>>& position);
    // Reads the frame's extents the window manager has set (_NET_FRAME_EXTENTS).
    void ReadFrameExtents();
    // Asks the window manager to take back any state that makes the window larger than its one
    // size (fullscreen, maximised) that _NET_WM_STATE holds.
    void PutBackState();
    // Sizes the shown window to the composed picture with its centre where it was.
    void ResizeAboutCentre();

    x11::Display& display_;
    xcb_window_t id_;
    std::string caption_;
    // The frame's extents: left, right, top, bottom, in device pixels.
    std::array<int, 4> frame_{};
    // Centred again when the window manager tells the frame's extents, until it has framed the
    // window.
    bool centrePending_ = false;
    // The oversized states the window manager was last asked to take back, while they stay.
    std::vector<xcb_atom_t> askedOff_;
    bool mapped_ = false;
    bool extentsKnown_ = false;
    // The client area's centre, doubled (so that it is whole), and its origin on the screen as
    // the last resize about the centre placed it: a window not moved since is resized about that
    // same centre, so that a scale and its way back leave the window where it was.
    std::array<int, 2> centre2_{};
    std::optional<std::array<int, 2>> placedOrigin_;
    // The last press of the left button that counted as one, for telling a double-click.
    bool pressedBefore_ = false;
    xcb_timestamp_t pressTime_ = 0;
    int pressX_ = 0;
    int pressY_ = 0;
};

// The X window behind `form`.
inline FormWindow& WidgetOf(const TForm& form) {
    return static_cast<FormWindow&>(form.Platform());
}

} // namespace classic
