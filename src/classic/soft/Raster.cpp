// Pictures in memory: little-endian numbers, BMP decoding, the key-colour cut-out, smooth rescaling
// and the composition of a form, in plain C++ for the sides that draw the scene themselves.
#include "classic/soft/Raster.h"

#include "classic/Form.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace classic {

namespace {

// Channels of a premultiplied pixel as floating-point values 0..255, alpha last.
struct Channels {
    double r = 0, g = 0, b = 0, a = 0;
    // Because colour is already multiplied by alpha, a wholly transparent pixel adds nothing to
    // the colour sums and cannot tint its neighbours.
    void Add(std::uint32_t p, double weight) {
        r += weight * static_cast<double>(p >> 16 & 0xFF);
        g += weight * static_cast<double>(p >> 8 & 0xFF);
        b += weight * static_cast<double>(p & 0xFF);
        a += weight * static_cast<double>(p >> 24);
    }
    // Divides the sums by the total weight gathered with them, which must not be zero, and rounds
    // to the nearest value: a sum of 510 over a total of 4 gives 127.5, stored as 128.
    std::uint32_t Pixel(double total) const {
        const auto channel = [total](double v) {
            return static_cast<std::uint32_t>(std::clamp(std::lround(v / total), 0L, 255L));
        };
        const std::uint32_t alpha = channel(a);
        // Premultiplied colour never exceeds its alpha.
        const auto colour = [&](double v) { return std::min(channel(v), alpha); };
        return alpha << 24 | colour(r) << 16 | colour(g) << 8 | colour(b);
    }
};

// The weights with which source cells [0, sourceSize) cover target cell `target` when
// `sourceSize` cells are laid over `targetSize`: area coverage when reducing, the two nearest
// cells' linear weights when enlarging.
struct Span1D {
    // weights[i] belongs to source cell first + i. The weights need not add up to 1; whoever uses
    // them divides by their sum.
    int first = 0;
    std::vector<double> weights;
};

// Builds one span for each target cell along one axis; both sizes must be positive. Reducing 3
// cells to 2 has a ratio of 1.5: target 0 covers 0 to 1.5 and gets weights 1 and 0.5 from cells 0
// and 1, target 1 covers 1.5 to 3 and gets 0.5 and 1 from cells 1 and 2.
std::vector<Span1D> Spans(int sourceSize, int targetSize) {
    std::vector<Span1D> spans(static_cast<std::size_t>(targetSize));
    const double ratio = static_cast<double>(sourceSize) / targetSize;
    for (int t = 0; t < targetSize; ++t) {
        Span1D& span = spans[static_cast<std::size_t>(t)];
        if (ratio >= 1.0) {
            const double from = t * ratio;
            const double to = from + ratio;
            span.first = static_cast<int>(std::floor(from));
            // Each weight is the length of the cell's overlap with the interval. The test against
            // sourceSize stops a rounding error in the last interval's end from reaching a cell
            // past the edge.
            for (int s = span.first; s < sourceSize && s < to; ++s) {
                span.weights.push_back(std::min<double>(to, s + 1) - std::max<double>(from, s));
            }
        } else {
            // Cells are matched by their centres, hence the two halves. Enlarging 2 cells to 4,
            // target 1 lies at 1.5 * 0.5 - 0.5 = 0.25, so it takes 0.75 of cell 0 and 0.25 of cell
            // 1.
            const double centre = (t + 0.5) * ratio - 0.5;
            const int low = static_cast<int>(std::floor(centre));
            const double fraction = centre - low;
            span.first = std::clamp(low, 0, sourceSize - 1);
            const int high = std::clamp(low + 1, 0, sourceSize - 1);
            span.weights.assign(1, 1.0 - fraction);
            // At the borders both neighbours clamp to the same cell, which then takes the full
            // weight. In the same 2 to 4 example target 0 lies at -0.25, so cells -1 and 0 both
            // become cell 0.
            if (high != span.first) {
                span.weights.push_back(fraction);
            } else {
                span.weights[0] = 1.0;
            }
        }
    }
    return spans;
}

// `over` drawn over `under`, both premultiplied.
std::uint32_t Over(std::uint32_t over, std::uint32_t under) {
    const std::uint32_t alpha = over >> 24;
    if (alpha == 0xFF) {
        return over;
    }
    if (alpha == 0) {
        return under;
    }
    // What the upper pixel leaves uncovered is added from the lower one, with 127 added to round
    // the division. Alpha 128 keeps 127 parts of 255, so a lower channel of 200 adds 100. Alpha
    // goes through the same loop, and an opaque lower pixel stays opaque.
    const std::uint32_t keep = 255 - alpha;
    std::uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t u = under >> shift & 0xFF;
        const std::uint32_t o = over >> shift & 0xFF;
        result |= std::min<std::uint32_t>(255, o + (u * keep + 127) / 255) << shift;
    }
    return result;
}

} // namespace

