// A display that stops reading its client: what a client sees when its X server goes away while
// it writes, made to happen at a moment of the test's choosing. It takes display :N on an
// abstract socket of its own (the first N free from 100 on, printed on its standard output, as
// Xvfb's -displayfd does), relays its one client's connection to the X server whose socket it is
// given, and on SIGUSR1 shuts the reading side of the client's connection: the client's next
// write fails with EPIPE and raises SIGPIPE in the client, as a write to a server that has closed
// its end does. It ends on SIGTERM or SIGINT, when the client has gone, or when the server closes
// the connection.
// Usage: deaf_display SOCKET   (the X server's socket, e.g. /tmp/.X11-unix/X5)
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

// Passes on what waits on `from` to `to`; false once either end is closed.
bool Relay(int from, int to) {
    std::array<char, 65536> buffer;
    const ssize_t got = recv(from, buffer.data(), buffer.size(), 0);
    return got > 0 && SendAll(to, buffer.data(), static_cast<std::size_t>(got));
}

int Fail(const char* what) {
    std::fprintf(stderr, "deaf_display: %s: %s\n", what, std::strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("Usage: deaf_display SOCKET\n", stderr);
        return 2;
    }
    const std::string_view serverPath = argv[1];
    if (serverPath.size() >= sizeof(sockaddr_un::sun_path)) {
        std::fputs("deaf_display: the socket's path is too long\n", stderr);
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
        return Fail("no connection");
    }

    bool deaf = false;
    while (true) {
        // Deaf, the client's side is watched only for its end.
        std::array<pollfd, 3> ends{{{signalled.Get(), POLLIN, 0},
                                    {client.Get(), static_cast<short>(deaf ? 0 : POLLIN), 0},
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
            deaf = true;
            continue;
        }
        const short clientEvents = ends[1].revents;
        if (deaf && (clientEvents & (POLLHUP | POLLERR)) != 0) {
            return 0;
        }
        if (!deaf && clientEvents != 0 && !Relay(client.Get(), server.Get())) {
            return 0;
        }
        if (ends[2].revents != 0 && !Relay(server.Get(), client.Get())) {
            return 0;
        }
    }
}
