// The lookup of an embedded file by its name without the extension.
#include "classic/soft/Embedded.h"

namespace classic {

const EmbeddedFile* FindEmbeddedFile(std::string_view stem) {
    for (const EmbeddedFile& file : EmbeddedFiles()) {
        if (file.name.substr(0, file.name.rfind('.')) == stem) {
            return &file;
        }
    }
    return nullptr;
}

} // namespace classic
