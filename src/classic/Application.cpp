// Application object: the Qt application behind it, its start on a display, the loop and its end.
#include "classic/Application.h"

#include <QApplication>
#include <QFile>
#include <QIcon>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace classic {

namespace {

TApplication* theApplication = nullptr;

// Start-up's watch on Qt's messages while the connection to the windowing system is made:
// what Qt says then is held back, so that a display that cannot be used ends in our one
// sentence instead of Qt's report and abort, and a display that works shows nothing of the
// platforms tried before it.
struct HeldMessage {
    QtMsgType type;
    std::string category;
    std::string file;
    std::string function;
    int line;
    QString text;
};

std::mutex heldMutex;
std::vector<HeldMessage> held;
QtMessageHandler previousHandler = nullptr;

// Whether a message reports a windowing system that could not be reached, or a platform
// plugin that could therefore not be loaded.
bool AboutFailedConnection(const QString& text) {
    static constexpr std::array fragments{
        "could not connect to display",
        "Failed to create wl_display",
        "Could not load the Qt platform plugin",
        "Could not find the Qt platform plugin",
        "no Qt platform plugin could be initialized",
    };
    return std::ranges::any_of(fragments, [&text](const char* fragment) {
        return text.contains(QLatin1String(fragment));
    });
}

void HoldStartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg && text.contains(QLatin1String("no Qt platform plugin could be "
                                                          "initialized"))) {
        // Qt would abort next, inside a half-built application object: end here instead,
        // without running destructors or exit handlers on it.
        std::fflush(stdout);
        std::fputs("No display could be opened: start the game from a desktop session.\n", stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    const std::scoped_lock lock(heldMutex);
    held.push_back({type, context.category ? context.category : "",
                    context.file ? context.file : "", context.function ? context.function : "",
                    context.line, text});
    if (type == QtFatalMsg) {
        // Any other fatal message: pass on everything held, and Qt's own ending, unchanged.
        for (const HeldMessage& message : held) {
            const QMessageLogContext original(message.file.c_str(), message.line,
                                              message.function.c_str(), message.category.c_str());
            previousHandler(message.type, original, message.text);
        }
        held.clear();
    }
}

// Stops holding messages back and passes on those held that did not report a failed
// connection (for instance a platform tried before the one that worked).
void ReleaseStartupMessages() {
    qInstallMessageHandler(previousHandler);
    std::vector<HeldMessage> messages;
    {
        const std::scoped_lock lock(heldMutex);
        messages.swap(held);
    }
    for (const HeldMessage& message : messages) {
        if (!AboutFailedConnection(message.text)) {
            const QMessageLogContext original(message.file.c_str(), message.line,
                                              message.function.c_str(), message.category.c_str());
            qt_message_output(message.type, original, message.text);
        }
    }
}

} // namespace

struct TApplication::Connection {
    Connection(int& argc, char** argv) : qt(argc, argv) {}
    QApplication qt;
};

TApplication::TApplication(int& argc, char** argv) {
    previousHandler = qInstallMessageHandler(HoldStartupMessage);
    connection_ = std::make_unique<Connection>(argc, argv);
    ReleaseStartupMessages();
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
