// The X11 side's connection: connecting, the visual and image format, atoms, the desktop's scale
// from the X resources, the primary screen from RandR, images sent in bands, and the dispatch
// of events to the windows.
#include "classic/x11/Display.h"

#include "classic/linux/ErrorStream.h"
#include "classic/x11/SharedSegment.h"

#include <xcb/randr.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

namespace classic::x11 {

namespace {

Display* theDisplay = nullptr;

// The bytes of the segment shared with the server: the window's whole picture at 2x, and more
// than twice its part that a tick of a motion changes, so that a tick seldom waits for the
// server to have read the one before.
constexpr std::size_t sharedCapacity = std::size_t{4} << 20;
// How long an image waits at most for the server to have read the place it goes to.
constexpr int sharedWaitMs = 1000;

// The response type of an event, without the bit that marks one sent by another client.
std::uint8_t TypeOf(const xcb_generic_event_t& event) {
    return static_cast<std::uint8_t>(event.response_type & 0x7F);
}

// The lowest bit `mask` covers and the number of bits it covers.
struct Channel {
    int shift;
    int bits;
};
Channel ChannelOf(std::uint32_t mask) {
    return {mask == 0 ? 0 : std::countr_zero(mask), std::popcount(mask)};
}

} // namespace

double ScaleOfResources(std::string_view resources) {
    constexpr std::string_view key = "Xft.dpi:";
    std::size_t at = 0;
    while (at < resources.size()) {
        const std::size_t end = std::min(resources.find('\n', at), resources.size());
        std::string_view line = resources.substr(at, end - at);
        at = end + 1;
        if (!line.starts_with(key)) {
            continue;
        }
        line.remove_prefix(key.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            line.remove_prefix(1);
        }
        // Dots per inch, whole (a fraction, as in "192.0", changes no quarter).
        int dpi = 0;
        const auto [rest, error] = std::from_chars(line.data(), line.data() + line.size(), dpi);
        (void)rest;
        if (error != std::errc{} || dpi <= 0 || dpi > 96 * 16) {
            return 1.0;
        }
        return std::max(1.0, std::round(dpi / 96.0 * 4.0) / 4.0);
    }
    return 1.0;
}

Display::Display(xcb_connection_t* connection, int screen) : connection_(connection) {
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; i < screen && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    screen_ = screens.rem > 0 ? screens.data : nullptr;
}

std::unique_ptr<Display> Display::Open(const char* name) {
    int screen = 0;
    // libxcb writes a refusing server's reason to the error stream itself, with a blank line
    // after it: the reason is passed on, the blank line not.
    KeepErrorStream();
    xcb_connection_t* const connection = xcb_connect(name, &screen);
    ReleaseErrorStream(true);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return nullptr;
    }
    std::unique_ptr<Display> display(new Display(connection, screen));
    if (display->screen_ == nullptr || !display->ChooseVisual()) {
        return nullptr;
    }
    // Every name asked at once, the answers read after: one round trip in all.
    constexpr std::array names{"WM_PROTOCOLS",
                               "WM_DELETE_WINDOW",
                               "_NET_WM_PING",
                               "_NET_WM_NAME",
                               "UTF8_STRING",
                               "_NET_WM_ICON",
                               "_NET_WM_PID",
                               "_NET_WM_WINDOW_TYPE",
                               "_NET_WM_WINDOW_TYPE_NORMAL",
                               "_MOTIF_WM_HINTS",
                               "RESOURCE_MANAGER",
                               "_NET_FRAME_EXTENTS",
                               "_NET_REQUEST_FRAME_EXTENTS",
                               "_NET_WM_STATE",
                               "_NET_WM_STATE_FULLSCREEN",
                               "_NET_WM_STATE_MAXIMIZED_VERT",
                               "_NET_WM_STATE_MAXIMIZED_HORZ"};
    std::array<xcb_intern_atom_cookie_t, names.size()> cookies{};
    for (std::size_t i = 0; i < names.size(); ++i) {
        cookies[i] = xcb_intern_atom(connection, 0,
                                     static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
    }
    Atoms& atoms = display->atoms_;
    const std::array<xcb_atom_t*, names.size()> into{&atoms.wmProtocols,
                                                     &atoms.wmDeleteWindow,
                                                     &atoms.netWmPing,
                                                     &atoms.netWmName,
                                                     &atoms.utf8String,
                                                     &atoms.netWmIcon,
                                                     &atoms.netWmPid,
                                                     &atoms.netWmWindowType,
                                                     &atoms.netWmWindowTypeNormal,
                                                     &atoms.motifWmHints,
                                                     &atoms.resourceManager,
                                                     &atoms.netFrameExtents,
                                                     &atoms.netRequestFrameExtents,
                                                     &atoms.netWmState,
                                                     &atoms.netWmStateFullscreen,
                                                     &atoms.netWmStateMaximizedVert,
                                                     &atoms.netWmStateMaximizedHorz};
    for (std::size_t i = 0; i < names.size(); ++i) {
        const Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection, cookies[i], nullptr));
        *into[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    // A change of the desktop's scale comes as a change of the root window's resources.
    const std::uint32_t rootEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, display->screen_->root, XCB_CW_EVENT_MASK,
                                 &rootEvents);
    // A graphics context serves drawables of the depth it was made for, which is the windows'
    // and not always the root's (a true-colour visual beside a root of another kind): it is made
    // on a pixmap of the windows' depth, which it outlives.
    const xcb_pixmap_t ofDepth = xcb_generate_id(connection);
    xcb_create_pixmap(connection, display->depth_, ofDepth, display->screen_->root, 1, 1);
    display->gc_ = xcb_generate_id(connection);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(connection, display->gc_, ofDepth, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    xcb_free_pixmap(connection, ofDepth);
    display->ReadScale();
    display->shared_ = SharedSegment::Attach(connection, sharedCapacity);
    if (display->Broken()) {
        return nullptr;
    }
    return display;
}

Display::~Display() {
    shared_.reset();
    if (ownColormap_) {
        xcb_free_colormap(connection_, colormap_);
    }
    xcb_disconnect(connection_);
}

bool Display::ChooseVisual() {
    // The root window's visual when it is true colour; otherwise the first true-colour visual of
    // depth 24, with a colour map of its own.
    const auto suits = [](const xcb_visualtype_t& v) {
        return v._class == XCB_VISUAL_CLASS_TRUE_COLOR && v.red_mask != 0 && v.green_mask != 0 &&
               v.blue_mask != 0;
    };
    const xcb_visualtype_t* chosen = nullptr;
    for (auto depths = xcb_screen_allowed_depths_iterator(screen_); depths.rem > 0 && !chosen;
         xcb_depth_next(&depths)) {
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem > 0;
             xcb_visualtype_next(&visuals)) {
            if (visuals.data->visual_id == screen_->root_visual && suits(*visuals.data)) {
                chosen = visuals.data;
                depth_ = depths.data->depth;
                break;
            }
        }
    }
    for (auto depths = xcb_screen_allowed_depths_iterator(screen_); depths.rem > 0 && !chosen;
         xcb_depth_next(&depths)) {
        if (depths.data->depth != 24) {
            continue;
        }
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem > 0;
             xcb_visualtype_next(&visuals)) {
            if (suits(*visuals.data)) {
                chosen = visuals.data;
                depth_ = 24;
                break;
            }
        }
    }
    if (chosen == nullptr) {
        return false;
    }
    visual_ = chosen->visual_id;
    masks_[0] = chosen->red_mask;
    masks_[1] = chosen->green_mask;
    masks_[2] = chosen->blue_mask;
    const xcb_setup_t* const setup = xcb_get_setup(connection_);
    msbFirst_ = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    bool found = false;
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem > 0;
         xcb_format_next(&formats)) {
        if (formats.data->depth == depth_) {
            bitsPerPixel_ = formats.data->bits_per_pixel;
            scanlinePad_ = formats.data->scanline_pad;
            found = true;
        }
    }
    if (!found || (bitsPerPixel_ != 16 && bitsPerPixel_ != 24 && bitsPerPixel_ != 32)) {
        return false;
    }
    if (visual_ == screen_->root_visual) {
        colormap_ = screen_->default_colormap;
    } else {
        colormap_ = xcb_generate_id(connection_);
        xcb_create_colormap(connection_, XCB_COLORMAP_ALLOC_NONE, colormap_, screen_->root,
                            visual_);
        ownColormap_ = true;
    }
    return true;
}

