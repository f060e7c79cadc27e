// The embedded pictures on Win32: BMP files in the executable's resources, named after the
// picture ("coin.png" is COIN, and COIN_2X at twice the resolution).
#include "classic/Window.h"
#include "classic/soft/Raster.h"
#include "classic/win32/Text.h"

#include <algorithm>
#include <cwctype>
#include <span>
#include <string>

#include <windows.h>

namespace classic {

namespace {

// The picture file `stem` (e.g. "coin@2x"), decoded from the resource of that name in capitals
// with "@" as "_" (COIN_2X).
Raster FindBitmapResource(std::string_view stem) {
    std::wstring resource = win32::Wide(stem);
    std::transform(resource.begin(), resource.end(), resource.begin(),
                   [](wchar_t c) { return c == L'@' ? L'_' : static_cast<wchar_t>(towupper(c)); });
    const HMODULE module = GetModuleHandleW(nullptr);
    const HRSRC found = FindResourceW(module, resource.c_str(), MAKEINTRESOURCEW(10)); // RCDATA
    if (found == nullptr) {
        return {};
    }
    const auto* bytes = static_cast<const std::uint8_t*>(LockResource(LoadResource(module, found)));
    if (bytes == nullptr) {
        return {};
    }
    return DecodeBmp(std::span(bytes, SizeofResource(module, found)));
}

} // namespace

std::unique_ptr<Picture> LoadPicture(std::string_view name, bool transparent) {
    return LoadSoftPicture(name, transparent, FindBitmapResource);
}

} // namespace classic
