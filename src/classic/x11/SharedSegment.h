// Images through memory the X server shares with the program (the MIT-SHM extension): a segment
// both map, where images are written and from which the server copies them, and the places in it
// the server may still read. Internal to the classic layer.
#pragma once

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

namespace classic::x11 {

// Where images go in a segment of `capacity` bytes: one after another, from the start again once
// the end is reached, each place kept until the server has read it, which it has once the
// request numbered `fence` is answered (the server handles requests in order).
class SegmentRing {
public:
    // An image's place, and how many of the oldest places still pending it overlaps: the server
    // must have read those (the answer to the last one's fence) before the image is written.
    struct Place {
        std::size_t offset;
        std::size_t overlapped;
    };

    explicit SegmentRing(std::size_t capacity) : capacity_(capacity) {}
    std::size_t Capacity() const { return capacity_; }
    // The place of the next image of `size` bytes (0 < size <= capacity).
    Place Next(std::size_t size) const;
    // Takes the place `place` (from Next) for `size` bytes, read once `fence` is answered.
    void Take(Place place, std::size_t size, unsigned fence);
    // The number of places still pending, and the fence of the one `i` places from the oldest.
    std::size_t Pending() const { return pending_.size(); }
    unsigned Fence(std::size_t i) const { return pending_[i].fence; }
    // Forgets the `count` oldest pending places, which the server has read.
    void Drop(std::size_t count);

private:
    struct Region {
        std::size_t begin;
        std::size_t end;
        unsigned fence;
    };
    std::size_t capacity_;
    std::size_t head_ = 0;
    std::deque<Region> pending_;
};

// A segment shared with the server over this connection: memory of the program's own (memfd)
// whose descriptor the server is handed (MIT-SHM 1.2), so that it cannot attach another
// program's segment. None where the connection is not a local socket (a display over TCP, or
// forwarded by ssh, whose server runs elsewhere), where the server lacks the extension or that
// version, or where it refuses the descriptor.
class SharedSegment {
public:
    // The segment of `capacity` bytes attached on `connection`, or nullptr when none can be.
    // Costs two round trips where the server offers the extension.
    static std::unique_ptr<SharedSegment> Attach(xcb_connection_t* connection,
                                                 std::size_t capacity);
    ~SharedSegment();
    SharedSegment(const SharedSegment&) = delete;
    SharedSegment& operator=(const SharedSegment&) = delete;

    // Whether images go through it: false from a wait for the server that ran out until the
    // server has read what it was sent before (checked at each Reserve).
    bool Usable() const { return usable_; }
    std::size_t Capacity() const { return ring_.Capacity(); }
    // Memory for the next image of `size` bytes (at most the capacity), once the server has read
    // what was there before: at most `waitMs` of waiting (after which the segment is not usable
    // until the server has caught up), nullptr then, while it is not usable, or when the
    // connection breaks. `Sent` must follow before the next.
    std::uint8_t* Reserve(std::size_t size, int waitMs);
    // Sends the image just written at the reserved place to `drawable` at (x, y): `width` x
    // `rows` pixels of `depth` in the server's Z format, each row padded as the server pads them.
    void Sent(xcb_drawable_t drawable, xcb_gcontext_t gc, std::uint16_t width, std::uint16_t rows,
              std::int16_t x, std::int16_t y, std::uint8_t depth);

private:
    SharedSegment(xcb_connection_t* connection, std::uint32_t id, std::uint8_t* memory,
                  std::size_t capacity);
    // Collects the answers to the fences that have come, without waiting.
    void Collect();
    // Waits, at most `waitMs`, for the answer to the fence of the `count`th oldest place.
    bool WaitFor(std::size_t count, int waitMs);

    xcb_connection_t* connection_;
    std::uint32_t id_;
    std::uint8_t* memory_;
    SegmentRing ring_;
    SegmentRing::Place reserved_{0, 0};
    std::size_t reservedSize_ = 0;
    bool usable_ = true;
    // The fence whose answer makes the segment usable again after a wait ran out.
    unsigned recovery_ = 0;
};

} // namespace classic::x11