std::uint32_t Display::PixelOf(std::uint32_t rgb) const {
    std::uint32_t pixel = 0;
    for (int c = 0; c < 3; ++c) {
        const Channel channel = ChannelOf(masks_[c]);
        const std::uint32_t value = (rgb >> (16 - 8 * c)) & 0xFFu;
        // Widened by repeating the top bits below, so that white stays all ones (10 bits: 0x3FF).
        const std::uint32_t scaled =
            channel.bits >= 8 ? value << (channel.bits - 8) | value >> (16 - channel.bits)
                              : value >> (8 - channel.bits);
        pixel |= (scaled << channel.shift) & masks_[c];
    }
    return pixel;
}

void Display::ReadScale() {
    const xcb_get_property_cookie_t cookie = xcb_get_property(
        connection_, 0, screen_->root, atoms_.resourceManager, XCB_ATOM_STRING, 0, 1 << 20);
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection_, cookie, nullptr));
    std::string_view resources;
    if (reply && reply->format == 8) {
        resources = {static_cast<const char*>(xcb_get_property_value(reply.get())),
                     static_cast<std::size_t>(xcb_get_property_value_length(reply.get()))};
    }
    scale_ = ScaleOfResources(resources);
}

PixelRect Display::PrimaryArea() const {
    const PixelRect whole{0, 0, screen_->width_in_pixels, screen_->height_in_pixels};
    const xcb_query_extension_reply_t* const randr =
        xcb_get_extension_data(connection_, &xcb_randr_id);
    if (randr == nullptr || randr->present == 0) {
        return whole;
    }
    // The area of a CRTC, or none when it shows nothing.
    const auto areaOf = [this](xcb_randr_crtc_t crtc) -> std::optional<PixelRect> {
        const Reply<xcb_randr_get_crtc_info_reply_t> info(xcb_randr_get_crtc_info_reply(
            connection_, xcb_randr_get_crtc_info(connection_, crtc, XCB_CURRENT_TIME), nullptr));
        if (!info || info->width == 0 || info->height == 0) {
            return std::nullopt;
        }
        return PixelRect{info->x, info->y, info->width, info->height};
    };
    const Reply<xcb_randr_get_output_primary_reply_t> primary(xcb_randr_get_output_primary_reply(
        connection_, xcb_randr_get_output_primary(connection_, screen_->root), nullptr));
    if (primary && primary->output != XCB_NONE) {
        const Reply<xcb_randr_get_output_info_reply_t> output(xcb_randr_get_output_info_reply(
            connection_, xcb_randr_get_output_info(connection_, primary->output, XCB_CURRENT_TIME),
            nullptr));
        if (output && output->crtc != XCB_NONE) {
            if (const std::optional<PixelRect> area = areaOf(output->crtc)) {
                return *area;
            }
        }
    }
    // No primary output named (a plain X session until one is chosen): the screen that shows the
    // top-left corner, else the first one that shows anything; never the span of all of them.
    const Reply<xcb_randr_get_screen_resources_current_reply_t> resources(
        xcb_randr_get_screen_resources_current_reply(
            connection_, xcb_randr_get_screen_resources_current(connection_, screen_->root),
            nullptr));
    if (!resources) {
        return whole;
    }
    const xcb_randr_crtc_t* const crtcs =
        xcb_randr_get_screen_resources_current_crtcs(resources.get());
    const int count = xcb_randr_get_screen_resources_current_crtcs_length(resources.get());
    std::optional<PixelRect> first;
    for (int i = 0; i < count; ++i) {
        const std::optional<PixelRect> area = areaOf(crtcs[i]);
        if (!area) {
            continue;
        }
        if (area->left == 0 && area->top == 0) {
            return *area;
        }
        first = first ? first : area;
    }
    return first.value_or(whole);
}

