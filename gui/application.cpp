#include "gui/application.h"

#include "gui/messagebox.h"
#include "logic/runtimeerror.h"

#include <cstdio>
#include <cstdlib>

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {}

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
