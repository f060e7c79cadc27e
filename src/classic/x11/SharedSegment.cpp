// Images through memory shared with the X server: the places in the segment, the segment made as
// a memfd and handed to the server, and the waits for the server to have read a place, each
// with a time limit, measured by a request with an answer sent after the image.
#include "classic/x11/SharedSegment.h"

#include "classic/x11/Display.h"

#include <xcb/shm.h>
#include <xcb/xcbext.h>

#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace classic::x11 {

namespace {

// Images start at multiples of this, a cache line.
constexpr std::size_t alignment = 64;

// Whether the connection is a socket of this machine's (a file descriptor can travel over it).
bool LocalSocket(xcb_connection_t* connection) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    return getsockname(xcb_get_file_descriptor(connection), reinterpret_cast<sockaddr*>(&address),
                       &length) == 0 &&
           address.ss_family == AF_UNIX;
}

} // namespace

SegmentRing::Place SegmentRing::Next(std::size_t size) const {
    const std::size_t offset = head_ + size <= capacity_ ? head_ : 0;
    std::size_t overlapped = 0;
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        if (pending_[i].begin < offset + size && offset < pending_[i].end) {
            overlapped = i + 1;
        }
    }
    return {offset, overlapped};
}

void SegmentRing::Take(Place place, std::size_t size, unsigned fence) {
    pending_.push_back({place.offset, place.offset + size, fence});
    head_ = std::min(capacity_, (place.offset + size + alignment - 1) / alignment * alignment);
}

void SegmentRing::Drop(std::size_t count) {
    pending_.erase(pending_.begin(),
                   pending_.begin() + static_cast<std::ptrdiff_t>(std::min(count, Pending())));
}

std::unique_ptr<SharedSegment> SharedSegment::Attach(xcb_connection_t* connection,
                                                     std::size_t capacity) {
    // A descriptor cannot travel over TCP (libxcb would break the connection trying), and a
    // server reached through one runs elsewhere.
    if (!LocalSocket(connection)) {
        return nullptr;
    }
    const xcb_query_extension_reply_t* const extension =
        xcb_get_extension_data(connection, &xcb_shm_id);
    if (extension == nullptr || extension->present == 0) {
        return nullptr;
    }
    const Reply<xcb_shm_query_version_reply_t> version(
        xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr));
    if (!version || (version->major_version == 1 && version->minor_version < 2) ||
        version->major_version < 1) {
        return nullptr;
    }
    const int fd = memfd_create("igra-images", MFD_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    void* const memory = ftruncate(fd, static_cast<off_t>(capacity)) == 0
                             ? mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                             : MAP_FAILED;
    if (memory == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    // libxcb closes the descriptor once it is sent. The server maps it read-only; a server that
    // refuses it (a relay that passes no descriptors) answers with an error, taken here.
    const std::uint32_t id = xcb_generate_id(connection);
    const Reply<xcb_generic_error_t> error(
        xcb_request_check(connection, xcb_shm_attach_fd_checked(connection, id, fd, 1)));
    if (error || xcb_connection_has_error(connection) != 0) {
        munmap(memory, capacity);
        return nullptr;
    }
    return std::unique_ptr<SharedSegment>(
        new SharedSegment(connection, id, static_cast<std::uint8_t*>(memory), capacity));
}

SharedSegment::SharedSegment(xcb_connection_t* connection, std::uint32_t id, std::uint8_t* memory,
                             std::size_t capacity)
    : connection_(connection), id_(id), memory_(memory), ring_(capacity) {}

SharedSegment::~SharedSegment() {
    // The server lets go of the segment with the connection.
    munmap(memory_, ring_.Capacity());
}

std::uint8_t* SharedSegment::Reserve(std::size_t size, int waitMs) {
    if (!usable_) {
        // Usable again once the server has answered the last fence sent before the wait ran
        // out: it has then read every image (a grab, a stall, a machine that was suspended).
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(connection_, recovery_, &reply, &error) == 0) {
            return nullptr;
        }
        std::free(reply);
        std::free(error);
        usable_ = true;
    }
    Collect();
    const SegmentRing::Place place = ring_.Next(size);
    if (place.overlapped > 0 && !WaitFor(place.overlapped, waitMs)) {
        return nullptr;
    }
    reserved_ = place;
    reservedSize_ = size;
    return memory_ + place.offset;
}

void SharedSegment::Sent(xcb_drawable_t drawable, xcb_gcontext_t gc, std::uint16_t width,
                         std::uint16_t rows, std::int16_t x, std::int16_t y, std::uint8_t depth) {
    xcb_shm_put_image(connection_, drawable, gc, width, rows, 0, 0, width, rows, x, y, depth,
                      XCB_IMAGE_FORMAT_Z_PIXMAP, 0, id_,
                      static_cast<std::uint32_t>(reserved_.offset));
    // The server has copied the image once it answers a request sent after it.
    ring_.Take(reserved_, reservedSize_, xcb_get_input_focus(connection_).sequence);
}

void SharedSegment::Collect() {
    while (ring_.Pending() > 0) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(connection_, ring_.Fence(0), &reply, &error) == 0) {
            return;
        }
        std::free(reply);
        std::free(error);
        ring_.Drop(1);
    }
}

bool SharedSegment::WaitFor(std::size_t count, int waitMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    xcb_flush(connection_);
    for (std::size_t done = 0; done < count;) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(connection_, ring_.Fence(0), &reply, &error) != 0) {
            std::free(reply);
            std::free(error);
            ring_.Drop(1);
            ++done;
            continue;
        }
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            // The server may still read the places it has not answered for: none is written
            // again, and the images go through the socket until it has answered the newest
            // fence (see Reserve).
            for (std::size_t i = 0; i + 1 < ring_.Pending(); ++i) {
                xcb_discard_reply(connection_, ring_.Fence(i));
            }
            recovery_ = ring_.Fence(ring_.Pending() - 1);
            ring_.Drop(ring_.Pending());
            usable_ = false;
            return false;
        }
        pollfd readable{xcb_get_file_descriptor(connection_), POLLIN, 0};
        poll(&readable, 1, static_cast<int>(left));
    }
    return xcb_connection_has_error(connection_) == 0;
}

} // namespace classic::x11
