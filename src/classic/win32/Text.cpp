// UTF-8 to UTF-16 and back with the system's conversions.
#include "classic/win32/Text.h"

#include <windows.h>

namespace classic::win32 {

std::wstring Wide(std::string_view text) {
    const int size = static_cast<int>(text.size());
    // With no output buffer this call only measures. The size is passed explicitly, so no
    // terminator is counted: the two bytes of "é" give 1, and empty text gives 0.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string Utf8(std::wstring_view text) {
    const int size = static_cast<int>(text.size());
    // The length is in bytes, not characters: the one UTF-16 unit of "é" gives 2.
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

} // namespace classic::win32
