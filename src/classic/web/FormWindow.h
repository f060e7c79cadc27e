// The browser side of a form: the page's board canvas, drawn from a composed picture of the
// client area at the page's device pixels per CSS pixel, and the input the page queued for it.
// Without a page (under node) it composes all the same and draws nowhere. Internal to the
// classic layer (and its tests).
#pragma once

#include "classic/Form.h"
#include "classic/soft/SoftWindow.h"
#include "classic/web/Page.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace classic {

class FormWindow final : public SoftWindow {
public:
    explicit FormWindow(TForm& form);
    ~FormWindow() override;

    std::string Caption() const override { return caption_; }
    void SetCaption(std::string_view caption) override { caption_ = caption; }
    // Shows the form on the page's board, which the page centres; the board shows the form
    // shown last.
    void ShowCentred() override;
    void Hide() override;
    // Closes the form as a close box would (a page has none): the form's close handling runs.
    void Close() override { form_.HandleClose(); }

    // The number the page's events name this window by.
    std::int32_t Id() const { return id_; }

    // Handles one event the page queued for this window: a press or release of the left button
    // reaches the form as a press or release at the client pixel under it; the press of a
    // double-click presses nothing; a change of device pixels per CSS pixel fits the board anew.
    void Handle(const web::PageEvent& event);

    // The window with id `id`, or nullptr when there is none (any more).
    static FormWindow* WithId(std::int32_t id);
    // Repaints every window with something marked for repainting.
    static void RepaintAll();

private:
    // The board, if shown, takes the composed picture's size.
    void Fitted() override;
    // Hands the composed picture's `area` to the page, which puts it onto the board at its next
    // display frame.
    void Present(const PixelRect& area) override;
    // Tells the page the board's size, title and owner.
    void ShowBoard();

    std::int32_t id_;
    std::string caption_;
    // The board as the canvas takes it, RGBA bytes row by row, brought up to date where
    // repainted: the page reads it at its next display frame.
    std::vector<std::uint8_t> rgba_;
};

// The browser window behind `form`.
inline FormWindow& WidgetOf(const TForm& form) {
    return static_cast<FormWindow&>(form.Platform());
}

} // namespace classic
