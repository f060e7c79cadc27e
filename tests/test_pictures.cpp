// Tests of the game's pictures: drawn images, embedded resources and the files in assets/.
#include "pictures/Pictures.h"
#include "pictures/WindowsFormats.h"

#include "classic/soft/Embedded.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr QRgb kMagenta = qRgb(255, 0, 255);
constexpr QRgb kYellow = qRgb(255, 255, 0);

// A pinkish colour that would show as a fringe on white: red and blue both well above green.
bool IsMagentaTint(QRgb c) {
    return qRed(c) - qGreen(c) >= 40 && qBlue(c) - qGreen(c) >= 40;
}

bool IsNearWhite(QRgb c) {
    return qRed(c) >= 235 && qGreen(c) >= 235 && qBlue(c) >= 235;
}

int Brightness(QRgb c) {
    return qRed(c) + qGreen(c) + qBlue(c);
}

// Largest channel difference between two colours.
int Distance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

QRgb Lerp(QRgb a, QRgb b, double t) {
    const auto mix = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return qRgb(mix(qRed(a), qRed(b)), mix(qGreen(a), qGreen(b)), mix(qBlue(a), qBlue(b)));
}

// A 4-connected region of pixels: its size, its centre and its bounding box.
struct Region {
    int area = 0;
    QPointF centre;
    QRect bounds;
};

// The 4-connected regions of the pixels that `inside` accepts.
std::vector<Region> Regions(const QImage& image, const std::function<bool(QRgb)>& inside) {
    const int w = image.width();
    const int h = image.height();
    std::vector<char> seen(size_t(w) * h, 0);
    std::vector<Region> regions;
    for (int y0 = 0; y0 < h; ++y0) {
        for (int x0 = 0; x0 < w; ++x0) {
            if (seen[size_t(y0) * w + x0] || !inside(image.pixel(x0, y0))) {
                continue;
            }
            Region region;
            QPointF sum;
            std::vector<QPoint> todo = {{x0, y0}};
            seen[size_t(y0) * w + x0] = 1;
            while (!todo.empty()) {
                const QPoint p = todo.back();
                todo.pop_back();
                ++region.area;
                sum += p;
                region.bounds |= QRect(p, QSize(1, 1));
                for (const QPoint n :
                     {p + QPoint(1, 0), p - QPoint(1, 0), p + QPoint(0, 1), p - QPoint(0, 1)}) {
                    if (n.x() >= 0 && n.y() >= 0 && n.x() < w && n.y() < h &&
                        !seen[size_t(n.y()) * w + n.x()] && inside(image.pixel(n))) {
                        seen[size_t(n.y()) * w + n.x()] = 1;
                        todo.push_back(n);
                    }
                }
            }
            region.centre = sum / region.area;
            regions.push_back(region);
        }
    }
    return regions;
}

// Number of magenta pixels that cannot be reached from the border through magenta pixels.
int EnclosedMagenta(const QImage& image) {
    int enclosed = 0;
    for (const Region& region : Regions(image, [](QRgb c) { return c == kMagenta; })) {
        // A region reaches the border exactly when its bounding box touches it.
        if (image.rect().adjusted(1, 1, -1, -1).contains(region.bounds)) {
            enclosed += region.area;
        }
    }
    return enclosed;
}

// Copies `picture` pixel for pixel to `at` on `canvas`; when `keyed`, pixels of its
// bottom-left colour are left out, as the game draws its transparent hats.
void Paste(QImage& canvas, const QImage& picture, QPoint at, bool keyed) {
    const QRgb key = picture.pixel(0, picture.height() - 1);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            if (!(keyed && c == key) && canvas.rect().contains(at + QPoint(x, y))) {
                canvas.setPixel(at + QPoint(x, y), c);
            }
        }
    }
}

QImage FromAssets(const char* name) {
    return QImage(QDir(ASSETS_DIR).filePath(name));
}

// The picture the program embeds for assets/ file `name` ("coin.png" is the embedded coin.bmp;
// "icon.png" is the embedded icon's 32-pixel picture), as Qt reads it; a null image when none is
// embedded.
QImage Embedded(const QString& name) {
    const QString stem = name.left(name.lastIndexOf(u'.'));
    if (stem == u"icon") {
        for (const classic::IconPicture& picture : classic::EmbeddedIcon()) {
            if (picture.side == 32) {
                return QImage(reinterpret_cast<const uchar*>(picture.pixels.data()), 32, 32,
                              QImage::Format_ARGB32)
                    .copy();
            }
        }
        return {};
    }
    const classic::EmbeddedFile* const file = classic::FindEmbeddedFile(stem.toStdString());
    if (file == nullptr) {
        return {};
    }
    QImage picture = QImage::fromData(file->bytes.data(), static_cast<int>(file->bytes.size()));
    // As Qt reads a file named "NAME@2x": two device pixels per pixel.
    picture.setDevicePixelRatio(stem.endsWith(u"@2x") ? 2 : 1);
    return picture;
}

// Adds rows "drawn", "embedded" and their @2x twins (when `twoX`) with picture and scale.
void AddPictureRows(const std::function<QImage(int)>& draw, const char* name, bool twoX) {
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<int>("scale");
    QTest::newRow("drawn") << draw(1) << 1;
    QTest::newRow("embedded") << Embedded(name) << 1;
    if (twoX) {
        const QString doubled = QString::fromLatin1(name).replace(".png", "@2x.png");
        QTest::newRow("drawn@2x") << draw(2) << 2;
        QTest::newRow("embedded@2x") << Embedded(doubled) << 2;
    }
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The little-endian number of `size` bytes at `at` in `bytes` (0 past the end).
quint32 Le(const QByteArray& bytes, qsizetype at, int size) {
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | (at + i < bytes.size() ? quint8(bytes[at + i]) : 0u);
    }
    return value;
}

// One picture of an ICO file as its directory describes it, with its data.
struct IconEntry {
    int width = 0;
    int height = 0;
    int paletteSize = 0;
    int planes = 0;
    int bits = 0;
    QByteArray data;
};

