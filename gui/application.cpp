#include "gui/application.h"

#include "gui/fonts.h"
#include "gui/messagebox.h"
#include "logic/runtimeerror.h"

#include <cstdio>
#include <cstdlib>

namespace {
QtMessageHandler passOn = nullptr;

void dropRuntimeFolderWarning(QtMsgType type, const QMessageLogContext &context,
                              const QString &message) {
    if (!message.startsWith(u"QStandardPaths: XDG_RUNTIME_DIR not set"))
        passOn(type, context, message);
}
} // namespace

void ignoreMissingRuntimeFolder() {
    passOn = qInstallMessageHandler(dropRuntimeFolderWarning);
}

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {
    // Read as each window is made.
    setDesktopFileName(DesktopFileName);
    installFontSubstitutions();
    setFont(gameFont(9));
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
