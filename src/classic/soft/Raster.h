// Pictures in memory and the composition of a form's client area from them, for every side (Qt,
// Win32, the browser and X11), each drawing the scene itself: decoding, the key-colour cut-out,
// smooth rescaling and drawing in order. Internal to the classic layer; no window system here.
#pragma once

#include "classic/Window.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace classic {

class TForm;

// width x height pixels as premultiplied 0xAARRGGBB, row by row, top row first.
struct Raster {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    Raster() = default;
    // A raster of the given size, every pixel `fill`.
    Raster(int w, int h, std::uint32_t fill = 0);
    std::uint32_t& At(int x, int y) {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
    const std::uint32_t& At(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

// A rectangle in device pixels; empty when width or height is at most 0.
struct PixelRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PixelRect&) const = default;
};

// The little-endian number of `size` bytes (at most 4) at `at` in `bytes`; 0 when they run past
// the end.
std::uint32_t ReadLittle(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size);

// A stretch of a row of a picture whose pixels are none of them wholly transparent: from column
// `begin` up to (not including) `end`, every pixel opaque, or every pixel partly transparent.
struct Stretch {
    int begin = 0;
    int end = 0;
    bool opaque = false;
};

// Each row's stretches of pixels not wholly transparent, left to right: what drawing the picture
// over others touches, and where that is a plain copy.
std::vector<std::vector<Stretch>> StretchesOf(const Raster& picture);

// Decodes an uncompressed 24-bit BMP file (bottom-up or top-down) into an opaque raster.
// Returns an empty raster (0 x 0) when the bytes are no such file.
Raster DecodeBmp(std::span<const std::uint8_t> file);

// The raster with every pixel of exactly its bottom-left pixel's colour made fully transparent;
// every other pixel stays as it is.
Raster CutKeyColour(const Raster& opaque);

// The raster smoothly resampled to width x height: each target pixel the area-weighted mean of
// the source pixels it covers when reducing, bilinear when enlarging. The same size returns an
// exact copy.
Raster Resample(const Raster& source, int width, int height);

// A picture as embedded, at one and at two device pixels per client pixel, with its drawings at
// each scale, with and without its key colour: each made once, for every control that shows it.
class PictureSource {
public:
    // `single` at one device pixel per client pixel; `twice` at two, or empty if there is none.
    PictureSource(Raster single, Raster twice);

    // The picture's size in client pixels.
    int Width() const { return single_.width; }
    int Height() const { return single_.height; }

    // The picture as drawn at `scale` device pixels per client pixel, from the nearest good
    // source: exactly the 1x picture at scale 1, exactly the 2x one at 2, and the 2x one (or
    // the 1x one where there is no 2x) smoothly rescaled at any other; with `transparent`, its
    // key colour cut out before any rescaling.
    const Raster& At(double scale, bool transparent);
    // The picture as drawn at `scale` with its key colour cut out, laid on a plain opaque ground
    // of colour `ground`: an opaque picture, so that drawing it where only the ground lies
    // beneath is a copy. Made once for each scale and ground.
    const Raster& OnGround(double scale, std::uint32_t ground);
    // The stretches (StretchesOf) of the picture as drawn at `scale` with its key colour cut out.
    const std::vector<std::vector<Stretch>>& CutStretches(double scale);

private:
    Raster single_;
    Raster twice_;
    std::map<std::pair<double, bool>, Raster> drawn_;
    std::map<std::pair<double, std::uint32_t>, Raster> onGround_;
    std::map<double, std::vector<std::vector<Stretch>>> cutStretches_;
};

// A control's picture on the sides that draw the scene themselves: a shared source, drawn with
// or without its key colour.
class SoftPicture final : public Picture {
public:
    SoftPicture(std::shared_ptr<PictureSource> source, bool transparent);

    int Width() const override { return source_->Width(); }
    int Height() const override { return source_->Height(); }
    void SetTransparent(bool transparent) override { transparent_ = transparent; }
    bool Transparent() const { return transparent_; }

    // The picture as drawn at `scale` device pixels per client pixel (see PictureSource::At).
    const Raster& At(double scale) const { return source_->At(scale, transparent_); }
    // The transparent picture laid on `ground` (see PictureSource::OnGround).
    const Raster& OnGround(double scale, std::uint32_t ground) const {
        return source_->OnGround(scale, ground);
    }
    // The stretches of the transparent picture (see PictureSource::CutStretches).
    const std::vector<std::vector<Stretch>>& CutStretches(double scale) const {
        return source_->CutStretches(scale);
    }

private:
    std::shared_ptr<PictureSource> source_;
    bool transparent_;
};

// How a side reaches its embedded pictures: the picture whose file in assets/ is named `stem`
// (e.g. "coin" or "coin@2x") with any extension, decoded; an empty raster when there is none.
using FindPicture = Raster (*)(std::string_view stem);

// The picture `name` (e.g. "coin.png") for a control: its stem at one device pixel per client
// pixel and, where embedded, "stem@2x" at two, found, decoded and drawn once for the program's
// life however many controls show it (three show each of the coin and the hat); nullptr when
// there is no such picture.
std::unique_ptr<Picture> LoadSoftPicture(std::string_view name, bool transparent, FindPicture find);

// Whether two rectangles share a pixel (an empty one shares none).
bool Overlap(const PixelRect& a, const PixelRect& b);

// Where a client rectangle falls on a device raster at `scale`: each edge rounded to the nearest
// device pixel, so neighbouring rectangles meet without gaps.
PixelRect ToDevice(int left, int top, int width, int height, double scale);

// Draws the part `area` (device pixels) of the form's client area into `target` (the whole client
// area at `scale` device pixels per client pixel): the ground colour, then every visible control
// with a picture, in drawing order, each over what is beneath it.
void ComposeForm(const TForm& form, double scale, PixelRect area, Raster& target);

} // namespace classic
