// The window's pixels on the X server are the composed picture, whichever way the pictures went
// there: through memory shared with the server, or through the socket, switched between motions
// of the hats so that a path that drew nothing, or drew the wrong bytes, would leave a picture
// that differs. Run on a server by test_image_paths.sh, told which path that server allows.
// Usage: image_paths --expect=shared|socket [doctest options]
#define DOCTEST_CONFIG_IMPLEMENT
#include "Unit1.h"
#include "classic/Application.h"
#include "classic/Testing.h"
#include "classic/x11/FormWindow.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace sys = classic::testing;

namespace {

// Whether the server is to take the pictures through shared memory; unset when not given.
std::optional<bool> expectShared;

// The window's client area as the server holds it, as 0xRRGGBB (a 24-bit window's 32-bit
// pixels, least byte first, as Xvfb keeps them); empty when the server sends none.
std::vector<std::uint32_t> ServerPixels(const classic::TForm& form, int width, int height) {
    xcb_connection_t* const connection = classic::x11::TheDisplay().Connection();
    const xcb_get_image_cookie_t cookie = xcb_get_image(
        connection, XCB_IMAGE_FORMAT_Z_PIXMAP, classic::WidgetOf(form).Id(), 0, 0,
        static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), ~std::uint32_t{0});
    xcb_generic_error_t* error = nullptr;
    const classic::x11::Reply<xcb_get_image_reply_t> reply(
        xcb_get_image_reply(connection, cookie, &error));
    const classic::x11::Reply<xcb_generic_error_t> owned(error);
    std::vector<std::uint32_t> pixels;
    if (!reply || reply->depth != 24 ||
        xcb_get_image_data_length(reply.get()) != width * height * 4) {
        return pixels;
    }
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::memcpy(pixels.data(), xcb_get_image_data(reply.get()), pixels.size() * 4);
    for (std::uint32_t& pixel : pixels) {
        pixel &= 0xFFFFFFu;
    }
    return pixels;
}

// The number of client pixels whose colour on the server is not the composed one.
int Differences(const classic::TForm& form) {
    const sys::Pixels composed = sys::Grab(form);
    const std::vector<std::uint32_t> server = ServerPixels(form, composed.width, composed.height);
    REQUIRE(server.size() == composed.argb.size());
    int differences = 0;
    for (std::size_t i = 0; i < server.size(); ++i) {
        differences += server[i] != (composed.argb[i] & 0xFFFFFFu) ? 1 : 0;
    }
    return differences;
}

// Whether the server holds the composed picture already (false while the window is not shown).
bool Drawn(const classic::TForm& form) {
    const sys::Pixels composed = sys::Grab(form);
    const std::vector<std::uint32_t> server = ServerPixels(form, composed.width, composed.height);
    return server.size() == composed.argb.size() &&
           std::equal(server.begin(), server.end(), composed.argb.begin(),
                      [](std::uint32_t a, std::uint32_t b) { return a == (b & 0xFFFFFFu); });
}

} // namespace

TEST_CASE("the server's picture is the composed one through either path, switched mid-turn") {
    REQUIRE_MESSAGE(expectShared.has_value(), "say --expect=shared or --expect=socket");
    Form1->Show();
    // Mapped and exposed, the dealt board drawn: at most 10 s (a busy machine, an emulator).
    for (int waited = 0; waited < 10000 && !Drawn(*Form1); waited += 20) {
        Pause(20);
    }
    CHECK(sys::UseSharedMemory(true) == *expectShared);
    CHECK(Differences(*Form1) == 0);
    // Each motion ends in a picture unlike the one before, sent through the path chosen for it.
    struct Step {
        const char* motion;
        void (*run)();
        bool shared;
    };
    const Step steps[] = {
        {"lowered through the socket", LowerShapki, false},
        {"1 and 2 swapped through shared memory", SwapShapka12, true},
        {"2 and 3 swapped through the socket", SwapShapka23, false},
        {"1 and 3 swapped through shared memory", SwapShapka13, true},
        {"hat 2 lifted through the socket", LiftShapka2, false},
        {"hat 1 lifted through shared memory", LiftShapka1, true},
    };
    for (const Step& step : steps) {
        CAPTURE(step.motion);
        CHECK(sys::UseSharedMemory(step.shared) == (step.shared && *expectShared));
        step.run();
        CHECK(Differences(*Form1) == 0);
    }
    // No wait for the server ran out on the way: the shared path is still there where it was.
    CHECK(sys::UseSharedMemory(true) == *expectShared);
}

int main(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--expect=shared" || argument == "--expect=socket") {
            expectShared = argument == "--expect=shared";
        }
    }
    classic::TApplication application(argc, argv);
    application.Initialize();
    application.CreateForm(Form1);
    doctest::Context context;
    context.applyCommandLine(argc, argv);
    return context.run();
}
