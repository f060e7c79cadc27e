// Start-up watch: what Qt and the libraries say while the program connects to the display.
#include "classic/qt/StartupWatch.h"

#include "classic/linux/ErrorStream.h"

#include <QGuiApplication>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace classic {

namespace {

// Start-up's watch on what is said while the connection to the windowing system is made, so
// that a display that cannot be used ends in our one sentence instead of Qt's report and abort,
// and a display that works shows nothing of the platforms tried before it. Qt's messages are
// held back; what libraries write to the error stream themselves (Xlib reports a refused
// connection so) is kept in memory and passed on afterwards.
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

constexpr const char* noDisplay = "No display could be opened: start the game from a desktop "
                                  "session.\n";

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

void PassOn(const HeldMessage& message, QtMessageHandler handler) {
    const QMessageLogContext context(message.file.c_str(), message.line, message.function.c_str(),
                                     message.category.c_str());
    handler(message.type, context, message.text);
}

void HoldStartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    const std::scoped_lock lock(heldMutex);
    if (type == QtFatalMsg && text.contains(QLatin1String("no Qt platform plugin could be "
                                                          "initialized"))) {
        // Qt would abort next, inside a half-built application object: end here instead,
        // without running destructors or exit handlers on it.
        std::fflush(stdout);
        ReleaseErrorStream(true);
        std::fputs(noDisplay, stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    held.push_back({type, context.category ? context.category : "",
                    context.file ? context.file : "", context.function ? context.function : "",
                    context.line, text});
    if (type == QtFatalMsg) {
        // Any other fatal message: pass on everything, and leave the ending to Qt.
        ReleaseErrorStream(false);
        for (const HeldMessage& message : held) {
            PassOn(message, previousHandler);
        }
        held.clear();
    }
}

// Stops holding back and passes on what was held, except the reports of a failed connection
// (a platform tried before the one that worked).
void ReleaseStartupMessages() {
    qInstallMessageHandler(previousHandler);
    std::vector<HeldMessage> messages;
    {
        const std::scoped_lock lock(heldMutex);
        messages.swap(held);
        ReleaseErrorStream(false);
    }
    for (const HeldMessage& message : messages) {
        if (!AboutFailedConnection(message.text)) {
            PassOn(message, previousHandler);
        }
    }
}

} // namespace

void BeginStartupWatch() {
    KeepErrorStream();
    previousHandler = qInstallMessageHandler(HoldStartupMessage);
}

void EndStartupWatch() {
    ReleaseStartupMessages();
}

} // namespace classic
