// UTF-8 and the UTF-16 of Windows' wide-character functions. Internal to the Win32 side.
#pragma once

#include <string>
#include <string_view>

namespace classic::win32 {

// The UTF-16 form of UTF-8 `text`.
std::wstring Wide(std::string_view text);

// The UTF-8 form of UTF-16 `text`.
std::string Utf8(std::wstring_view text);

} // namespace classic::win32
