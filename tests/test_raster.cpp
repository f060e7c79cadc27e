// Tests of the software pictures that every side (Qt, Win32, the browser, X11) draws with:
// little-endian numbers, BMP decoding, the key-colour cut-out, smooth rescaling, the picture at
// each scale, the composition of a form (ground, drawing order, transparency, clipping to the
// area and to the client area), and the areas a window marks, composes and presents.
#include "classic/Application.h"
#include "classic/Form.h"
#include "classic/Image.h"
#include "classic/soft/Raster.h"
#include "classic/soft/SoftWindow.h"

#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

using classic::ComposeForm;
using classic::Raster;

namespace {

// A 24-bit BMP file of width x height whose pixel (x, y) is colour(x, y), written bottom-up or
// top-down, rows padded to four bytes.
template <class Colour>
std::vector<std::uint8_t> Bmp(int width, int height, bool topDown, Colour colour) {
    const int stride = (width * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> file(54 + static_cast<std::size_t>(stride * height), 0);
    const auto put = [&file](std::size_t at, std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) {
            file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    };
    file[0] = 'B';
    file[1] = 'M';
    put(2, static_cast<std::uint32_t>(file.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(width), 4);
    put(22, static_cast<std::uint32_t>(topDown ? -height : height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int y = 0; y < height; ++y) {
        const int row = topDown ? y : height - 1 - y;
        for (int x = 0; x < width; ++x) {
            put(54 + static_cast<std::size_t>(row * stride + x * 3), colour(x, y), 3);
        }
    }
    return file;
}

std::uint32_t Gradient(int x, int y) {
    return static_cast<std::uint32_t>(x * 40) << 16 | static_cast<std::uint32_t>(y * 30) << 8 | 7;
}

} // namespace

TEST_CASE("little-endian numbers are read from their bytes, and 0 where they run past the end") {
    const std::array<std::uint8_t, 5> bytes{0x01, 0x02, 0x03, 0x04, 0xFF};
    struct Case {
        std::size_t at;
        std::size_t size;
        std::uint32_t value;
    };
    const Case cases[] = {
        {0, 4, 0x04030201u}, {1, 2, 0x0302u}, {2, 3, 0xFF0403u}, {4, 1, 0xFFu},
        {3, 4, 0},           {5, 1, 0},       {6, 0, 0},
    };
    for (const Case& c : cases) {
        CAPTURE(c.at);
        CAPTURE(c.size);
        CHECK(classic::ReadLittle(bytes, c.at, c.size) == c.value);
    }
}

TEST_CASE("BMP files decode to their pixels, and anything else to nothing") {
    for (const bool topDown : {false, true}) {
        CAPTURE(topDown);
        const Raster r = classic::DecodeBmp(Bmp(5, 3, topDown, Gradient));
        REQUIRE(r.width == 5);
        REQUIRE(r.height == 3);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) {
                CHECK(r.At(x, y) == (0xFF000000u | Gradient(x, y)));
            }
        }
    }
    struct Broken {
        const char* what;
        void (*spoil)(std::vector<std::uint8_t>&);
    };
    const std::vector<Broken> broken{
        {"no signature", [](std::vector<std::uint8_t>& f) { f[0] = 'X'; }},
        {"32 bits a pixel", [](std::vector<std::uint8_t>& f) { f[28] = 32; }},
        {"compressed", [](std::vector<std::uint8_t>& f) { f[30] = 1; }},
        {"cut short", [](std::vector<std::uint8_t>& f) { f.resize(f.size() - 1); }},
        {"pixels beyond the end", [](std::vector<std::uint8_t>& f) { f[10] = 200; }},
        {"no header", [](std::vector<std::uint8_t>& f) { f.resize(20); }},
    };
    for (const Broken& b : broken) {
        CAPTURE(b.what);
        std::vector<std::uint8_t> file = Bmp(5, 3, false, Gradient);
        b.spoil(file);
        CHECK(classic::DecodeBmp(file).pixels.empty());
    }
}

TEST_CASE("the key colour is the bottom-left pixel's, cut out exactly") {
    const std::uint32_t key = 0xFFFF00FF;
    const std::uint32_t nearKey = 0xFFFE00FF;
    Raster r(3, 2, 0xFF202020);
    r.At(0, 1) = key;
    r.At(2, 0) = key;
    r.At(1, 1) = nearKey;
    const Raster cut = classic::CutKeyColour(r);
    CHECK(cut.At(0, 1) == 0u);
    CHECK(cut.At(2, 0) == 0u);
    CHECK(cut.At(1, 1) == nearKey);
    CHECK(cut.At(0, 0) == 0xFF202020u);
}

TEST_CASE("rescaling keeps the same size exact, averages when reducing, stays within bounds") {
    Raster checker(4, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            checker.At(x, y) = (x + y) % 2 == 0 ? 0xFFFFFFFFu : 0xFF000000u;
        }
    }
    CHECK(classic::Resample(checker, 4, 4).pixels == checker.pixels);
    const Raster half = classic::Resample(checker, 2, 2);
    for (const std::uint32_t p : half.pixels) {
        CHECK(p == 0xFF808080u); // two white and two black pixels in each
    }
    // A transparent pixel beside an opaque one: the mean is half transparent, premultiplied.
    Raster edge(2, 1, 0);
    edge.At(1, 0) = 0xFFFF0000u;
    CHECK(classic::Resample(edge, 1, 1).At(0, 0) == 0x80800000u);
    const Raster larger = classic::Resample(half, 7, 5);
    CHECK(larger.width == 7);
    CHECK(larger.height == 5);
    for (const std::uint32_t p : larger.pixels) {
        CHECK(p == 0xFF808080u);
    }
}

