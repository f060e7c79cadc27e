// Command-line tool: draws the game's pictures and writes them as PNG files into a folder.
#include "pictures/Pictures.h"

#include <QDir>
#include <QImage>
#include <QString>

#include <cstdio>
#include <utility>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: drawpictures OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "drawpictures: cannot create %s\n", argv[1]);
        return 1;
    }
    const std::vector<std::pair<const char*, QImage>> files = {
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
    };
    for (const auto& [name, image] : files) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "drawpictures: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