// The pictures of an ICO file, in directory order; empty when the file is not a well-formed
// icon file (wrong header, or data outside the file).
std::vector<IconEntry> IconEntries(const QByteArray& file) {
    if (Le(file, 0, 2) != 0 || Le(file, 2, 2) != 1) {
        return {};
    }
    std::vector<IconEntry> entries;
    const int count = int(Le(file, 4, 2));
    for (int i = 0; i < count; ++i) {
        const qsizetype at = 6 + 16 * i;
        const quint32 size = Le(file, at + 8, 4);
        const quint32 offset = Le(file, at + 12, 4);
        if (at + 16 > file.size() || offset + qsizetype(size) > file.size()) {
            return {};
        }
        // A side of 256 is written as 0.
        entries.push_back({Le(file, at, 1) == 0 ? 256 : int(Le(file, at, 1)),
                           Le(file, at + 1, 1) == 0 ? 256 : int(Le(file, at + 1, 1)),
                           int(Le(file, at + 2, 1)), int(Le(file, at + 4, 2)),
                           int(Le(file, at + 6, 2)), file.mid(offset, size)});
    }
    return entries;
}

// Bit x of row y (top-down) of the 1-bit AND mask that ends a w x h icon DIB.
bool MaskBit(const IconEntry& entry, int x, int y) {
    const int w = entry.width;
    const int h = entry.height;
    const qsizetype rowBytes = (w + 31) / 32 * 4;
    const qsizetype start = entry.data.size() - rowBytes * h;
    return (quint8(entry.data[start + (h - 1 - y) * rowBytes + x / 8]) >> (7 - x % 8)) & 1;
}

// Each picture of an image file as Qt's reader decodes it, as ARGB32 premultiplied (the form in
// which Qt's ICO reader gives 32-bit pictures).
QList<QImage> Decoded(QIODevice* device) {
    QImageReader reader(device);
    QList<QImage> images;
    for (int i = 0; i < std::max(1, reader.imageCount()); ++i) {
        if (reader.imageCount() > 1 && !reader.jumpToImage(i)) {
            return {};
        }
        images.append(reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    return images;
}

QList<QImage> DecodedFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? Decoded(&file) : QList<QImage>();
}

QList<QImage> DecodedBytes(QByteArray bytes) {
    QBuffer buffer(&bytes);
    return buffer.open(QIODevice::ReadOnly) ? Decoded(&buffer) : QList<QImage>();
}

// Whether the drawings must equal the committed pictures exactly: on x86-64, where they are
// drawn and committed. Qt's gradient code rounds semi-transparent gradients a level or two
// differently on other processors (aarch64's vector code), so there a drawing may differ from
// a committed picture by at most kDrawingLevels per channel in at most one pixel in
// kDrawingShare, and never in the key colour. The game embeds the committed files, so every
// build shows the same pixels; an actual change of a drawing still shows everywhere.
bool ExactDrawing(const QString& architecture = QSysInfo::buildCpuArchitecture()) {
    return architecture == QLatin1String("x86_64");
}
constexpr int kDrawingLevels = 2;
constexpr int kDrawingShare = 100;

// Empty when `drawn` matches the committed picture `file` as above; otherwise what differs.
QString DrawingDifference(const QImage& drawn, const QImage& file, bool exact = ExactDrawing()) {
    const QImage a = drawn.convertToFormat(QImage::Format_ARGB32);
    const QImage b = file.convertToFormat(QImage::Format_ARGB32);
    if (a.size() != b.size()) {
        return QString("sizes differ: %1x%2 drawn, %3x%4 committed")
            .arg(a.width())
            .arg(a.height())
            .arg(b.width())
            .arg(b.height());
    }
    int differing = 0;
    int levels = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (p == q) {
                continue;
            }
            if (!exact && (p == kMagenta || q == kMagenta)) {
                return QString("the key colour differs at %1,%2").arg(x).arg(y);
            }
            ++differing;
            levels = std::max({levels, Distance(p, q), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    const bool close = differing == 0 ||
                       (!exact && levels <= kDrawingLevels &&
                        qsizetype(differing) * kDrawingShare <= qsizetype(a.width()) * a.height());
    return close ? QString()
                 : QString("%1 pixels differ, by up to %2 levels").arg(differing).arg(levels);
}

// A 20 x 10 picture of a grey ground with the key colour in its first row.
QImage ComparisonGround() {
    QImage image(20, 10, QImage::Format_ARGB32);
    image.fill(qRgb(120, 130, 140));
    for (int x = 0; x < 20; ++x) {
        image.setPixel(x, 0, kMagenta);
    }
    return image;
}

// Runs `program` with `argument` and returns its exit status, or -1 when it could not be
// started, ended by a signal or ran longer than `limit` (then it is killed). posix_spawn
// rather than QProcess: Qt 6.4 starts children with clone(CLONE_PIDFD), which qemu's user
// mode (7.2, Debian 12) rejects, and this test also runs on arm64 under qemu.
int Run(const char* program, const QString& argument, std::chrono::seconds limit) {
    const QByteArray arg = argument.toLocal8Bit();
    char* argv[] = {const_cast<char*>(program), const_cast<char*>(arg.constData()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) {
        return -1;
    }
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

class TestPictures : public QObject {
    Q_OBJECT

private slots:
    void coin_data() { AddPictureRows(pictures::DrawCoin, "coin.png", true); }
    void coin();
    void hat_data() { AddPictureRows(pictures::DrawHat, "hat.png", true); }
    void hat();
    void hatLayout_data() { AddPictureRows(pictures::DrawHat, "hat.png", true); }
    void hatLayout();
    void startButton_data() { AddPictureRows(pictures::DrawStartButton, "start.png", true); }
    void startButton();
    void icon_data();
    void icon();
    void smoothIcon_data();
    void smoothIcon();
    void maskableIcon();
    void loweredHatHidesCoin_data();
    void loweredHatHidesCoin();
    void overlappingHatsShowNoPink();
    void filesMatchDrawing_data();
    void filesMatchDrawing();
    void bmpFiles_data();
    void bmpFiles();
    void programIcon_data();
    void programIcon();
    void iconFileOddSizes();
    void windowsFormatsRejectBadInput();
    void toolRewritesTheSameFiles();
    void drawingComparison_data();
    void drawingComparison();
};

void TestPictures::coin() {
    QFETCH(QImage, picture);
    QFETCH(int, scale);
    QCOMPARE(picture.size(), QSize(80 * scale, 80 * scale));
    QCOMPARE(picture.format(), QImage::Format_RGB32);

    const double centre = (80 * scale - 1) / 2.0;
    int specks = 0;
    int deep = 0;
    int bright = 0;
    long sum[3] = {0, 0, 0};
    int inner = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            const double r = std::hypot(x - centre, y - centre) / scale;
            if (r > 40.5) {
                QVERIFY2(IsNearWhite(c), qPrintable(QString("ground at %1,%2").arg(x).arg(y)));
                specks += c != qRgb(255, 255, 255);
            } else if (r < 37.5) {
                // Gold throughout: red over green over blue, within the relief's range.
                QVERIFY2(qRed(c) >= qGreen(c) && qGreen(c) > qBlue(c) && qRed(c) >= 85 &&
                             qGreen(c) <= 215 && qBlue(c) <= 140,
                         qPrintable(QString("gold at %1,%2").arg(x).arg(y)));
                deep += Distance(c, qRgb(90, 40, 8)) <= 30;
                bright += Distance(c, qRgb(255, 207, 132)) <= 20;
                sum[0] += qRed(c);
                sum[1] += qGreen(c);
                sum[2] += qBlue(c);
                ++inner;
            }
        }
    }
    QVERIFY(specks >= 3);
    QVERIFY(deep > 0);
    QVERIFY(bright > 0);
    const QRgb mean = qRgb(int(sum[0] / inner), int(sum[1] / inner), int(sum[2] / inner));
    QVERIFY2(Distance(mean, qRgb(214, 158, 74)) <= 30, qPrintable(QString::number(mean, 16)));

    // The disc touches the middle of each edge, softened there rather than cut off.
    for (const QPoint p : {QPoint(40, 0), QPoint(0, 40), QPoint(40, 79), QPoint(79, 39)}) {
        const QRgb c = picture.pixel(p * scale);
        QVERIFY2(Brightness(c) < 3 * 255 && qBlue(c) > 120, qPrintable(QString::number(c, 16)));
    }
}

void TestPictures::hat() {
    QFETCH(QImage, picture);
    QFETCH(int, scale);
    QCOMPARE(picture.size(), QSize(174 * scale, 94 * scale));
    QCOMPARE(picture.format(), QImage::Format_RGB32);
    const int w = picture.width();
    const int h = picture.height();

    // The key colour frames the hat: top rows, left columns and the four corners.
    QCOMPARE(picture.pixel(0, h - 1), kMagenta);
    for (const QPoint corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(w - 1, h - 1)}) {
        QCOMPARE(picture.pixel(corner), kMagenta);
    }
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < scale; ++y) {
            QCOMPARE(picture.pixel(x, y), kMagenta);
        }
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < scale; ++x) {
            QCOMPARE(picture.pixel(x, y), kMagenta);
        }
    }
    QCOMPARE(EnclosedMagenta(picture), 0);

    int outline = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const QRgb c = picture.pixel(x, y);
            if (c == kMagenta) {
                continue;
            }
            QVERIFY2(!IsMagentaTint(c), qPrintable(QString("tint at %1,%2").arg(x).arg(y)));
            // Every hat pixel next to the background is part of the pale outline.
            const bool edge = picture.pixel(x - 1, y) == kMagenta ||
                              (x + 1 < w && picture.pixel(x + 1, y) == kMagenta) ||
                              picture.pixel(x, y - 1) == kMagenta ||
                              (y + 1 < h && picture.pixel(x, y + 1) == kMagenta);
            if (edge) {
                QVERIFY2(IsNearWhite(c), qPrintable(QString("outline at %1,%2").arg(x).arg(y)));
                ++outline;
            }
            // Solid wherever a lowered coin's disc could show.
        }
    }
    QVERIFY(outline > 300 * scale);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double r = std::hypot((x + 0.5) / scale - 87.0, (y + 0.5) / scale - 49.0);
            if (r <= 42.0) {
                QVERIFY2(picture.pixel(x, y) != kMagenta,
                         qPrintable(QString("hole at %1,%2").arg(x).arg(y)));
            }
        }
    }
}

