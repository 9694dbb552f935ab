#include "gui/application.h"

#include "gui/accessibility.h"
#include "gui/fonts.h"
#include "gui/gamestyle.h"
#include "gui/language.h"
#include "gui/messagebox.h"
#include "logic/runtimeerror.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

MessageWatch *MessageWatch::active_ = nullptr;

MessageWatch::MessageWatch() {
    active_ = this;
    previous_ = qInstallMessageHandler(&MessageWatch::handle);
}

MessageWatch::~MessageWatch() {
    qInstallMessageHandler(previous_);
    active_ = nullptr;
}

void MessageWatch::handle(QtMsgType type, const QMessageLogContext &context,
                          const QString &message) {
    if (message.startsWith(u"QStandardPaths: XDG_RUNTIME_DIR not set"))
        return;
    // The platform plugins' words on the way to a display wait until it is known whether one
    // was found.
    if (active_->starting_ && type != QtFatalMsg && context.category &&
        QByteArrayView(context.category).startsWith("qt.qpa.")) {
        active_->held_.append(
            {type, context.category, context.file, context.function, context.line, message});
        return;
    }
    if (type == QtFatalMsg && active_->starting_) {
        std::fputs("garutoran: no display found: the game shows its windows on an X11 or "
                   "Wayland desktop (DISPLAY or WAYLAND_DISPLAY)\n",
                   stderr);
        std::_Exit(1);
    }
    active_->previous_(type, context, message);
    // Qt says so, and ends the program right after, without returning from its event loop.
    if (!active_->starting_ && !active_->wasLost_ &&
        (message.startsWith(u"The X11 connection broke") ||
         message.startsWith(u"The Wayland connection"))) {
        active_->wasLost_ = true;
        if (active_->lost_)
            active_->lost_();
    }
}

void MessageWatch::windowSystemOpened() {
    starting_ = false;
    for (const Held &held : std::exchange(held_, {})) {
        const QMessageLogContext context(held.file.constData(), held.line,
                                         held.function.constData(), held.category.constData());
        previous_(held.type, context, held.message);
    }
}

Application::Application(int &argc, char **argv, const GameTranslations &translations)
    : QApplication(argc, argv) {
    // Read as each window is made.
    setDesktopFileName(DesktopFileName);
    installAccessibleRoles();
    tellLateScreenReaders();
    installFontSubstitutions();
    setStyle(new GameStyle);
    setFont(gameFont(9));
    // Qt's own words, as in the help text's context menu, in the game's language.
    translations.install();
}

bool Application::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const RuntimeError &error) {
        tell(error.message(), QMessageBox::Critical);
        // Leave at once: the handler that failed left the game in no state to go on.
        std::fflush(nullptr);
        std::_Exit(1);
    }
}
