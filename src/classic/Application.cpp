// Application object: the Qt application behind it, start-up checks, the loop and its end.
#include "classic/Application.h"

#include "classic/Sleep.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace classic {

namespace {

TApplication* theApplication = nullptr;

// Whether the display the program would open can be reached. A platform chosen explicitly
// (environment or -platform argument) and a Wayland display are taken on trust; an X11 display
// of this machine (":N") needs its server's socket, since Qt aborts when it cannot connect.
bool DisplayReachable(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0) {
            return true;
        }
    }
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        return true;
    }
    const QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty()) {
        return false;
    }
    static const QRegularExpression local(QStringLiteral(R"(^(?:unix)?:(\d+)(?:\.\d+)?$)"));
    const QRegularExpressionMatch match = local.match(display);
    return !match.hasMatch() ||
           QFile::exists(QStringLiteral("/tmp/.X11-unix/X") + match.captured(1));
}

// Before Qt connects: on X11, window contents go to the server in the requests themselves
// rather than through shared memory. A shared-memory upload makes the next paint over the same
// area wait for a round trip to the server; the game repaints the area a hat just left at every
// step, and such a round trip costs more than sending the few kilobytes it saves. A value the
// user has set is kept.
void PreferDirectUploads() {
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) {
        qputenv("QT_XCB_NO_MITSHM", "1");
    }
}

} // namespace

struct TApplication::Connection {
    Connection(int& argc, char** argv) : qt(argc, argv) {}
    QApplication qt;
};

TApplication::TApplication(int& argc, char** argv) {
    if (!DisplayReachable(argc, argv)) {
        std::fputs("There is no display to open the window on: start the program from a desktop "
                   "session, or set DISPLAY to a running X server.\n",
                   stderr);
        std::exit(1);
    }
    // Every tick of the game is a 1 ms sleep: let each end as soon as its time is up.
    TightenTimerSlack();
    PreferDirectUploads();
    connection_ = std::make_unique<Connection>(argc, argv);
    theApplication = this;
}

TApplication::~TApplication() {
    forms_.clear();
    theApplication = nullptr;
}

void TApplication::Initialize() {
    const QString icon = QStringLiteral(":/pictures/icon.png");
    if (QFile::exists(icon)) {
        QApplication::setWindowIcon(QIcon(icon));
    }
}

namespace {

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

void TApplication::SetTitle(std::string_view title) {
    QApplication::setApplicationName(FromUtf8(title));
}

void TApplication::SetIdentity(std::string_view applicationId, std::string_view version) {
    QGuiApplication::setDesktopFileName(FromUtf8(applicationId));
    QApplication::setApplicationVersion(FromUtf8(version));
}

void TApplication::Adopt(std::unique_ptr<TForm> form) {
    forms_.push_back(std::move(form));
}

int TApplication::Run() {
    if (TForm* const main = MainForm()) {
        main->Show();
    }
    return terminated_ ? 0 : QApplication::exec();
}

void TApplication::ProcessMessages() {
    QApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::Terminate() {
    terminated_ = true;
    QApplication::exit(0);
}

TApplication& Application() {
    return *theApplication;
}

} // namespace classic