void TestPictures::hatLayout() {
    QFETCH(QImage, picture);
    QFETCH(int, scale);
    // Design pixel (x, y), sampled at the middle of its block in a scaled picture.
    const auto at = [&](int x, int y) {
        return picture.pixel(x * scale + scale / 2, y * scale + scale / 2);
    };
    // Pale bluish white, unlike the grey body and the neutral outline.
    const auto isBand = [](QRgb c) {
        return qRed(c) >= 155 && qBlue(c) - qRed(c) >= 14 && qBlue(c) > qGreen(c);
    };

    // The band is lowest in the middle of the front, rows 66 to 76, and rises to both sides.
    const auto bandRows = [&](int x) {
        int top = -1;
        int bottom = -1;
        for (int y = 0; y < 94; ++y) {
            if (isBand(at(x, y))) {
                top = top < 0 ? y : top;
                bottom = y;
            }
        }
        return std::pair(top, bottom);
    };
    const auto [midTop, midBottom] = bandRows(88);
    QCOMPARE(midTop, 66);
    QCOMPARE(midBottom, 76);
    for (const int x : {40, 60, 115, 135}) {
        const auto [top, bottom] = bandRows(x);
        QVERIFY2(top < midTop && bottom < midBottom && bottom - top + 1 >= 11 &&
                     bottom - top + 1 <= 13,
                 qPrintable(QString("band at column %1: %2..%3").arg(x).arg(top).arg(bottom)));
    }
    QVERIFY(!isBand(at(30, bandRows(40).first + 5)));
    QVERIFY(!isBand(at(146, bandRows(135).first + 5)));

    // Brim: turned up at the far left, running under the band, pointed at the right edge.
    QVERIFY(at(1, 48) != kMagenta && at(1, 53) != kMagenta);
    for (int y = 78; y <= 92; ++y) {
        QVERIFY(at(88, y) != kMagenta && !isBand(at(88, y)));
    }
    std::vector<int> tipRows;
    for (int y = 0; y < 94; ++y) {
        if (at(173, y) != kMagenta) {
            tipRows.push_back(y);
        }
    }
    QVERIFY(!tipRows.empty());
    QVERIFY(tipRows.front() >= 82 && tipRows.back() <= 85);

    // Above the brim's upturn only the crown is drawn, never wider than columns 36 to 141.
    for (int y = 4; y <= 44; ++y) {
        for (int x = 0; x < 174; ++x) {
            if (at(x, y) != kMagenta) {
                QVERIFY2(x >= 36 && x <= 141, qPrintable(QString("%1,%2").arg(x).arg(y)));
            }
        }
    }

    // Charcoal body with mid-grey lit parts.
    int charcoal = 0;
    int lit = 0;
    for (int y = 0; y < 94; ++y) {
        for (int x = 0; x < 174; ++x) {
            charcoal += Distance(at(x, y), qRgb(48, 54, 57)) <= 12;
            lit += Distance(at(x, y), qRgb(108, 115, 122)) <= 12;
        }
    }
    QVERIFY2(charcoal > 1500, qPrintable(QString::number(charcoal)));
    QVERIFY2(lit > 300, qPrintable(QString::number(lit)));
}