// A read that does not fit wholly inside the bytes gives 0. The size is compared with what remains
// after `at`, as at + size could overflow. At most 4 bytes fit the result; the bytes 18 00 (hex)
// read as 24.
std::uint32_t ReadLittle(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size) {
    if (at > bytes.size() || size > bytes.size() - at) {
        return 0;
    }
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        value |= std::uint32_t{bytes[at + i]} << (8 * i);
    }
    return value;
}

// A negative side counts as zero for the storage, so such a raster holds no pixels although width
// and height keep the values given.
Raster::Raster(int w, int h, std::uint32_t fill)
    : width(w), height(h),
      pixels(static_cast<std::size_t>(std::max(w, 0)) * static_cast<std::size_t>(std::max(h, 0)),
             fill) {}

// Accepts uncompressed 24-bit pictures up to 16384 pixels a side and gives an empty raster for
// anything else. The first test guarantees that the header fields read below lie inside the file.
Raster DecodeBmp(std::span<const std::uint8_t> file) {
    constexpr std::size_t fileHeader = 14;
    if (file.size() < fileHeader + 40 || file[0] != 'B' || file[1] != 'M') {
        return {};
    }
    const std::uint32_t offset = ReadLittle(file, 10, 4);
    const auto width = static_cast<std::int32_t>(ReadLittle(file, 18, 4));
    const auto rawHeight = static_cast<std::int32_t>(ReadLittle(file, 22, 4));
    const std::uint32_t bits = ReadLittle(file, 28, 2);
    const std::uint32_t compression = ReadLittle(file, 30, 4);
    const std::int32_t height = rawHeight < 0 ? -rawHeight : rawHeight;
    if (bits != 24 || compression != 0 || width <= 0 || height <= 0 || width > 16384 ||
        height > 16384) {
        return {};
    }
    // Each stored row is padded to a multiple of 4 bytes: 5 pixels take 15 bytes and a stride of
    // 16.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    // The offset is tested first so that the subtraction cannot wrap. Once all rows are known to
    // fit, the loops index the file without further checks.
    if (offset > file.size() || file.size() - offset < stride * static_cast<std::size_t>(height)) {
        return {};
    }
    Raster raster(width, height);
    for (int y = 0; y < height; ++y) {
        // A positive height means that the bottom row is stored first: with 3 rows, y = 0 reads
        // stored row 2. A negative height means top row first.
        const int row = rawHeight < 0 ? y : height - 1 - y;
        const std::size_t start = offset + static_cast<std::size_t>(row) * stride;
        for (int x = 0; x < width; ++x) {
            const std::size_t at = start + static_cast<std::size_t>(x) * 3;
            // The file stores blue, green, red. There is no alpha in 24 bits, so each pixel is
            // made opaque.
            raster.At(x, y) = 0xFF000000u | std::uint32_t{file[at + 2]} << 16 |
                              std::uint32_t{file[at + 1]} << 8 | file[at];
        }
    }
    return raster;
}

// Splits each row into the longest runs of one kind, as half-open column ranges, and records none
// for the transparent runs. Alphas 0, 0, 255, 255, 128 give {2, 4, opaque} and {4, 5, partly}; a
// wholly transparent row gives an empty list.
std::vector<std::vector<Stretch>> StretchesOf(const Raster& picture) {
    // A pixel's kind: 0 wholly transparent, 1 partly, 2 opaque.
    const auto kind = [&picture](int x, int y) {
        const std::uint32_t alpha = picture.At(x, y) >> 24;
        return alpha == 0 ? 0 : alpha == 0xFF ? 2 : 1;
    };
    std::vector<std::vector<Stretch>> rows(static_cast<std::size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width;) {
            const int first = kind(x, y);
            int end = x + 1;
            while (end < picture.width && kind(end, y) == first) {
                ++end;
            }
            if (first != 0) {
                rows[static_cast<std::size_t>(y)].push_back({x, end, first == 2});
            }
            x = end;
        }
    }
    return rows;
}

