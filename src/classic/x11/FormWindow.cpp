// The X11 side of a form: the window and the properties window managers read, centring, the parts
// of the composed picture sent as they change, the left button, and the close box.
#include "classic/x11/FormWindow.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <vector>

namespace classic {

namespace {

// What counts as a double-click, as desktops set it by default: a second press of the left
// button within 400 ms and 5 device pixels of the first.
constexpr xcb_timestamp_t doubleClickTime = 400;
constexpr int doubleClickDistance = 5;

// The flags of WM_NORMAL_HINTS (ICCCM): a position and size the program asks for, minimum and
// maximum size.
constexpr std::uint32_t userPosition = 1;
constexpr std::uint32_t programSize = 8;
constexpr std::uint32_t minimumSize = 16;
constexpr std::uint32_t maximumSize = 32;

void SetProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                 std::uint8_t format, std::size_t count, const void* data) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, type, format,
                        static_cast<std::uint32_t>(count), data);
}

// Sends `message` about a window to the window manager, as client messages to it go: to the root
// window, for whoever redirects its children's requests.
void SendToRoot(const x11::Display& display, xcb_client_message_event_t message) {
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    xcb_send_event(display.Connection(), 0, display.Screen().root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
}

} // namespace

std::unique_ptr<Window> MakeWindow(TForm& form) {
    return std::make_unique<FormWindow>(form);
}

FormWindow::FormWindow(TForm& form)
    : SoftWindow(form, x11::TheDisplay().Scale()), display_(x11::TheDisplay()),
      id_(xcb_generate_id(display_.Connection())) {
    xcb_connection_t* const c = display_.Connection();
    const x11::Atoms& atoms = display_.Names();
    // Values in the order of their mask bits: background, border, events, colour map.
    const std::array<std::uint32_t, 4> values{
        display_.PixelOf(form_.Color()), 0,
        XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
            XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE,
        display_.Colormap()};
    xcb_create_window(c, display_.Depth(), id_, display_.Screen().root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, display_.Visual(),
                      XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP,
                      values.data());
    // The program's name on the desktop: instance "igra", class the application's title.
    std::string windowClass = "igra";
    windowClass.push_back('\0');
    windowClass += display_.Title().empty() ? std::string("Igra") : display_.Title();
    windowClass.push_back('\0');
    SetProperty(c, id_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, windowClass.size(),
                windowClass.data());
    // The close box asks the program (WM_DELETE_WINDOW); the window manager's ping is answered,
    // so a window busy with a motion is never taken as hung.
    const std::array<xcb_atom_t, 2> protocols{atoms.wmDeleteWindow, atoms.netWmPing};
    SetProperty(c, id_, atoms.wmProtocols, XCB_ATOM_ATOM, 32, protocols.size(), protocols.data());
    SetProperty(c, id_, atoms.netWmWindowType, XCB_ATOM_ATOM, 32, 1, &atoms.netWmWindowTypeNormal);
    const std::uint32_t pid = static_cast<std::uint32_t>(getpid());
    SetProperty(c, id_, atoms.netWmPid, XCB_ATOM_CARDINAL, 32, 1, &pid);
    std::array<char, 256> host{};
    if (gethostname(host.data(), host.size() - 1) == 0) {
        SetProperty(c, id_, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8,
                    std::char_traits<char>::length(host.data()), host.data());
    }
    // WM_HINTS: takes the input focus, starts in the normal state.
    const std::array<std::uint32_t, 9> hints{1 | 2, 1, 1, 0, 0, 0, 0, 0, 0};
    SetProperty(c, id_, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, hints.size(), hints.data());
    // _MOTIF_WM_HINTS: functions and decorations given; the window can be moved and closed only,
    // its frame a border and a title bar with the close box.
    constexpr std::uint32_t functionsAndDecorations = 1 | 2;
    constexpr std::uint32_t moveAndClose = 4 | 32;
    constexpr std::uint32_t borderAndTitle = 2 | 8;
    const std::array<std::uint32_t, 5> motif{functionsAndDecorations, moveAndClose, borderAndTitle,
                                             0, 0};
    SetProperty(c, id_, atoms.motifWmHints, atoms.motifWmHints, 32, motif.size(), motif.data());
    const std::vector<std::uint32_t> icon = x11::IconProperty();
    if (!icon.empty()) {
        SetProperty(c, id_, atoms.netWmIcon, XCB_ATOM_CARDINAL, 32, icon.size(), icon.data());
    }
    display_.Add(*this);
}

FormWindow::~FormWindow() {
    display_.Remove(*this);
    xcb_destroy_window(display_.Connection(), id_);
    xcb_flush(display_.Connection());
}

void FormWindow::SetCaption(std::string_view caption) {
    caption_ = caption;
    xcb_connection_t* const c = display_.Connection();
    const x11::Atoms& atoms = display_.Names();
    SetProperty(c, id_, atoms.netWmName, atoms.utf8String, 8, caption_.size(), caption_.data());
    SetProperty(c, id_, XCB_ATOM_WM_NAME, atoms.utf8String, 8, caption_.size(), caption_.data());
}