TEST_CASE("a picture is exact at scales 1 and 2 and smooth between") {
    const Raster single = classic::DecodeBmp(Bmp(4, 2, false, Gradient));
    Raster twice(8, 4, 0xFF123456u);
    const classic::SoftPicture picture(std::make_shared<classic::PictureSource>(single, twice),
                                       false);
    CHECK(picture.Width() == 4);
    CHECK(picture.Height() == 2);
    CHECK(picture.At(1.0).pixels == single.pixels);
    CHECK(picture.At(2.0).pixels == twice.pixels);
    const Raster& between = picture.At(1.5);
    CHECK(between.width == 6);
    CHECK(between.height == 3);
    for (const std::uint32_t p : between.pixels) {
        CHECK(p == 0xFF123456u); // from the 2x picture, not the 1x one
    }
    const Raster& triple = picture.At(3.0);
    CHECK(triple.width == 12);
    CHECK(triple.height == 6);
}

TEST_CASE("controls showing one picture share its drawings, with and without the key colour") {
    const auto hat = [](bool transparent) {
        return std::unique_ptr<classic::SoftPicture>(static_cast<classic::SoftPicture*>(
            classic::LoadPicture("hat.png", transparent).release()));
    };
    const auto first = hat(true);
    const auto second = hat(true);
    const auto plain = hat(false);
    REQUIRE(first);
    CHECK(&first->At(1.5) == &second->At(1.5));
    CHECK(&first->At(1.0) == &second->At(1.0));
    CHECK(&first->At(1.0) != &plain->At(1.0));
    // The key colour of the bottom-left pixel is cut out only where asked for.
    CHECK(first->At(1.0).At(0, first->Height() - 1) == 0u);
    CHECK((plain->At(1.0).At(0, plain->Height() - 1) >> 24) == 0xFFu);
    // A control that turns its key colour off draws the plain picture from then on.
    second->SetTransparent(false);
    CHECK(&second->At(1.0) == &plain->At(1.0));
}

// A form with two controls for the composition cases.
struct Board {
    classic::TForm form;
    classic::TImage coin{form};
    classic::TImage hat{form};
    Board() {
        form.SetClientSize(300, 200);
        coin.LoadPicture("coin.png");
        hat.SetTransparent(true);
        hat.LoadPicture("hat.png");
    }
};

TEST_CASE("a form composes ground, then its controls in order, only inside the area") {
    Board board;
    board.coin.SetLeft(10);
    board.coin.SetTop(10);
    board.hat.SetLeft(150);
    board.hat.SetTop(100);
    const std::uint32_t ground = 0xFF000000u | board.form.Color();
    const std::uint32_t marker = 0xFF010203u;
    const classic::PixelRect areas[] = {
        {0, 0, 300, 200},     // everything
        {0, 0, 120, 200},     // the coin's side only: the hat lies wholly outside
        {200, 0, 100, 50},    // above the hat, right of the coin: ground only
        {-50, -50, 500, 500}, // beyond the client area on every side
    };
    for (const classic::PixelRect& area : areas) {
        CAPTURE(area.left);
        CAPTURE(area.width);
        Raster target(300, 200, marker);
        ComposeForm(board.form, 1.0, area, target);
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 300; ++x) {
                const bool inside = x >= area.left && x < area.left + area.width && y >= area.top &&
                                    y < area.top + area.height;
                if (!inside) {
                    REQUIRE(target.At(x, y) == marker);
                }
            }
        }
        const bool coinInside = area.left <= 50 && area.left + area.width > 50;
        if (coinInside) {
            CHECK(target.At(50, 50) != ground); // the coin's gold
            CHECK(target.At(50, 50) != marker);
        }
        if (area.top == 0 && area.left == 200) {
            CHECK(target.At(250, 20) == ground);
        }
    }
    // The hat's transparent corner shows the ground, its crown covers it.
    Raster whole(300, 200);
    ComposeForm(board.form, 1.0, {0, 0, 300, 200}, whole);
    CHECK(whole.At(150, 100) == ground);
    CHECK(whole.At(150 + 87, 100 + 20) != ground);
}