void TestPictures::startButton() {
    QFETCH(QImage, picture);
    QFETCH(int, scale);
    QCOMPARE(picture.size(), QSize(128 * scale, 29 * scale));
    QCOMPARE(picture.format(), QImage::Format_RGB32);

    // Every output pixel of a design pixel's block has that design pixel's colour.
    const auto at = [&](int x, int y) {
        const QRgb c = picture.pixel(x * scale, y * scale);
        for (int dy = 0; dy < scale; ++dy) {
            for (int dx = 0; dx < scale; ++dx) {
                if (picture.pixel(x * scale + dx, y * scale + dy) != c) {
                    return qRgb(1, 2, 3);
                }
            }
        }
        return c;
    };

    for (int x = 0; x < 128; ++x) {
        QCOMPARE(at(x, 0), qRgb(255, 227, 231));
        QCOMPARE(at(x, 28), qRgb(255, 227, 231));
    }
    for (int x = 1; x < 127; ++x) {
        QCOMPARE(at(x, 1), qRgb(222, 113, 115));
        QCOMPARE(at(x, 27), qRgb(148, 32, 33));
    }
    for (int y = 2; y <= 26; ++y) {
        const QRgb expected = Lerp(qRgb(173, 36, 33), qRgb(222, 134, 132), (y - 2) / 24.0);
        for (const int x : {1, 20, 100, 126}) {
            QVERIFY2(Distance(at(x, y), expected) <= 1, qPrintable(QString::number(y)));
        }
    }
    for (int y = 1; y <= 27; ++y) {
        QVERIFY(Brightness(at(0, y)) > Brightness(at(1, y)));
        QVERIFY(Brightness(at(127, y)) < Brightness(at(126, y)));
    }

    // Unsmoothed yellow lettering filling exactly columns 40..88 and rows 10..20.
    QRect box;
    for (int y = 0; y < 29; ++y) {
        for (int x = 0; x < 128; ++x) {
            const QRgb c = at(x, y);
            if (c == kYellow) {
                box |= QRect(x, y, 1, 1);
            } else if (y >= 2 && y <= 26 && x >= 1 && x <= 126) {
                QVERIFY2(qGreen(c) < 140, qPrintable(QString("%1,%2").arg(x).arg(y)));
            }
        }
    }
    QCOMPARE(box, QRect(QPoint(40, 10), QPoint(88, 20)));

    // Across the stems' middle every yellow run is one stem, two design pixels wide.
    std::vector<int> runs;
    for (int x = 0; x < 128; ++x) {
        if (at(x, 17) == kYellow) {
            if (x == 0 || at(x - 1, 17) != kYellow) {
                runs.push_back(0);
            }
            ++runs.back();
        }
    }
    QCOMPARE(runs, std::vector<int>(6, 2));
}

void TestPictures::icon_data() {
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<bool>("drawn");
    QTest::newRow("drawn") << pictures::DrawIcon() << true;
    QTest::newRow("embedded") << Embedded("icon.png") << false;
}

void TestPictures::icon() {
    QFETCH(QImage, picture);
    QFETCH(bool, drawn);
    constexpr int size = 32;
    QCOMPARE(picture.size(), QSize(size, size));
    const QList<QRgb> standard = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
    if (drawn) {
        QCOMPARE(picture.format(), QImage::Format_Indexed8);
        QCOMPARE(picture.colorTable(), standard + QList<QRgb>{qRgba(0, 0, 0, 0)});
    }

    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    const int last = size - 1;
    QSet<QRgb> used;
    int red = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb c = argb.pixel(x, y);
            if (qAlpha(c) == 0) {
                continue;
            }
            QVERIFY2(qAlpha(c) == 255 && standard.contains(c), qPrintable(QString::number(c, 16)));
            used.insert(c);
            red += c == qRgb(255, 0, 0);
            // Outlined in black wherever the drawing meets the transparent surround.
            const auto clear = [&](int xx, int yy) {
                return xx < 0 || yy < 0 || xx >= size || yy >= size ||
                       qAlpha(argb.pixel(xx, yy)) == 0;
            };
            if (clear(x - 1, y) || clear(x + 1, y) || clear(x, y - 1) || clear(x, y + 1)) {
                QCOMPARE(c, qRgb(0, 0, 0));
            }
        }
    }
    const QSet<QRgb> expected = {qRgb(0, 0, 0),     qRgb(128, 0, 0),    qRgb(0, 128, 0),
                                 qRgb(0, 0, 128),   qRgb(255, 0, 0),    qRgb(0, 255, 0),
                                 qRgb(255, 0, 255), qRgb(255, 255, 255)};
    QCOMPARE(used, expected);
    // Red covers more than 120 of the 32 x 32 pixels.
    QVERIFY2(red > 120, qPrintable(QString::number(red)));
    for (const QPoint corner :
         {QPoint(0, 0), QPoint(last, 0), QPoint(0, last), QPoint(last, last)}) {
        QCOMPARE(qAlpha(argb.pixel(corner)), 0);
    }
}

