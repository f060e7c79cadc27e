// Command-line tool: draws the game's pictures and writes them into a folder, as PNG files for
// the Qt build and the hosted page (its web app icons) and as BMP files and the ICO program icon
// for the Windows build.
#include "pictures/Pictures.h"
#include "pictures/WindowsFormats.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

#include <cstdio>
#include <utility>
#include <vector>

namespace {

// Writes `bytes` to `path`, replacing the file; false when that fails.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // The && chain stops at the first step that fails. QFile buffers its output, so a full count
    // from write() can still hide a disk error, which flush() brings out here; a short write or -1
    // fails the size comparison.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size() && file.flush();
}

} // namespace

int main(int argc, char** argv) {
    // Wrong usage exits with 2, while a folder or file that can't be written exits with 1, so a
    // calling build step can tell them apart.
    if (argc != 2) {
        std::fprintf(stderr, "usage: drawpictures OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // mkpath() also creates missing parent folders; a folder that already exists is used as it is.
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "drawpictures: cannot create %s\n", argv[1]);
        return 1;
    }
    const std::vector<std::pair<const char*, QImage>> images = {
        {"coin.png", pictures::DrawCoin()},
        {"hat.png", pictures::DrawHat()},
        {"start.png", pictures::DrawStartButton()},
        {"icon.png", pictures::DrawIcon()},
        {"coin@2x.png", pictures::DrawCoin(2)},
        {"hat@2x.png", pictures::DrawHat(2)},
        {"start@2x.png", pictures::DrawStartButton(2)},
        {"icon-48.png", pictures::DrawSmoothIcon(48)},
        {"icon-64.png", pictures::DrawSmoothIcon(64)},
        {"icon-128.png", pictures::DrawSmoothIcon(128)},
        {"icon-256.png", pictures::DrawSmoothIcon(256)},
        {"icon-192.png", pictures::DrawSmoothIcon(192)},
        {"icon-512.png", pictures::DrawSmoothIcon(512)},
        {"icon-maskable-512.png", pictures::DrawMaskableIcon(512)},
    };
    for (const auto& [name, image] : images) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        // The first failure ends the run, leaving the files written before it in the folder.
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "drawpictures: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }

    // These are complete file contents encoded in memory, so they go out as raw bytes and not
    // through QImage::save().
    const std::vector<std::pair<const char*, QByteArray>> files = {
        {"coin.bmp", pictures::BmpFile(pictures::DrawCoin())},
        {"hat.bmp", pictures::BmpFile(pictures::DrawHat())},
        {"start.bmp", pictures::BmpFile(pictures::DrawStartButton())},
        {"coin@2x.bmp", pictures::BmpFile(pictures::DrawCoin(2))},
        {"hat@2x.bmp", pictures::BmpFile(pictures::DrawHat(2))},
        {"start@2x.bmp", pictures::BmpFile(pictures::DrawStartButton(2))},
        {"igra.ico", pictures::ProgramIconFile()},
    };
    for (const auto& [name, bytes] : files) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        if (!WriteFile(path, bytes)) {
            std::fprintf(stderr, "drawpictures: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
