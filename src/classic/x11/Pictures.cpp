// The embedded pictures on X: BMP files compiled into the program ("coin.png" names coin.bmp and,
// at twice the resolution, coin@2x.bmp), and the program's icon from the embedded igra.ico.
#include "classic/Window.h"
#include "classic/soft/Embedded.h"
#include "classic/soft/Raster.h"
#include "classic/x11/Display.h"

namespace classic {

std::unique_ptr<Picture> LoadPicture(std::string_view name, bool transparent) {
    return LoadSoftPicture(name, transparent, FindEmbeddedBmp);
}

namespace x11 {

std::vector<std::uint32_t> IconProperty() {
    std::vector<std::uint32_t> property;
    for (const IconPicture& picture : EmbeddedIcon()) {
        property.push_back(picture.side);
        property.push_back(picture.side);
        property.insert(property.end(), picture.pixels.begin(), picture.pixels.end());
    }
    return property;
}

} // namespace x11

} // namespace classic