Raster CutKeyColour(const Raster& opaque) {
    Raster cut = opaque;
    if (cut.pixels.empty()) {
        return cut;
    }
    // The bottom left pixel sets the key, and each pixel exactly equal to it becomes transparent,
    // wherever it lies. An empty raster has no such pixel, hence the return above.
    const std::uint32_t key = opaque.At(0, opaque.height - 1);
    std::replace(cut.pixels.begin(), cut.pixels.end(), key, std::uint32_t{0});
    return cut;
}

// Weighs source pixels by the product of their column and row weights. An equal size returns the
// pixels untouched.
Raster Resample(const Raster& source, int width, int height) {
    if (width == source.width && height == source.height) {
        return source;
    }
    Raster target(width, height);
    // Returning here also keeps zero sizes away from Spans, which divides by the target size and
    // clamps to the last source cell.
    if (source.pixels.empty() || width <= 0 || height <= 0) {
        return target;
    }
    // The weights along one axis do not depend on the other, so they are worked out once per
    // column and once per row.
    const std::vector<Span1D> columns = Spans(source.width, width);
    const std::vector<Span1D> rows = Spans(source.height, height);
    for (int y = 0; y < height; ++y) {
        const Span1D& row = rows[static_cast<std::size_t>(y)];
        for (int x = 0; x < width; ++x) {
            const Span1D& column = columns[static_cast<std::size_t>(x)];
            Channels sum;
            // Summed along with the channels because spans that reduce are not normalised: from 3
            // to 2 cells both ways, the total is 1.5 * 1.5 = 2.25.
            double total = 0;
            for (std::size_t j = 0; j < row.weights.size(); ++j) {
                for (std::size_t i = 0; i < column.weights.size(); ++i) {
                    const double weight = row.weights[j] * column.weights[i];
                    sum.Add(source.At(column.first + static_cast<int>(i),
                                      row.first + static_cast<int>(j)),
                            weight);
                    total += weight;
                }
            }
            target.At(x, y) = sum.Pixel(total);
        }
    }
    return target;
}

PictureSource::PictureSource(Raster single, Raster twice)
    : single_(std::move(single)), twice_(std::move(twice)) {}

// Each pair of scale and transparency is drawn on its first request and kept. The scale is
// compared exactly, so callers should pass the same value for the same display.
const Raster& PictureSource::At(double scale, bool transparent) {
    const auto [entry, added] = drawn_.try_emplace(std::pair(scale, transparent));
    if (added) {
        // The key colour is cut out before any rescaling, so the hat's edge blends smoothly
        // into transparency and never into its key colour.
        const bool fromTwice = !twice_.pixels.empty() && scale != 1.0;
        // At scale 1 the single-size picture is used pixel for pixel; at any other scale the
        // double-size one is preferred where it exists.
        const Raster& source = fromTwice ? twice_ : single_;
        // The size is that of a picture at the origin. A control elsewhere can round to a size one
        // pixel different, which ComposeForm allows for when it clips.
        const PixelRect size = ToDevice(0, 0, Width(), Height(), scale);
        entry->second =
            Resample(transparent ? CutKeyColour(source) : source, size.width, size.height);
    }
    return entry->second;
}

// The ground must be opaque: then every pixel of the result is opaque too, and ComposeForm may
// copy it without blending.
const Raster& PictureSource::OnGround(double scale, std::uint32_t ground) {
    const auto [entry, added] = onGround_.try_emplace(std::pair(scale, ground));
    if (added) {
        const Raster& drawn = At(scale, true);
        entry->second = Raster(drawn.width, drawn.height, ground);
        std::transform(drawn.pixels.begin(), drawn.pixels.end(), entry->second.pixels.begin(),
                       entry->second.pixels.begin(), Over);
    }
    return entry->second;
}

