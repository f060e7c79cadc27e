// The page the program runs in, as the browser side of the classic layer sees it: the board (a
// canvas), the queue of input the page's listeners fill, the tick and the picture decoder.
// Page.js implements these calls in JavaScript; under node there is no page, and every call
// behaves as documented for that case. Internal to the browser side of the classic layer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace classic::web {

// What happened, as the page's listeners queue it.
enum class EventKind : std::int32_t {
    // A button went down on the board.
    press = 1,
    // A button pressed on the board came up, wherever the pointer is.
    release = 2,
    // The second press of a double-click (the click count is even).
    doublePress = 3,
    // The board's device pixels per CSS pixel changed (zoom, another screen).
    rescale = 4,
};

// One queued event. Its layout is shared with Page.js, which writes it.
struct PageEvent {
    // Where, in the board's client pixels at full size: CSS pixels from the board's top-left
    // corner, converted back to full size when the page shows the board smaller.
    double x = 0;
    double y = 0;
    // The id of the form's window the event is for.
    std::int32_t target = 0;
    EventKind kind = EventKind::press;
    // The button as the DOM numbers it: 0 left, 1 middle, 2 right.
    std::int32_t button = 0;
};
static_assert(offsetof(PageEvent, x) == 0 && offsetof(PageEvent, y) == 8 &&
                  offsetof(PageEvent, target) == 16 && offsetof(PageEvent, kind) == 20 &&
                  offsetof(PageEvent, button) == 24,
              "Page.js writes events with this layout");

} // namespace classic::web

extern "C" {
// Device pixels per CSS pixel (the page's devicePixelRatio), 1 without a page.
double igra_page_ratio();
// Shows the board for window `target`: its backing store deviceWidth x deviceHeight, its CSS
// size clientWidth x clientHeight (less on a narrower screen), the page titled `caption`
// (UTF-8), and the listeners queueing its input for `target`. The canvas becomes visible at the
// display frame that first puts a marked area onto it, so no frame shows it blank. Without a
// page it does nothing.
void igra_board_show(std::int32_t target, std::int32_t clientWidth, std::int32_t clientHeight,
                     std::int32_t deviceWidth, std::int32_t deviceHeight, const char* caption);
// Hides the board if window `target` holds it.
void igra_board_hide(std::int32_t target);
// Marks the area (left, top, width x height) of the board's picture for window `target`, if it
// holds the board: the picture is boardWidth x boardHeight RGBA bytes, row by row, at `rgba`.
// The page puts every area marked since its last display frame onto the board at its next one
// (one putImageData of the area around them all), reading the picture then: it must stay at
// `rgba`, and change only where an area is marked, until the board is shown anew or hidden.
void igra_board_put(std::int32_t target, const std::uint8_t* rgba, std::int32_t boardWidth,
                    std::int32_t boardHeight, std::int32_t left, std::int32_t top,
                    std::int32_t width, std::int32_t height);
// Adds an event to the end of the queue, as a listener does.
void igra_event_push(std::int32_t target, std::int32_t kind, double x, double y,
                     std::int32_t button);
// How many events are queued.
std::int32_t igra_event_count();
// Takes the first queued event into `event` and returns 1, or returns 0 when there is none.
std::int32_t igra_event_take(classic::web::PageEvent* event);
// Returns once at least one event is queued: at once if one is, otherwise when a listener
// resolves the wait (the program is suspended meanwhile). Without a page nothing can arrive:
// the program is aborted with a message.
void igra_event_wait();
// Starts a wait of at least `milliseconds` ms (a timer, where there is a page), which
// igra_sleep_finish ends; the program runs on meanwhile.
void igra_sleep_start(std::uint32_t milliseconds);
// Returns once the wait started last has passed, the program suspended until then (under node
// the thread blocks instead).
void igra_sleep_finish();
// Decodes the PNG file of `size` bytes at `file` with the browser's decoder, keeping the result
// for igra_png_take, and writes its width and height to size[0] and size[1]. Returns 1, or 0
// when it cannot be decoded (or there is no decoder, as under node).
std::int32_t igra_png_decode(const std::uint8_t* file, std::size_t size, std::int32_t* extent);
// Writes the picture decoded last as premultiplied 0xAARRGGBB pixels, row by row, to `argb`
// (width x height of them), and forgets it.
void igra_png_take(std::uint32_t* argb);
}
