// The embedded pictures on Win32: BMP files in the executable's resources, named after the
// picture ("coin.png" is COIN, and COIN_2X at twice the resolution).
#include "classic/Window.h"
#include "classic/soft/Raster.h"
#include "classic/win32/Text.h"

#include <algorithm>
#include <cctype>
#include <span>
#include <string>

#include <windows.h>

namespace classic {

namespace {

// The resource name of picture `name` with `suffix`: the name before its extension, in
// capitals.
std::string ResourceName(std::string_view name, std::string_view suffix) {
    std::string base(name.substr(0, name.find('.')));
    std::transform(base.begin(), base.end(), base.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return base + std::string(suffix);
}

Raster LoadBitmapResource(const std::string& resource) {
    const HMODULE module = GetModuleHandleW(nullptr);
    const HRSRC found =
        FindResourceW(module, win32::Wide(resource).c_str(), MAKEINTRESOURCEW(10)); // RCDATA
    if (found == nullptr) {
        return {};
    }
    const HGLOBAL loaded = LoadResource(module, found);
    const auto* bytes = static_cast<const std::uint8_t*>(LockResource(loaded));
    if (bytes == nullptr) {
        return {};
    }
    return DecodeBmp(std::span(bytes, SizeofResource(module, found)));
}

} // namespace

std::unique_ptr<Picture> LoadPicture(std::string_view name, bool transparent) {
    Raster single = LoadBitmapResource(ResourceName(name, ""));
    if (single.pixels.empty()) {
        return nullptr;
    }
    return std::make_unique<SoftPicture>(
        std::move(single), LoadBitmapResource(ResourceName(name, "_2X")), transparent);
}

} // namespace classic
