// A display that closes its reading end under its client: the client's writes fail from a moment
// of the test's choosing, as writes to a server that has closed the connection do. It takes
// display :N on an abstract socket of its own (the first N free from 100 on, printed on its
// standard output, as Xvfb's -displayfd does), relays its one client's connection to the X
// server whose socket it is given, and on SIGUSR1 shuts the reading side of the client's
// connection: the client's next write fails with EPIPE (and raises SIGPIPE in the client). What
// the client wrote before that moment still goes to the server, and the server's answers still
// come back: so a client that was waiting for room to write gets it, and a client that was
// waiting for a reply gets it, and both fail on their next write rather than waiting forever
// for a relay that no longer reads. (A server that stops reading and stays connected, a frozen
// one, would hold the client as it holds every X client: that is not what this display shows.)
// It ends on SIGTERM or SIGINT, when the client has gone, or when the server closes the
// connection.
// Usage: half_closed_display SOCKET   (the X server's socket, e.g. /tmp/.X11-unix/X5)
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// A file descriptor, closed with its owner.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }

private:
    int fd_;
};

// A local socket's address and its length: a path, or with `abstract` a name in the abstract
// namespace (no file; its length ends the name).
struct Address {
    sockaddr_un un{};
    socklen_t length = 0;
};
Address AddressOf(std::string_view name, bool abstract) {
    Address address;
    address.un.sun_family = AF_UNIX;
    const std::size_t at = abstract ? 1 : 0;
    std::memcpy(address.un.sun_path + at, name.data(), name.size());
    address.length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + at + name.size() + (1 - at));
    return address;
}

// Sends all of `size` bytes at `bytes` to `to`; false once the connection is gone.
bool SendAll(int to, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t sent = send(to, bytes, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

// Passes on what waits on `from` to `to`: the count of bytes passed, 0 at the end of what
// `from` sends, -1 when `from` or `to` failed.
ssize_t Relay(int from, int to) {
    std::array<char, 65536> buffer;
    const ssize_t got = recv(from, buffer.data(), buffer.size(), 0);
    if (got <= 0) {
        return got;
    }
    return SendAll(to, buffer.data(), static_cast<std::size_t>(got)) ? got : -1;
}

int Fail(std::string_view what) {
    std::fprintf(stderr, "half_closed_display: %.*s: %s\n", static_cast<int>(what.size()),
                 what.data(), std::strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("Usage: half_closed_display SOCKET\n", stderr);
        return 2;
    }
    const std::string_view serverPath = argv[1];
    if (serverPath.size() >= sizeof(sockaddr_un::sun_path)) {
        std::fputs("half_closed_display: the socket's path is too long\n", stderr);
        return 2;
    }
    // The signals come through a descriptor, polled with the connections.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGUSR1);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    const Descriptor signalled(signalfd(-1, &signals, SFD_CLOEXEC));
    const Descriptor listener(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!signalled.Valid() || !listener.Valid()) {
        return Fail("no descriptors");
    }
    // A display number whose abstract socket no server holds; an X server started later finds
    // it taken and chooses another.
    int display = 100;
    for (;; ++display) {
        const Address address = AddressOf("/tmp/.X11-unix/X" + std::to_string(display), true);
        if (bind(listener.Get(), reinterpret_cast<const sockaddr*>(&address.un), address.length) ==
            0) {
            break;
        }
        if (errno != EADDRINUSE || display == 999) {
            return Fail("no display number");
        }
    }
    if (listen(listener.Get(), 1) != 0) {
        return Fail("listen");
    }
    std::printf("%d\n", display);
    std::fflush(stdout);

    // The one client, or the end.
    std::array<pollfd, 2> waiting{{{signalled.Get(), POLLIN, 0}, {listener.Get(), POLLIN, 0}}};
    while (poll(waiting.data(), waiting.size(), -1) < 0) {
        if (errno != EINTR) {
            return Fail("poll");
        }
    }
    if ((waiting[0].revents & POLLIN) != 0) {
        return 0;
    }
    const Descriptor client(accept4(listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    const Descriptor server(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const Address serverAddress = AddressOf(serverPath, false);
    if (!client.Valid() || !server.Valid() ||
        connect(server.Get(), reinterpret_cast<const sockaddr*>(&serverAddress.un),
                serverAddress.length) != 0) {
        return Fail("no connection to the client or to the X server at " + std::string(serverPath));
    }

    // After the reading side is shut, what the client wrote before is still read and passed on,
    // until the end of it; then the client's side is watched only for the client's end.
    bool closed = false;
    bool drained = false;
    while (true) {
        std::array<pollfd, 3> ends{{{signalled.Get(), POLLIN, 0},
                                    {client.Get(), static_cast<short>(drained ? 0 : POLLIN), 0},
                                    {server.Get(), POLLIN, 0}}};
        if (poll(ends.data(), ends.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Fail("poll");
        }
        if ((ends[0].revents & POLLIN) != 0) {
            signalfd_siginfo info{};
            if (read(signalled.Get(), &info, sizeof info) != sizeof info ||
                info.ssi_signo != SIGUSR1) {
                return 0;
            }
            shutdown(client.Get(), SHUT_RD);
            closed = true;
            continue;
        }
        const short clientEvents = ends[1].revents;
        if (drained && (clientEvents & (POLLHUP | POLLERR)) != 0) {
            return 0;
        }
        if (!drained && clientEvents != 0) {
            const ssize_t passed = Relay(client.Get(), server.Get());
            if (passed < 0 || (passed == 0 && !closed)) {
                return 0;
            }
            drained = passed == 0;
        }
        if (ends[2].revents != 0 && Relay(server.Get(), client.Get()) <= 0) {
            return 0;
        }
    }
}