void TestPictures::smoothIcon_data() {
    QTest::addColumn<int>("size");
    for (const int size : {48, 64, 128, 192, 256, 512}) {
        QTest::addRow("%d", size) << size;
    }
}

void TestPictures::smoothIcon() {
    QFETCH(int, size);
    const QImage icon = pictures::DrawSmoothIcon(size);
    QCOMPARE(icon.size(), QSize(size, size));
    QCOMPARE(icon.format(), QImage::Format_ARGB32);
    const auto alpha = [&](int x, int y) { return qAlpha(icon.pixel(x, y)); };

    // Fully transparent around the drawing: the whole outer ring of pixels.
    for (int i = 0; i < size; ++i) {
        for (const QPoint p :
             {QPoint(i, 0), QPoint(0, i), QPoint(i, size - 1), QPoint(size - 1, i)}) {
            QVERIFY2(alpha(p.x(), p.y()) == 0, qPrintable(QString("%1,%2").arg(p.x()).arg(p.y())));
        }
    }

    // Smooth: the edge fades out through partly transparent pixels, each of them the dark
    // outline, and the shading has many colours; most aligned 2 x 2 blocks are not one flat
    // colour, as every block of an enlarged picture would be.
    int partial = 0;
    QSet<QRgb> colours;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb c = icon.pixel(x, y);
            colours.insert(c);
            if (qAlpha(c) > 0 && qAlpha(c) < 255) {
                ++partial;
                QVERIFY2(qRed(c) <= 70 && qGreen(c) <= 70 && qBlue(c) <= 70,
                         qPrintable(QString("edge at %1,%2").arg(x).arg(y)));
            }
        }
    }
    QVERIFY2(partial >= 3 * size, qPrintable(QString::number(partial)));
    QVERIFY2(colours.size() >= 8 * size, qPrintable(QString::number(colours.size())));
    int blocks = 0;
    int uniform = 0;
    for (int y = 0; y < size; y += 2) {
        for (int x = 0; x < size; x += 2) {
            const QRgb c = icon.pixel(x, y);
            if (qAlpha(c) == 255) {
                ++blocks;
                uniform += icon.pixel(x + 1, y) == c && icon.pixel(x, y + 1) == c &&
                           icon.pixel(x + 1, y + 1) == c;
            }
        }
    }
    QVERIFY2(uniform * 2 < blocks, qPrintable(QString("%1 of %2").arg(uniform).arg(blocks)));

    // The pixel art's silhouette: the two opaque areas share at least 70% of their union.
    const QImage original = pictures::DrawIcon().convertToFormat(QImage::Format_ARGB32);
    int both = 0;
    int either = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const bool here = alpha(x, y) >= 128;
            const bool there = qAlpha(original.pixel(x * 32 / size, y * 32 / size)) > 0;
            both += here && there;
            either += here || there;
        }
    }
    QVERIFY2(both * 100 >= either * 70, qPrintable(QString("%1 of %2").arg(both).arg(either)));

    // Three cherries: separate regions of red of similar size, side by side in the lower half.
    const auto isRed = [](QRgb c) {
        return qAlpha(c) == 255 && qRed(c) >= 140 && qRed(c) >= 2 * qGreen(c) &&
               qRed(c) >= 2 * qBlue(c);
    };
    std::vector<Region> cherries;
    for (const Region& region : Regions(icon, isRed)) {
        if (region.area * 200 >= size * size) {
            cherries.push_back(region);
        }
    }
    QCOMPARE(cherries.size(), size_t(3));
    std::sort(cherries.begin(), cherries.end(),
              [](const Region& a, const Region& b) { return a.centre.x() < b.centre.x(); });
    for (const Region& cherry : cherries) {
        QVERIFY2(cherry.centre.y() > size * 0.55, qPrintable(QString::number(cherry.centre.y())));
        QVERIFY2(cherry.area * 2 >= cherries[2].area && cherry.area <= 2 * cherries[2].area,
                 qPrintable(QString::number(cherry.area)));
    }
    QVERIFY(cherries[0].centre.x() < size * 0.4 && cherries[2].centre.x() > size * 0.6);
    // The middle one hangs lowest, in front.
    QVERIFY(cherries[1].centre.y() > cherries[0].centre.y() &&
            cherries[1].centre.y() > cherries[2].centre.y());

    // Green stalks and leaves above them, spread across the top.
    const auto isGreen = [](QRgb c) {
        return qAlpha(c) == 255 && qGreen(c) >= 80 && qGreen(c) >= qRed(c) + 30 &&
               qGreen(c) >= qBlue(c) + 30;
    };
    QRect green;
    int greenArea = 0;
    QPointF greenSum;
    for (const Region& region : Regions(icon, isGreen)) {
        greenArea += region.area;
        greenSum += region.centre * region.area;
        green |= region.bounds;
    }
    QVERIFY2(greenArea * 20 >= size * size, qPrintable(QString::number(greenArea)));
    const double greenMiddle = greenSum.y() / greenArea;
    QVERIFY2(greenMiddle < size * 0.35, qPrintable(QString::number(greenMiddle)));
    QVERIFY(green.top() < size / 8 && green.width() > size * 0.6);
}