// Taken from the same raster that At returns for the cut-out picture at this scale, so rows and
// columns of the two agree.
const std::vector<std::vector<Stretch>>& PictureSource::CutStretches(double scale) {
    const auto [entry, added] = cutStretches_.try_emplace(scale);
    if (added) {
        entry->second = StretchesOf(At(scale, true));
    }
    return entry->second;
}

SoftPicture::SoftPicture(std::shared_ptr<PictureSource> source, bool transparent)
    : source_(std::move(source)), transparent_(transparent) {}

std::unique_ptr<Picture> LoadSoftPicture(std::string_view name, bool transparent,
                                         FindPicture find) {
    // By stem; null where there is no such picture.
    static std::map<std::string, std::shared_ptr<PictureSource>, std::less<>> sources;
    // Everything from the first dot on is dropped, so "coin.bmp" and "coin" share one source.
    const std::string stem(name.substr(0, name.find('.')));
    // The entry is made before the search and stays null if nothing is found, so a missing picture
    // is searched for only once, and later calls return null even with another `find`.
    const auto [entry, added] = sources.try_emplace(stem);
    if (added) {
        Raster single = find(stem);
        if (!single.pixels.empty()) {
            // Without an "@2x" picture the second raster is empty, which PictureSource::At takes
            // as a sign to rescale the single one.
            entry->second = std::make_shared<PictureSource>(std::move(single), find(stem + "@2x"));
        }
    }
    // Each call makes a new SoftPicture, but those of one stem share the source and so its
    // rescaled pictures, whether transparent or not.
    return entry->second ? std::make_unique<SoftPicture>(entry->second, transparent) : nullptr;
}

// Rectangles that merely touch do not overlap: one from 0 with width 10 and one from 10 are apart.
// An empty rectangle overlaps nothing, so ComposeForm can keep one in place of a control not
// drawn.
bool Overlap(const PixelRect& a, const PixelRect& b) {
    return a.width > 0 && a.height > 0 && b.width > 0 && b.height > 0 &&
           a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
}

// Rounds the edges, not the size, so that neighbours still meet without gap or overlap. At scale
// 1.25, widths of 5 at 0 and at 5 become 0 to 6 and 6 to 13: 6 and 7 pixels wide.
PixelRect ToDevice(int left, int top, int width, int height, double scale) {
    const auto edge = [scale](int v) { return static_cast<int>(std::lround(v * scale)); };
    return {edge(left), edge(top), edge(left + width) - edge(left), edge(top + height) - edge(top)};
}

