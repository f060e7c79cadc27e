// Application object: the Qt application behind it, start-up checks, the loop and its end.
#include "classic/Application.h"

#include <QApplication>
#include <QFile>
#include <QIcon>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace classic {

namespace {

TApplication* theApplication = nullptr;

// Whether the window system can be reached: a platform chosen explicitly (environment or
// -platform argument), or an X11 or Wayland display named in the environment.
bool DisplayNamed(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0) {
            return true;
        }
    }
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

struct TApplication::Connection {
    Connection(int& argc, char** argv) : qt(argc, argv) {}
    QApplication qt;
};

TApplication::TApplication(int& argc, char** argv) {
    if (!DisplayNamed(argc, argv)) {
        std::fputs("There is no display to open the window on: start the program from a desktop "
                   "session, or set DISPLAY to a running X server.\n",
                   stderr);
        std::exit(1);
    }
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

std::string TApplication::Title() const {
    return QApplication::applicationName().toStdString();
}

void TApplication::SetTitle(std::string_view title) {
    QApplication::setApplicationName(
        QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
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