void FormWindow::WriteSizeHints(const std::optional<std::array<int, 2>>& position) {
    // WM_NORMAL_HINTS: flags, position, size, minimum, maximum, increments, aspects, base size,
    // gravity. One size, minimum and maximum alike, so it cannot be resized or maximised; with a
    // position, the position is the program's to choose, so window managers keep it.
    std::array<std::uint32_t, 18> hints{};
    hints[0] = programSize | minimumSize | maximumSize;
    if (position) {
        hints[0] |= userPosition;
        hints[1] = static_cast<std::uint32_t>((*position)[0]);
        hints[2] = static_cast<std::uint32_t>((*position)[1]);
    }
    hints[3] = hints[5] = hints[7] = static_cast<std::uint32_t>(composed_.width);
    hints[4] = hints[6] = hints[8] = static_cast<std::uint32_t>(composed_.height);
    SetProperty(display_.Connection(), id_, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                hints.size(), hints.data());
}

void FormWindow::Fitted() {
    // The new size's hints first: a window manager holds a resize to the hints it has.
    WriteSizeHints(std::nullopt);
    if (shown_ && mapped_) {
        ResizeAboutCentre();
        return;
    }
    const std::array<std::uint32_t, 2> size{static_cast<std::uint32_t>(composed_.width),
                                            static_cast<std::uint32_t>(composed_.height)};
    xcb_configure_window(display_.Connection(), id_,
                         XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size.data());
}

void FormWindow::ResizeAboutCentre() {
    xcb_connection_t* const c = display_.Connection();
    const xcb_window_t root = display_.Screen().root;
    const xcb_get_geometry_cookie_t sizeAsked = xcb_get_geometry(c, id_);
    const xcb_translate_coordinates_cookie_t originAsked =
        xcb_translate_coordinates(c, id_, root, 0, 0);
    xcb_get_geometry_reply_t* const size = xcb_get_geometry_reply(c, sizeAsked, nullptr);
    xcb_translate_coordinates_reply_t* const origin =
        xcb_translate_coordinates_reply(c, originAsked, nullptr);
    if (size != nullptr && origin != nullptr) {
        const std::array<int, 2> at{origin->dst_x, origin->dst_y};
        if (at != placedOrigin_) {
            centre2_ = {2 * at[0] + size->width, 2 * at[1] + size->height};
        }
        // With the default gravity (north-west) a position is the frame's outer corner.
        const std::array<int, 2> client{(centre2_[0] - composed_.width) / 2,
                                        (centre2_[1] - composed_.height) / 2};
        placedOrigin_ = client;
        const std::array<std::uint32_t, 4> geometry{
            static_cast<std::uint32_t>(client[0] - frame_[0]),
            static_cast<std::uint32_t>(client[1] - frame_[2]),
            static_cast<std::uint32_t>(composed_.width),
            static_cast<std::uint32_t>(composed_.height)};
        xcb_configure_window(c, id_,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             geometry.data());
    }
    std::free(size);
    std::free(origin);
}

void FormWindow::Repaint() {
    SoftWindow::Repaint();
}

void FormWindow::Present(const PixelRect& area) {
    display_.PutImage(id_, composed_, area);
}

void FormWindow::ShowCentred() {
    xcb_connection_t* const c = display_.Connection();
    // The window manager is asked for the frame's extents before the window is mapped; the
    // window is centred with what is known, and again each time the extents are told, until
    // the window is framed.
    xcb_client_message_event_t request{};
    request.window = id_;
    request.type = display_.Names().netRequestFrameExtents;
    SendToRoot(display_, request);
    centrePending_ = true;
    Centre();
    shown_ = true;
    xcb_map_window(c, id_);
    xcb_flush(c);
}

void FormWindow::Centre() {
    const PixelRect area = display_.PrimaryArea();
    const int outerWidth = composed_.width + frame_[0] + frame_[1];
    const int outerHeight = composed_.height + frame_[2] + frame_[3];
    const int left = CentredStart(area.left, area.width, outerWidth);
    const int top = CentredStart(area.top, area.height, outerHeight);
    // With the default gravity (north-west) a position is the frame's outer corner.
    WriteSizeHints(std::array<int, 2>{left, top});
    xcb_connection_t* const c = display_.Connection();
    const std::array<std::uint32_t, 2> position{static_cast<std::uint32_t>(left),
                                                static_cast<std::uint32_t>(top)};
    xcb_configure_window(c, id_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position.data());
}

void FormWindow::ReadFrameExtents() {
    xcb_connection_t* const c = display_.Connection();
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(c, 0, id_, display_.Names().netFrameExtents, XCB_ATOM_CARDINAL, 0, 4);
    xcb_get_property_reply_t* const reply = xcb_get_property_reply(c, cookie, nullptr);
    if (reply != nullptr && reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
        const auto* const extents =
            static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        for (std::size_t i = 0; i < frame_.size(); ++i) {
            frame_[i] = static_cast<int>(std::min<std::uint32_t>(extents[i], 1000));
        }
    }
    std::free(reply);
}

