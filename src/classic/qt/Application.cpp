// Application object: the Qt application behind it, its start on a display, the loop and its end.
#include "classic/Application.h"

#include "classic/Sleep.h"
#include "classic/qt/StartupWatch.h"
#include "classic/qt/WindowSystem.h"

#include <QApplication>
#include <QFile>
#include <QIcon>

#include <chrono>
#include <string_view>
#include <vector>

namespace classic {

namespace {

TApplication* theApplication = nullptr;

// How long start-up waits for a Wayland compositor to say whether it draws title bars; one
// that is slower is taken as unreachable.
constexpr std::chrono::milliseconds waylandQuestionLimit{2000};

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

struct TApplication::Connection {
    Connection(int& argc, char** argv) : qt(argc, argv) {}
    QApplication qt;
};

// Qt reads the arguments: -platform chooses the window system, -display the X display, and Qt's
// other options apply. A failed connection says the one sentence (StartupWatch) and nothing
// else of Qt's.
TApplication::TApplication(int& argc, char** argv) {
    // Every tick of the game is a 1 ms sleep: let each end as soon as its time is up.
    TightenTimerSlack();
    AvoidBusAutolaunch();
    const std::vector<std::string_view> arguments(argv, argv + argc);
    const ScopedPlatform platform(
        ChoosePlatform(ReadDisplayOffer(arguments, waylandQuestionLimit)));
    BeginStartupWatch();
    connection_ = std::make_unique<Connection>(argc, argv);
    EndStartupWatch();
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