void Display::PutImage(xcb_window_t window, const Raster& picture, PixelRect area) {
    const int left = std::clamp(area.left, 0, picture.width);
    int top = std::clamp(area.top, 0, picture.height);
    const int width = std::clamp(area.left + area.width, left, picture.width) - left;
    const int bottom = std::clamp(area.top + area.height, top, picture.height);
    if (width == 0 || bottom == top) {
        return;
    }
    const int bytesPerPixel = bitsPerPixel_ / 8;
    const int padBytes = scanlinePad_ / 8;
    const std::size_t stride =
        static_cast<std::size_t>((width * bytesPerPixel + padBytes - 1) / padBytes * padBytes);
    const bool direct = bitsPerPixel_ == 32 && !msbFirst_ && masks_[0] == 0xFF0000u &&
                        masks_[1] == 0xFF00u && masks_[2] == 0xFFu &&
                        std::endian::native == std::endian::little;
    // Writes `rows` rows from `y0` on to `image` in the server's format.
    const auto write = [&](std::uint8_t* image, int y0, int rows) {
        for (int row = 0; row < rows; ++row) {
            std::uint8_t* out = image + stride * static_cast<std::size_t>(row);
            const std::uint32_t* in = &picture.At(left, y0 + row);
            if (direct) {
                // The composed pixels are already the server's: 0x00RRGGBB, least byte first.
                std::memcpy(out, in, static_cast<std::size_t>(width) * 4);
                continue;
            }
            for (int x = 0; x < width; ++x, out += bytesPerPixel) {
                const std::uint32_t pixel = PixelOf(in[x] & 0xFFFFFFu);
                for (int b = 0; b < bytesPerPixel; ++b) {
                    const int shift = 8 * (msbFirst_ ? bytesPerPixel - 1 - b : b);
                    out[b] = static_cast<std::uint8_t>(pixel >> shift);
                }
            }
        }
    };
    // Through the shared segment, in bands of at most half of it; what it cannot take (the
    // server slow to read it) goes through the socket.
    if (shared_ && sharedWanted_) {
        const int band = static_cast<int>(
            std::min<std::size_t>(shared_->Capacity() / 2 / stride, std::size_t{0xFFFF}));
        while (band > 0 && top < bottom) {
            const int rows = std::min(band, bottom - top);
            std::uint8_t* const image =
                shared_->Reserve(stride * static_cast<std::size_t>(rows), sharedWaitMs);
            if (image == nullptr) {
                break;
            }
            write(image, top, rows);
            shared_->Sent(window, gc_, static_cast<std::uint16_t>(width),
                          static_cast<std::uint16_t>(rows), static_cast<std::int16_t>(left),
                          static_cast<std::int16_t>(top), depth_);
            top += rows;
        }
    }
    // The request's header is 24 bytes; the server's limit is in units of 4 bytes (none on a
    // broken connection, where nothing is sent). A band is at least one row, and at most the
    // whole area.
    const std::size_t limit = std::size_t{xcb_get_maximum_request_length(connection_)} * 4;
    if (top == bottom || limit < 24 + stride) {
        return;
    }
    const int band = static_cast<int>(
        std::min<std::size_t>((limit - 24) / stride, static_cast<std::size_t>(bottom - top)));
    for (int y0 = top; y0 < bottom; y0 += band) {
        const int rows = std::min(band, bottom - y0);
        image_.assign(stride * static_cast<std::size_t>(rows), 0);
        write(image_.data(), y0, rows);
        xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc_,
                      static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(rows),
                      static_cast<std::int16_t>(left), static_cast<std::int16_t>(y0), 0, depth_,
                      static_cast<std::uint32_t>(image_.size()), image_.data());
    }
}