void FormWindow::PutBackState() {
    xcb_connection_t* const c = display_.Connection();
    const x11::Atoms& atoms = display_.Names();
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(c, 0, id_, atoms.netWmState, XCB_ATOM_ATOM, 0, 64);
    xcb_get_property_reply_t* const reply = xcb_get_property_reply(c, cookie, nullptr);
    if (reply != nullptr && reply->format == 32) {
        const auto* const states = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / 4;
        const std::array<xcb_atom_t, 3> oversized{atoms.netWmStateFullscreen,
                                                  atoms.netWmStateMaximizedVert,
                                                  atoms.netWmStateMaximizedHorz};
        std::vector<xcb_atom_t> present;
        std::copy_if(states, states + count, std::back_inserter(present), [&](xcb_atom_t state) {
            return std::find(oversized.begin(), oversized.end(), state) != oversized.end();
        });
        // Each state is asked off once while it stays: a window manager that refuses, and
        // writes the property again, is not asked again and again.
        for (const xcb_atom_t state : present) {
            if (std::find(askedOff_.begin(), askedOff_.end(), state) != askedOff_.end()) {
                continue;
            }
            // _NET_WM_STATE's message: remove (0) the state, asked by an application (1).
            xcb_client_message_event_t request{};
            request.window = id_;
            request.type = atoms.netWmState;
            request.data.data32[0] = 0;
            request.data.data32[1] = state;
            request.data.data32[3] = 1;
            SendToRoot(display_, request);
        }
        askedOff_ = std::move(present);
    }
    std::free(reply);
}

void FormWindow::Hide() {
    shown_ = false;
    xcb_unmap_window(display_.Connection(), id_);
    xcb_flush(display_.Connection());
}

void FormWindow::Close() {
    form_.HandleClose();
}

void FormWindow::Pressed(const xcb_button_press_event_t& press) {
    // The second press of a double-click is no press of its own, so its release clicks nothing;
    // a third press starts anew.
    const bool again = pressedBefore_ && press.time - pressTime_ <= doubleClickTime &&
                       std::abs(press.event_x - pressX_) <= doubleClickDistance &&
                       std::abs(press.event_y - pressY_) <= doubleClickDistance;
    pressedBefore_ = !again;
    pressTime_ = press.time;
    pressX_ = press.event_x;
    pressY_ = press.event_y;
    if (!again) {
        form_.MousePress(ClientPixel(press.event_x), ClientPixel(press.event_y));
    }
}

void FormWindow::Handle(const xcb_generic_event_t& event) {
    switch (event.response_type & 0x7F) {
    case XCB_EXPOSE: {
        const auto& expose = reinterpret_cast<const xcb_expose_event_t&>(event);
        Mark({expose.x, expose.y, expose.width, expose.height});
        break;
    }
    case XCB_BUTTON_PRESS: {
        const auto& press = reinterpret_cast<const xcb_button_press_event_t&>(event);
        if (press.detail == XCB_BUTTON_INDEX_1) {
            Pressed(press);
        }
        break;
    }
    case XCB_BUTTON_RELEASE: {
        const auto& release = reinterpret_cast<const xcb_button_release_event_t&>(event);
        if (release.detail == XCB_BUTTON_INDEX_1) {
            form_.MouseRelease(ClientPixel(release.event_x), ClientPixel(release.event_y));
        }
        break;
    }
    case XCB_PROPERTY_NOTIFY: {
        const xcb_atom_t property =
            reinterpret_cast<const xcb_property_notify_event_t&>(event).atom;
        if (property == display_.Names().netFrameExtents) {
            ReadFrameExtents();
            if (centrePending_) {
                Centre();
                centrePending_ = !mapped_;
            }
            extentsKnown_ = true;
        } else if (property == display_.Names().netWmState) {
            // The window has one size: fullscreen or maximised by the window manager (its menu,
            // a rule), it is put back at once, where it was.
            PutBackState();
        }
        break;
    }
    case XCB_MAP_NOTIFY:
        // Framed and placed: from now on the window stays where the player puts it. A window
        // manager that tells the extents only once framed gets it centred that once.
        mapped_ = true;
        centrePending_ = centrePending_ && !extentsKnown_;
        break;
    case XCB_CLIENT_MESSAGE: {
        const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
        const x11::Atoms& atoms = display_.Names();
        if (message.type != atoms.wmProtocols || message.format != 32) {
            break;
        }
        if (message.data.data32[0] == atoms.wmDeleteWindow) {
            // The window stays on screen and working; the form decides what closing means.
            form_.HandleClose();
        } else if (message.data.data32[0] == atoms.netWmPing) {
            xcb_client_message_event_t pong = message;
            pong.window = display_.Screen().root;
            SendToRoot(display_, pong);
        }
        break;
    }
    default:
        break;
    }
}

} // namespace classic