// The maskable icon: opaque, white wherever a launcher's shape may cut it (outside the circle of
// 0.4 times its size), and the same cherries as the smooth icon inside that circle.
void TestPictures::maskableIcon() {
    constexpr int size = 512;
    const QImage icon = pictures::DrawMaskableIcon(size);
    QCOMPARE(icon.size(), QSize(size, size));
    QCOMPARE(icon.format(), QImage::Format_RGB32);
    const double centre = size / 2.0;
    const double safe = 0.4 * size;
    int outsideSafe = 0;
    int red = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb c = icon.pixel(x, y);
            QCOMPARE(qAlpha(c), 255);
            const double distance = std::hypot(x + 0.5 - centre, y + 0.5 - centre);
            outsideSafe += distance > safe && c != pictures::kMaskableGround;
            red += qRed(c) > 150 && qGreen(c) < 80 && qBlue(c) < 80;
        }
    }
    QCOMPARE(outsideSafe, 0);
    // The cherries are there: their red alone covers over 3 % of the square.
    QVERIFY2(red > size * size / 33, qPrintable(QString::number(red)));
    // The cherries are the smooth icon's, laid on white at the middle.
    const int inner = static_cast<int>(std::lround(size * pictures::kMaskableShare));
    const QImage smooth = pictures::DrawSmoothIcon(inner);
    const int offset = (size - inner) / 2;
    int opaque = 0;
    int differing = 0;
    for (int y = 0; y < inner; ++y) {
        for (int x = 0; x < inner; ++x) {
            if (qAlpha(smooth.pixel(x, y)) == 255) {
                ++opaque;
                differing += icon.pixel(x + offset, y + offset) != smooth.pixel(x, y);
            }
        }
    }
    QVERIFY2(opaque > inner * inner / 4, qPrintable(QString::number(opaque)));
    QCOMPARE(differing, 0);
}

void TestPictures::loweredHatHidesCoin_data() {
    QTest::addColumn<QImage>("hat");
    QTest::addColumn<QImage>("coin");
    QTest::addColumn<int>("scale");
    QTest::newRow("drawn") << pictures::DrawHat() << pictures::DrawCoin() << 1;
    QTest::newRow("embedded") << Embedded("hat.png") << Embedded("coin.png") << 1;
    QTest::newRow("drawn@2x") << pictures::DrawHat(2) << pictures::DrawCoin(2) << 2;
}

void TestPictures::loweredHatHidesCoin() {
    QFETCH(QImage, hat);
    QFETCH(QImage, coin);
    QFETCH(int, scale);
    // The board with each coin under its lowered hat, as the shuffle shows it.
    const QPoint coins[] = {{78, 166}, {280, 130}, {480, 170}};
    const QPoint hats[] = {{31, 157}, {233, 121}, {433, 161}};
    QImage board(656 * scale, 347 * scale, QImage::Format_RGB32);
    board.fill(Qt::white);
    for (const QPoint at : coins) {
        Paste(board, coin, at * scale, false);
    }
    for (const QPoint at : hats) {
        Paste(board, hat, at * scale, true);
    }

    for (int i = 0; i < 3; ++i) {
        for (int y = 0; y < coin.height(); ++y) {
            for (int x = 0; x < coin.width(); ++x) {
                const QPoint p = coins[i] * scale + QPoint(x, y);
                const QRgb seen = board.pixel(p);
                const QRgb hatPixel = hat.pixel(p - hats[i] * scale);
                // Either the hat shows here, or only the coin square's near-white ground does.
                QVERIFY2(seen == hatPixel || IsNearWhite(coin.pixel(x, y)),
                         qPrintable(QString("coin %1 shows at %2,%3").arg(i).arg(x).arg(y)));
            }
        }
    }
    for (int y = 0; y < board.height(); ++y) {
        for (int x = 0; x < board.width(); ++x) {
            QVERIFY(!IsMagentaTint(board.pixel(x, y)) && board.pixel(x, y) != kMagenta);
        }
    }
}

void TestPictures::overlappingHatsShowNoPink() {
    // Two hats crossing during a swap: the upper one's outline is the only edge drawn.
    const QImage hat = pictures::DrawHat();
    QImage board(400, 160, QImage::Format_RGB32);
    board.fill(Qt::white);
    Paste(board, hat, {10, 20}, true);
    Paste(board, hat, {90, 40}, true);
    for (int y = 0; y < board.height(); ++y) {
        for (int x = 0; x < board.width(); ++x) {
            QVERIFY(!IsMagentaTint(board.pixel(x, y)));
        }
    }
    QCOMPARE(board.pixel(90 + 100, 40 + 70), hat.pixel(100, 70));
}

void TestPictures::filesMatchDrawing_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QImage>("drawn");
    QTest::addColumn<bool>("embedded");
    QTest::newRow("coin") << "coin.png" << pictures::DrawCoin() << true;
    QTest::newRow("hat") << "hat.png" << pictures::DrawHat() << true;
    QTest::newRow("start") << "start.png" << pictures::DrawStartButton() << true;
    QTest::newRow("icon") << "icon.png" << pictures::DrawIcon() << true;
    QTest::newRow("coin@2x") << "coin@2x.png" << pictures::DrawCoin(2) << true;
    QTest::newRow("hat@2x") << "hat@2x.png" << pictures::DrawHat(2) << true;
    QTest::newRow("start@2x") << "start@2x.png" << pictures::DrawStartButton(2) << true;
    // The larger icons are installed for the desktop, not built into the program.
    // The hosted page's icons (192, 512 and the maskable one) likewise.
    for (const int size : {48, 64, 128, 192, 256, 512}) {
        QTest::addRow("icon-%d", size)
            << QString("icon-%1.png").arg(size) << pictures::DrawSmoothIcon(size) << false;
    }
    QTest::newRow("icon-maskable-512")
        << "icon-maskable-512.png" << pictures::DrawMaskableIcon(512) << false;
}

void TestPictures::filesMatchDrawing() {
    QFETCH(QString, name);
    QFETCH(QImage, drawn);
    QFETCH(bool, embedded);
    const QImage file = FromAssets(qPrintable(name));
    QVERIFY(!file.isNull());
    const QString difference = DrawingDifference(drawn, file);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // What the game shows is the committed file itself, on every processor.
    const QImage resource = Embedded(name);
    QCOMPARE(resource.isNull(), !embedded);
    if (embedded) {
        QCOMPARE(resource.convertToFormat(QImage::Format_ARGB32),
                 file.convertToFormat(QImage::Format_ARGB32));
    }
}

void TestPictures::bmpFiles_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QImage>("drawn");
    QTest::addColumn<int>("scale");
    const std::pair<const char*, std::function<QImage(int)>> drawings[] = {
        {"coin", pictures::DrawCoin},
        {"hat", pictures::DrawHat},
        {"start", pictures::DrawStartButton}};
    for (const auto& [name, draw] : drawings) {
        QTest::addRow("%s", name) << QString("%1.bmp").arg(name) << draw(1) << 1;
        QTest::addRow("%s@2x", name) << QString("%1@2x.bmp").arg(name) << draw(2) << 2;
    }
}