bool Display::UseSharedMemory(bool wanted) {
    sharedWanted_ = wanted;
    return wanted && shared_ && shared_->Usable();
}

void Display::Add(EventTarget& target) {
    targets_.push_back(&target);
}

void Display::Remove(const EventTarget& target) {
    std::erase(targets_, &target);
}

void Display::ReportError(const xcb_generic_error_t& error) {
    if (std::exchange(errorReported_, true)) {
        return;
    }
    // The core protocol's errors by name; an extension's by number only.
    constexpr std::array<const char*, 18> names{
        "",          "BadRequest", "BadValue",    "BadWindow",   "BadPixmap", "BadAtom",
        "BadCursor", "BadFont",    "BadMatch",    "BadDrawable", "BadAccess", "BadAlloc",
        "BadColor",  "BadGC",      "BadIDChoice", "BadName",     "BadLength", "BadImplementation"};
    const char* const name = error.error_code < names.size() ? names[error.error_code] : "";
    std::fprintf(stderr,
                 "The display refused a request: error %u%s%s%s, major opcode %u, minor opcode "
                 "%u.\n",
                 unsigned{error.error_code}, *name != '\0' ? " (" : "", name,
                 *name != '\0' ? ")" : "", unsigned{error.major_code}, unsigned{error.minor_code});
}

