// Picture control: one picture at a whole-pixel position on a form, clickable while visible.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

namespace classic {

class TForm;
class Picture;

// A handler of a control or form event; an empty one means the event does nothing.
using TNotifyEvent = std::function<void()>;

// A picture control. Its rectangle is (Left, Top, Width, Height) in the owner's client
// pixels, x to the right and y downward; it is always exactly the size of its picture.
// Controls are drawn in creation order over the form's ground, each later one on top.
class TImage {
public:
    // Creates a visible control without a picture (0 x 0) at (0, 0), on top of every
    // control created on `owner` before it. `owner` must outlive it.
    explicit TImage(TForm& owner);
    ~TImage();
    TImage(const TImage&) = delete;
    TImage& operator=(const TImage&) = delete;

    // Left edge, in client pixels.
    int Left() const { return left_; }
    // Top edge, in client pixels.
    int Top() const { return top_; }
    // Width of the picture, in client pixels.
    int Width() const { return width_; }
    // Height of the picture, in client pixels.
    int Height() const { return height_; }

    // Moves the left edge. A visible control's old and new rectangles are redrawn at the next
    // event processing (ground, then every visible control there in drawing order); a hidden
    // control moves without any redrawing.
    void SetLeft(int left);
    // Moves the top edge, with the same redrawing as SetLeft.
    void SetTop(int top);

    // Whether the control is drawn and takes clicks.
    bool Visible() const { return visible_; }
    // Shows or hides the control; a change redraws its rectangle at the next event processing.
    void SetVisible(bool visible);

    // Whether pixels of the key colour (the picture's bottom-left pixel) are left undrawn.
    bool Transparent() const { return transparent_; }
    // Turns the key-colour transparency on or off; a visible control is redrawn.
    void SetTransparent(bool transparent);

    // Shows the embedded picture `name` (e.g. "coin.png") and takes its size. Returns false,
    // leaving the control as it was, when no such picture is embedded.
    bool LoadPicture(std::string_view name);

    // Whether the client point (x, y) lies in the rectangle: left and top edges included,
    // right and bottom edges excluded.
    bool Contains(int x, int y) const;

    // Raised when the left button, pressed on this control, is released inside its rectangle.
    TNotifyEvent OnClick;

    // The picture as the window system keeps it for drawing, or nullptr before one is loaded;
    // only the classic layer uses it.
    Picture* Drawing() const { return picture_.get(); }

private:
    friend class TForm;

    void MoveTo(int left, int top);
    // Marks the rectangle a move since the last repaint reached, once for all the moves in
    // between (the rectangle it left was marked at the first of them).
    void FlushRepaint();
    // Marks the control's rectangle (and any pending move's) for redrawing, if it is visible.
    void Invalidate();

    TForm& owner_;
    std::unique_ptr<Picture> picture_;
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool visible_ = true;
    bool transparent_ = false;
    // While a move waits to be repainted: where the control was last marked to be drawn.
    bool repaintPending_ = false;
    int markedLeft_ = 0;
    int markedTop_ = 0;
};

} // namespace classic