TEST_CASE("a control partly outside the client area is clipped, a hidden one not drawn") {
    Board board;
    board.coin.SetLeft(-40);
    board.coin.SetTop(170);
    board.hat.SetVisible(false);
    Raster target(300, 200, 0);
    ComposeForm(board.form, 1.0, {0, 0, 300, 200}, target);
    CHECK(target.At(0, 199) != 0u);
    const std::uint32_t ground = 0xFF000000u | board.form.Color();
    CHECK(target.At(200, 150) == ground);
    // At scale 2 the same client rectangle covers twice the device pixels.
    Raster doubled(600, 400, 0);
    ComposeForm(board.form, 2.0, {0, 0, 600, 400}, doubled);
    for (const std::uint32_t p : doubled.pixels) {
        REQUIRE(p != 0u);
    }
}

namespace {

// A window of the sides' kind (SoftWindow) that records the areas it presents.
class Recording final : public classic::SoftWindow {
public:
    explicit Recording(classic::TForm& form) : SoftWindow(form, 1.0) {}
    std::string Caption() const override { return {}; }
    void SetCaption(std::string_view /*caption*/) override {}
    void ShowCentred() override { shown_ = true; }
    void Hide() override { shown_ = false; }
    void Close() override {}
    void TakeScale(double scale) { Rescale(scale); }
    // The areas presented since the last call, left to right, top to bottom.
    std::vector<classic::PixelRect> Presented() {
        std::vector<classic::PixelRect> areas = std::move(presented_);
        presented_.clear();
        std::sort(areas.begin(), areas.end(), [](const auto& a, const auto& b) {
            return std::tie(a.left, a.top) < std::tie(b.left, b.top);
        });
        return areas;
    }

private:
    void Fitted() override {}
    void Present(const classic::PixelRect& area) override { presented_.push_back(area); }
    std::vector<classic::PixelRect> presented_;
};

} // namespace

TEST_CASE("marked areas are composed and presented once each: overlaps merged, many in one") {
    using Rects = std::vector<classic::PixelRect>;
    struct Case {
        const char* what;
        Rects marks;
        Rects presented;
    };
    const Case cases[] = {
        {"two apart stay two",
         {{10, 10, 20, 20}, {100, 10, 20, 20}},
         {{10, 10, 20, 20}, {100, 10, 20, 20}}},
        {"two overlapping become the one around them",
         {{10, 10, 20, 20}, {25, 15, 20, 20}},
         {{10, 10, 35, 25}}},
        {"a mark grown by one takes in one it passed",
         {{15, 12, 5, 5}, {40, 0, 10, 10}, {35, 5, 10, 10}, {12, 5, 25, 3}},
         {{12, 0, 38, 17}}},
        {"nine apart become the one around them",
         {{0, 0, 5, 5},
          {10, 0, 5, 5},
          {20, 0, 5, 5},
          {30, 0, 5, 5},
          {40, 0, 5, 5},
          {50, 0, 5, 5},
          {60, 0, 5, 5},
          {70, 0, 5, 5},
          {80, 90, 5, 5}},
         {{0, 0, 85, 95}}},
        {"clipped to the client area, nothing for a mark beyond it",
         {{-10, 190, 30, 30}, {400, 10, 10, 10}, {50, 50, 0, 10}},
         {{0, 190, 20, 10}}},
    };
    Board board;
    Recording window(board.form);
    window.SetClientSize(300, 200);
    window.ShowCentred();
    window.Repaint();
    CHECK(window.Presented() == Rects{{0, 0, 300, 200}});
    for (const Case& c : cases) {
        CAPTURE(c.what);
        for (const classic::PixelRect& mark : c.marks) {
            window.Invalidate(mark.left, mark.top, mark.width, mark.height);
        }
        window.Repaint();
        CHECK(window.Presented() == c.presented);
        window.Repaint();
        CHECK(window.Presented().empty());
    }
    // Composed where marked even while hidden (tests read it), presented only when shown.
    window.Hide();
    board.coin.SetLeft(100);
    board.coin.SetTop(100);
    window.InvalidateAll();
    window.Repaint();
    CHECK(window.Presented().empty());
    Raster fresh(300, 200);
    ComposeForm(board.form, 1.0, {0, 0, 300, 200}, fresh);
    CHECK(window.Composed().pixels == fresh.pixels);
    // A new scale takes a new picture, all of it presented; what was marked at the old one is
    // dropped.
    window.ShowCentred();
    window.TakeScale(2.0);
    window.Invalidate(250, 150, 50, 50);
    window.TakeScale(1.0);
    window.Repaint();
    CHECK(window.Presented() == Rects{{0, 0, 300, 200}});
    CHECK(window.Composed().pixels == fresh.pixels);
}

