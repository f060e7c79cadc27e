// Functions of the C library that the libraries linked into the X11 program ask for, and that
// glibc has only had since 2.35 (_dl_find_object), 2.36 (arc4random) and 2.38 (__isoc23_strtoul),
// defined here from older ones, so that the file runs on every glibc since 2.34 (Ubuntu 22.04,
// RHEL 9) whichever glibc it was built against. They are linked into the program itself, where
// the libraries' references find them before the system's, and hidden from the libraries the
// system loads, which keep the system's own. The C++ runtime's exception unwinder
// asks _dl_find_object where an address's object keeps its unwinding tables; its
// std::random_device's default source is arc4random (the game uses neither directly); libxcb
// and the C++ runtime built against glibc 2.38 or later read decimal numbers (the display's,
// the runtime's tunables from the environment) with __isoc23_strtoul.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>

// strtoul as every glibc has it: a program compiled against glibc 2.38 or later would otherwise
// call __isoc23_strtoul under this name, the function defined below.
extern "C" unsigned long ClassicStrtoul(const char* text, char** end, int base) noexcept
    __asm__("strtoul");

namespace {

// What the search of the loaded objects for one address found.
struct Search {
    std::uintptr_t address;
    dl_find_object* result;
    bool found;
};

// Called for each loaded object: when one of its loaded segments holds the address, records the
// extent of all its loaded segments and where its unwinding table's header is.
int Visit(dl_phdr_info* info, std::size_t /*size*/, void* data) {
    auto& search = *static_cast<Search*>(data);
    bool holds = false;
    std::uintptr_t start = UINTPTR_MAX;
    std::uintptr_t end = 0;
    void* frames = nullptr;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        const std::uintptr_t from = info->dlpi_addr + segment.p_vaddr;
        if (segment.p_type == PT_LOAD) {
            const std::uintptr_t to = from + segment.p_memsz;
            holds = holds || (search.address >= from && search.address < to);
            start = from < start ? from : start;
            end = to > end ? to : end;
        } else if (segment.p_type == PT_GNU_EH_FRAME) {
            frames = reinterpret_cast<void*>(from);
        }
    }
    if (!holds) {
        return 0;
    }
    *search.result = {};
    search.result->dlfo_map_start = reinterpret_cast<void*>(start);
    search.result->dlfo_map_end = reinterpret_cast<void*>(end);
    search.result->dlfo_eh_frame = frames;
    search.found = true;
    return 1;
}

} // namespace

extern "C" {

// The loaded object that holds `address`: 0 with `result` filled in, or -1 when none does.
[[gnu::visibility("hidden")]] int _dl_find_object(void* address, dl_find_object* result) noexcept {
    Search search{reinterpret_cast<std::uintptr_t>(address), result, false};
    dl_iterate_phdr(Visit, &search);
    return search.found ? 0 : -1;
}

// A random number from the kernel's entropy pool; should that fail (a kernel older than 3.17),
// from the clock, mixed.
[[gnu::visibility("hidden")]] std::uint32_t arc4random() noexcept {
    std::uint32_t value = 0;
    if (getentropy(&value, sizeof value) == 0) {
        return value;
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::uint64_t mixed = static_cast<std::uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15u ^
                          static_cast<std::uint64_t>(now.tv_sec);
    mixed ^= mixed >> 29;
    return static_cast<std::uint32_t>(mixed);
}

// strtoul as C23 has it, which differs from the older one only in reading "0b" before binary
// digits when the base is 0 or 2: its callers here read decimal numbers only.
[[gnu::visibility("hidden")]] unsigned long __isoc23_strtoul(const char* text, char** end,
                                                             int base) noexcept {
    return ClassicStrtoul(text, end, base);
}

} // extern "C"
