// The error stream kept in memory for a while, and passed on afterwards.
#include "classic/linux/ErrorStream.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace classic {

namespace {

// Swaps descriptor 2 for a memory file, so writes that bypass stdio are caught too, then restores
// it and replays the text. KeepErrorStream leaves both descriptors here for ReleaseErrorStream. A
// negative keptStderr means nothing is kept, so a second release does nothing.
int savedStderr = -1;
int keptStderr = -1;

} // namespace

void KeepErrorStream() {
    std::fflush(stderr);
    keptStderr = memfd_create("igra-start-up", MFD_CLOEXEC);
    if (keptStderr < 0) {
        return;
    }
    savedStderr = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (savedStderr < 0 || dup2(keptStderr, STDERR_FILENO) < 0) {
        if (savedStderr >= 0) {
            close(savedStderr);
        }
        close(keptStderr);
        keptStderr = -1;
    }
}

void ReleaseErrorStream(bool dropBlankLines) {
    if (keptStderr < 0) {
        return;
    }
    // Flushed before the switch back, so buffered text joins the kept text in order.
    std::fflush(stderr);
    dup2(savedStderr, STDERR_FILENO);
    close(savedStderr);
    std::string text;
    std::array<char, 4096> buffer{};
    for (off_t at = 0;;) {
        // Descriptor 2 shared this file's offset, now past the written text; pread starts from 0
        // regardless.
        const ssize_t got = pread(keptStderr, buffer.data(), buffer.size(), at);
        if (got <= 0) {
            break;
        }
        text.append(buffer.data(), static_cast<std::size_t>(got));
        at += got;
    }
    close(keptStderr);
    keptStderr = -1;
    if (dropBlankLines) {
        std::string lines;
        for (std::size_t begin = 0; begin < text.size();) {
            // Without a final newline, find gives npos and min caps it at the size: "a\n \nb"
            // becomes "a\nb\n".
            const std::size_t end = std::min(text.find('\n', begin), text.size());
            const std::string_view line(text.data() + begin, end - begin);
            if (line.find_first_not_of(" \t\r") != std::string_view::npos) {
                lines.append(line).push_back('\n');
            }
            begin = end + 1;
        }
        text.swap(lines);
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

} // namespace classic
