// Two functions of the C library that the C++ runtime linked into the portable file asks for, and
// that glibc has only had since 2.35 (_dl_find_object) and 2.36 (arc4random), defined here from
// older ones, so that the file runs on every glibc since 2.34 (Ubuntu 22.04, RHEL 9). They are
// linked into the program itself, where the runtime's references find them before the system's.
// The exception unwinder asks _dl_find_object where an address's object keeps its unwinding
// tables; std::random_device's default source is arc4random (the game uses neither directly).
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>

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
int _dl_find_object(void* address, dl_find_object* result) noexcept {
    Search search{reinterpret_cast<std::uintptr_t>(address), result, false};
    dl_iterate_phdr(Visit, &search);
    return search.found ? 0 : -1;
}

// A random number from the kernel's entropy pool; should that fail (a kernel older than 3.17),
// from the clock, mixed.
std::uint32_t arc4random() noexcept {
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

} // extern "C"