void Display::Dispatch(const xcb_generic_event_t& event) {
    const std::uint8_t type = TypeOf(event);
    // Every request is sent unchecked, so the server's errors come here; the first is told, so
    // that a window left blank by a refused request does not go unexplained.
    if (type == 0) {
        ReportError(reinterpret_cast<const xcb_generic_error_t&>(event));
        return;
    }
    // The window each kind of event the windows select is addressed to.
    xcb_window_t window = XCB_NONE;
    if (type == XCB_PROPERTY_NOTIFY) {
        const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (change.window != screen_->root) {
            window = change.window;
        } else if (change.atom == atoms_.resourceManager) {
            const double before = scale_;
            ReadScale();
            if (scale_ != before) {
                for (EventTarget* target : targets_) {
                    target->TakeScale(scale_);
                }
            }
        }
    }
    switch (type) {
    case XCB_EXPOSE:
        window = reinterpret_cast<const xcb_expose_event_t&>(event).window;
        break;
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
        window = reinterpret_cast<const xcb_button_press_event_t&>(event).event;
        break;
    case XCB_CLIENT_MESSAGE:
        window = reinterpret_cast<const xcb_client_message_event_t&>(event).window;
        break;
    case XCB_MAP_NOTIFY:
        window = reinterpret_cast<const xcb_map_notify_event_t&>(event).window;
        break;
    default:
        break;
    }
    for (EventTarget* target : targets_) {
        if (target->Id() == window) {
            target->Handle(event);
            return;
        }
    }
}

bool Display::ProcessPending() {
    if (Broken()) {
        return false;
    }
    while (true) {
        if (!posted_.empty()) {
            const std::function<void()> work = std::move(posted_.front());
            posted_.pop_front();
            work();
            continue;
        }
        const Reply<xcb_generic_event_t> event(xcb_poll_for_event(connection_));
        if (!event) {
            break;
        }
        Dispatch(*event);
    }
    for (EventTarget* target : targets_) {
        target->Repaint();
    }
    xcb_flush(connection_);
    return !Broken();
}

bool Display::WaitForEvent() {
    if (!posted_.empty()) {
        return ProcessPending();
    }
    const Reply<xcb_generic_event_t> event(xcb_wait_for_event(connection_));
    if (!event) {
        return false;
    }
    Dispatch(*event);
    return ProcessPending();
}

Display& TheDisplay() {
    return *theDisplay;
}

void SetTheDisplay(Display* display) {
    theDisplay = display;
}

} // namespace classic::x11