// The form composed the plain way, pixel by pixel: the ground, then each visible control's
// picture as drawn at `scale`, copied, or for a transparent one laid over what is beneath
// (premultiplied: each channel plus what shows through, rounded).
Raster ComposedPlainly(const classic::TForm& form, double scale, int width, int height) {
    Raster target(width, height, 0xFF000000u | form.Color());
    for (const classic::TImage* control : form.Controls()) {
        const auto* const picture = static_cast<const classic::SoftPicture*>(control->Drawing());
        if (!control->Visible() || picture == nullptr) {
            continue;
        }
        const classic::PixelRect at = classic::ToDevice(control->Left(), control->Top(),
                                                        control->Width(), control->Height(), scale);
        const Raster& drawn = picture->At(scale);
        for (int y = 0; y < std::min(at.height, drawn.height); ++y) {
            for (int x = 0; x < std::min(at.width, drawn.width); ++x) {
                if (at.left + x < 0 || at.left + x >= width || at.top + y < 0 ||
                    at.top + y >= height) {
                    continue;
                }
                std::uint32_t& to = target.At(at.left + x, at.top + y);
                const std::uint32_t from = drawn.At(x, y);
                std::uint32_t result = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    const std::uint32_t keep = 255 - (from >> 24);
                    const std::uint32_t channel =
                        (from >> shift & 0xFF) + ((to >> shift & 0xFF) * keep + 127) / 255;
                    result |= std::min<std::uint32_t>(255, channel) << shift;
                }
                to = picture->Transparent() ? result : from;
            }
        }
    }
    return target;
}

TEST_CASE("a form composes the same pixels as drawn plainly, in whatever parts it is composed") {
    struct Case {
        const char* what;
        int hatLeft;
        int hatTop;
    };
    const Case cases[] = {
        {"the hat alone on the ground", 120, 100},
        {"the hat over the coin", 0, 0},
        {"the hat partly over the coin", 60, 40},
    };
    for (const double scale : {1.0, 1.25, 2.0}) {
        for (const Case& c : cases) {
            const std::string what = c.what;
            CAPTURE(scale);
            CAPTURE(what);
            Board board;
            board.coin.SetLeft(10);
            board.coin.SetTop(10);
            board.hat.SetLeft(c.hatLeft);
            board.hat.SetTop(c.hatTop);
            const classic::PixelRect all = classic::ToDevice(0, 0, 300, 200, scale);
            const Raster plain = ComposedPlainly(board.form, scale, all.width, all.height);
            Raster whole(all.width, all.height);
            ComposeForm(board.form, scale, all, whole);
            CHECK(whole.pixels == plain.pixels);
            // In four parts that cut through both controls, as a repaint of several rectangles.
            Raster parts(all.width, all.height);
            const int midX = all.width / 3;
            const int midY = all.height / 4;
            for (const classic::PixelRect& part :
                 {classic::PixelRect{0, 0, midX, midY},
                  {midX, 0, all.width - midX, midY},
                  {0, midY, midX, all.height - midY},
                  {midX, midY, all.width - midX, all.height - midY}}) {
                ComposeForm(board.form, scale, part, parts);
            }
            CHECK(parts.pixels == plain.pixels);
        }
    }
}

int main(int argc, char** argv) {
    classic::TApplication application(argc, argv);
    doctest::Context context(argc, argv);
    return context.run();
}