void TestPictures::bmpFiles() {
    QFETCH(QString, name);
    QFETCH(QImage, drawn);
    QFETCH(int, scale);
    const QString path = QDir(ASSETS_DIR).filePath(name);
    const QByteArray file = ReadAll(path);
    const QByteArray made = pictures::BmpFile(drawn);
    if (ExactDrawing()) {
        QCOMPARE(file, made);
    } else {
        QCOMPARE(file.size(), made.size());
        QCOMPARE(file.left(54), made.left(54));
    }

    // 24 bits, uncompressed, bottom-up (positive height), the pixels right after the two
    // headers with no colour table, rows padded to 4 bytes, 96 dots per inch per scale.
    const int w = drawn.width();
    const int h = drawn.height();
    QCOMPARE(file.left(2), QByteArray("BM"));
    QCOMPARE(Le(file, 2, 4), quint32(file.size()));
    QCOMPARE(Le(file, 10, 4), 54u);
    QCOMPARE(Le(file, 14, 4), 40u);
    QCOMPARE(Le(file, 18, 4), quint32(w));
    QCOMPARE(Le(file, 22, 4), quint32(h));
    QCOMPARE(Le(file, 28, 2), 24u);
    QCOMPARE(Le(file, 30, 4), 0u);
    QCOMPARE(file.size(), 54 + qsizetype((w * 3 + 3) / 4 * 4) * h);
    QCOMPARE(Le(file, 38, 4), scale == 1 ? 3780u : 7559u);
    QCOMPARE(Le(file, 46, 4), 0u);

    // Qt's BMP reader sees the drawing: the hat's key colour stays exact magenta.
    const QString difference = DrawingDifference(drawn, QImage(path));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestPictures::programIcon_data() {
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("paletteSize");
    QTest::newRow("32, 16 colours") << 0 << 32 << 4 << 16;
    for (int i = 0; i < int(std::size(pictures::kIconBgraSizes)); ++i) {
        const int size = pictures::kIconBgraSizes[i];
        QTest::addRow("%d, BGRA", size) << i + 1 << size << 32 << 0;
    }
    QTest::newRow("256, PNG") << int(std::size(pictures::kIconBgraSizes)) + 1 << 256 << 32 << 0;
}

void TestPictures::programIcon() {
    QFETCH(int, entry);
    QFETCH(int, size);
    QFETCH(int, bits);
    QFETCH(int, paletteSize);
    const QByteArray file = ReadAll(QDir(ASSETS_DIR).filePath("igra.ico"));
    const std::vector<IconEntry> entries = IconEntries(file);
    QCOMPARE(entries.size(), std::size(pictures::kIconBgraSizes) + 2);
    const IconEntry& icon = entries[entry];
    QCOMPARE(icon.width, size);
    QCOMPARE(icon.height, size);
    QCOMPARE(icon.bits, bits);
    QCOMPARE(icon.paletteSize, paletteSize);
    QCOMPARE(icon.planes, 1);

    // Qt's ICO reader sees the drawing.
    const QImage drawn = entry == 0 ? pictures::DrawIcon() : pictures::DrawSmoothIcon(size);
    const QList<QImage> decoded = DecodedBytes(file);
    QCOMPARE(decoded.size(), qsizetype(entries.size()));
    QCOMPARE(decoded[entry], drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied));

    if (size == 256) {
        // The PNG file itself, the very bytes of icon-256.png.
        QVERIFY(icon.data.startsWith("\x89PNG\r\n\x1a\n"));
        QCOMPARE(icon.data, ReadAll(QDir(ASSETS_DIR).filePath("icon-256.png")));
        return;
    }

    // A DIB: BITMAPINFOHEADER of doubled height (pixels and mask), palette, pixels, mask.
    QCOMPARE(Le(icon.data, 0, 4), 40u);
    QCOMPARE(Le(icon.data, 4, 4), quint32(size));
    QCOMPARE(Le(icon.data, 8, 4), quint32(2 * size));
    QCOMPARE(Le(icon.data, 14, 2), quint32(bits));
    const qsizetype pixels = 40 + 4 * paletteSize;
    const qsizetype rowBytes = (size * bits + 31) / 32 * 4;
    QCOMPARE(icon.data.size(), pixels + (rowBytes + (size + 31) / 32 * 4) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const qsizetype row = pixels + (size - 1 - y) * rowBytes;
            if (bits == 4) {
                // Transparent pixels exactly where the drawing has its clear entry, as index 0.
                const int index = drawn.pixelIndex(x, y);
                const bool clear = qAlpha(drawn.color(index)) == 0;
                const int stored = int(Le(icon.data, row + x / 2, 1) >> (x % 2 == 0 ? 4 : 0) & 15);
                QCOMPARE(MaskBit(icon, x, y), clear);
                QCOMPARE(stored, clear ? 0 : index);
            } else {
                // Straight BGRA, masked where alpha is 0.
                QCOMPARE(Le(icon.data, row + 4 * x, 4), drawn.pixel(x, y));
                QCOMPARE(MaskBit(icon, x, y), qAlpha(drawn.pixel(x, y)) == 0);
            }
        }
    }
    for (int i = 0; i < paletteSize; ++i) {
        const qsizetype at = 40 + 4 * i;
        QCOMPARE(qRgb(int(Le(icon.data, at + 2, 1)), int(Le(icon.data, at + 1, 1)),
                      int(Le(icon.data, at, 1))),
                 drawn.color(i));
    }
}