// Repaints only the part of `area` that lies on the target; pixels outside it are neither read nor
// written.
void ComposeForm(const TForm& form, double scale, PixelRect area, Raster& target) {
    const int left = std::max(area.left, 0);
    const int top = std::max(area.top, 0);
    const int right = std::min(area.left + area.width, target.width);
    const int bottom = std::min(area.top + area.height, target.height);
    if (left >= right || top >= bottom) {
        return;
    }
    const std::uint32_t ground = 0xFF000000u | form.Color();
    // Where each control is drawn on the target; empty for one not drawn.
    const std::vector<TImage*>& controls = form.Controls();
    std::vector<PixelRect> shown;
    // Holds one rectangle per control, in the same order, as the loop below uses one index for
    // both lists.
    shown.reserve(controls.size());
    for (const TImage* control : controls) {
        shown.push_back(control->Visible() && control->Drawing() != nullptr
                            ? ToDevice(control->Left(), control->Top(), control->Width(),
                                       control->Height(), scale)
                            : PixelRect{});
    }
    // What to draw in the area, in drawing order: each picture's part there, where it lies.
    struct Draw {
        PixelRect part; // on the target, inside the area
        PixelRect at;   // the whole control on the target
        const Raster* drawn;
        const std::vector<std::vector<Stretch>>* stretches; // null: a plain copy
    };
    std::vector<Draw> draws;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const PixelRect& at = shown[i];
        if (at.width <= 0 || at.height <= 0 ||
            !Overlap(at, {left, top, right - left, bottom - top})) {
            continue;
        }
        // The cast is unchecked: every picture given to a control drawn here must be a
        // SoftPicture, as LoadSoftPicture makes them.
        auto* const picture = static_cast<SoftPicture*>(controls[i]->Drawing());
        // A transparent picture with no control drawn beneath it has only the ground there: it
        // is drawn as the opaque picture already laid on the ground, a copy with no blending.
        const bool alone =
            std::none_of(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(i),
                         [&at](const PixelRect& below) { return Overlap(below, at); });
        const bool blend = picture->Transparent() && !alone;
        // Draw keeps a pointer to this raster, which lives in the picture's source, so the
        // source's stored rasters must stay in place until the rows are drawn.
        const Raster& drawn =
            picture->Transparent() && alone ? picture->OnGround(scale, ground) : picture->At(scale);
        const int x0 = std::max(left, at.left);
        const int y0 = std::max(top, at.top);
        // The raster's own width also limits the part, since rounding can make the control wider:
        // 5 at scale 1.25 is drawn 6 wide, but a control at 1 spans 1 to 8. The spare column then
        // counts as uncovered.
        const int x1 = std::min({right, at.left + at.width, at.left + drawn.width});
        const int y1 = std::min({bottom, at.top + at.height, at.top + drawn.height});
        if (x0 < x1 && y0 < y1) {
            draws.push_back({{x0, y0, x1 - x0, y1 - y0},
                             at,
                             &drawn,
                             blend ? &picture->CutStretches(scale) : nullptr});
        }
    }
    // Row by row: the ground where no copied picture covers it (a copy covers every pixel of its
    // part), then each picture in drawing order: copied, or over what is beneath, its opaque
    // stretches copied, its partly transparent ones blended, its wholly transparent pixels left.
    std::vector<std::pair<int, int>> covered;
    for (int y = top; y < bottom; ++y) {
        covered.clear();
        for (const Draw& draw : draws) {
            if (draw.stretches == nullptr && y >= draw.part.top &&
                y < draw.part.top + draw.part.height) {
                covered.emplace_back(draw.part.left, draw.part.left + draw.part.width);
            }
        }
        // Sorted by left edge so that one sweep finds the gaps. For a row from 0 to 20 with copies
        // over 2 to 8 and 5 to 12, the ground is filled over 0 to 2 and 12 to 20.
        std::sort(covered.begin(), covered.end());
        int x = left;
        for (const auto& [from, to] : covered) {
            if (from > x) {
                std::fill(&target.At(x, y), &target.At(from, y), ground);
            }
            // A copy may end inside an earlier, wider one, so x must never move back: after 2 to
            // 12, a copy over 4 to 6 leaves it at 12.
            x = std::max(x, to);
        }
        if (x < right) {
            // Filled by count because `right` may be the target's width, a column with no pixel to
            // take the address of.
            std::fill_n(&target.At(x, y), right - x, ground);
        }
        for (const Draw& draw : draws) {
            const PixelRect& part = draw.part;
            if (y < part.top || y >= part.top + part.height) {
                continue;
            }
            // Counted from the control's top, not the clipped part's, so a partial repaint reads
            // the same picture row as a full one.
            const int row = y - draw.at.top;
            if (draw.stretches == nullptr) {
                const std::uint32_t* const from = &draw.drawn->At(part.left - draw.at.left, row);
                std::copy(from, from + part.width, &target.At(part.left, y));
                continue;
            }
            for (const Stretch& stretch : (*draw.stretches)[static_cast<std::size_t>(row)]) {
                // Stretches count columns from the picture's left edge. With the control at 10 and
                // the part starting at 14, a stretch over 2 to 6 covers 12 to 16 and is cut to 14
                // to 16, read from picture columns 4 and 5.
                const int begin = std::max(part.left, draw.at.left + stretch.begin);
                const int end = std::min(part.left + part.width, draw.at.left + stretch.end);
                if (begin >= end) {
                    continue;
                }
                const std::uint32_t* const from = &draw.drawn->At(begin - draw.at.left, row);
                std::uint32_t* const to = &target.At(begin, y);
                if (stretch.opaque) {
                    std::copy(from, from + (end - begin), to);
                } else {
                    // Reads the target as the lower layer and writes back to it, so the ground and
                    // the earlier pictures of this row must already be there.
                    std::transform(from, from + (end - begin), to, to, Over);
                }
            }
        }
    }
}

} // namespace classic