void TestPictures::iconFileOddSizes() {
    // Sides that fill neither whole mask bytes nor whole 4-bit bytes nor whole rows: a 5 x 3
    // palette picture with clear pixels, and a 3 x 7 one with partial alpha.
    QImage indexed(5, 3, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 0, 255), qRgba(0, 0, 0, 0)});
    const uchar rows[3][5] = {{1, 2, 3, 1, 2}, {3, 3, 1, 0, 3}, {2, 1, 0, 3, 1}};
    for (int y = 0; y < 3; ++y) {
        std::copy(rows[y], rows[y] + 5, indexed.scanLine(y));
    }
    QImage argb(3, 7, QImage::Format_ARGB32);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 3; ++x) {
            argb.setPixel(x, y, (x + y) % 4 == 0 ? 0u : qRgba(40 * x, 30 * y, 200, 255 - 20 * y));
        }
    }

    const QByteArray file = pictures::IcoFile(
        {{indexed, pictures::IconStorage::Palette4}, {argb, pictures::IconStorage::Bgra32}});
    const std::vector<IconEntry> entries = IconEntries(file);
    QCOMPARE(entries.size(), size_t(2));
    QCOMPARE(entries[0].width, 5);
    QCOMPARE(entries[1].height, 7);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            QCOMPARE(MaskBit(entries[0], x, y), rows[y][x] == 3);
        }
    }
    const QList<QImage> decoded = DecodedBytes(file);
    QCOMPARE(decoded.size(), 2);
    QCOMPARE(decoded[0], indexed.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    QCOMPARE(decoded[1], argb.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

void TestPictures::windowsFormatsRejectBadInput() {
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, pictures::BmpFile(QImage()));

    const auto indexed = [](QList<QRgb> table, uint index) {
        QImage image(4, 4, QImage::Format_Indexed8);
        image.setColorTable(table);
        image.fill(index);
        return image;
    };
    QList<QRgb> seventeen(17, qRgb(1, 2, 3));
    using pictures::IconStorage;
    const std::pair<const char*, std::vector<pictures::IconPicture>> cases[] = {
        {"no pictures", {}},
        {"null picture", {{QImage(), IconStorage::Bgra32}}},
        {"257 wide", {{QImage(257, 16, QImage::Format_ARGB32), IconStorage::Png}}},
        {"16 colours from RGB32", {{QImage(4, 4, QImage::Format_RGB32), IconStorage::Palette4}}},
        {"opaque index 16", {{indexed(seventeen, 16), IconStorage::Palette4}}},
        {"index past the table", {{indexed({qRgb(0, 0, 0)}, 5), IconStorage::Palette4}}},
        {"half-transparent entry", {{indexed({qRgba(255, 0, 0, 128)}, 0), IconStorage::Palette4}}},
    };
    for (const auto& [label, input] : cases) {
        bool rejected = false;
        try {
            pictures::IcoFile(input);
        } catch (const std::invalid_argument&) {
            rejected = true;
        }
        QVERIFY2(rejected, label);
    }
}

void TestPictures::toolRewritesTheSameFiles() {
    QTemporaryDir first;
    QTemporaryDir second;
    QVERIFY(first.isValid() && second.isValid());
    for (const QTemporaryDir* dir : {&first, &second}) {
        QCOMPARE(Run(DRAWPICTURES, dir->path(), std::chrono::seconds(150)), 0);
    }
    const QStringList kinds = {"*.png", "*.bmp", "*.ico"};
    const QStringList names = QDir(ASSETS_DIR).entryList(kinds, QDir::Files);
    QCOMPARE(QDir(first.path()).entryList(kinds, QDir::Files), names);
    QCOMPARE(names.size(), 21);
    for (const QString& name : names) {
        const QByteArray bytes = ReadAll(first.filePath(name));
        QVERIFY(!bytes.isEmpty());
        QCOMPARE(ReadAll(second.filePath(name)), bytes);
        // Every picture in the file, as in the committed one (PNG bytes may vary with zlib).
        const QList<QImage> images = DecodedFile(first.filePath(name));
        const QList<QImage> committed = DecodedFile(QDir(ASSETS_DIR).filePath(name));
        QVERIFY(!images.isEmpty() && !images.contains(QImage()));
        QCOMPARE(images.size(), committed.size());
        for (qsizetype i = 0; i < images.size(); ++i) {
            const QString difference = DrawingDifference(images[i], committed[i]);
            QVERIFY2(difference.isEmpty(), qPrintable(name + ": " + difference));
        }
    }
}

void TestPictures::drawingComparison_data() {
    QTest::addColumn<QImage>("changed");
    QTest::addColumn<bool>("closeElsewhere");
    QTest::addColumn<bool>("closeOnX86");
    const QImage base = ComparisonGround();
    const auto with = [&base](std::initializer_list<std::pair<QPoint, QRgb>> pixels) {
        QImage image = base.copy();
        for (const auto& [at, colour] : pixels) {
            image.setPixel(at, colour);
        }
        return image;
    };
    QTest::newRow("the same") << base << true << true;
    QTest::newRow("two levels in two pixels")
        << with({{{3, 4}, qRgb(122, 130, 140)}, {{5, 5}, qRgb(120, 128, 141)}}) << true << false;
    QTest::newRow("three levels") << with({{{3, 4}, qRgb(123, 130, 140)}}) << false << false;
    QTest::newRow("two levels of alpha")
        << with({{{3, 4}, qRgba(120, 130, 140, 253)}}) << true << false;
    QTest::newRow("the key colour by one level")
        << with({{{3, 0}, qRgb(254, 0, 255)}}) << false << false;
    QTest::newRow("the key colour over the ground") << with({{{3, 4}, kMagenta}}) << false << false;
    QTest::newRow("one level in three pixels of 200") << with({{{1, 1}, qRgb(121, 130, 140)},
                                                               {{2, 2}, qRgb(121, 130, 140)},
                                                               {{3, 3}, qRgb(121, 130, 140)}})
                                                      << false << false;
    QTest::newRow("another size") << base.copy(0, 0, 20, 9) << false << false;
}

void TestPictures::drawingComparison() {
    QFETCH(QImage, changed);
    QFETCH(bool, closeElsewhere);
    QFETCH(bool, closeOnX86);
    const QImage base = ComparisonGround();
    QVERIFY(ExactDrawing("x86_64") && !ExactDrawing("arm64"));
    QCOMPARE(DrawingDifference(changed, base, false).isEmpty(), closeElsewhere);
    QCOMPARE(DrawingDifference(changed, base, true).isEmpty(), closeOnX86);
}

QTEST_MAIN(TestPictures)
#include "test_pictures.moc"
