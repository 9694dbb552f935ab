/*
 * Builds each message in one place, then hands it to the installed handler or shows it in a
 * blocking box.
 */
#include "runtime/msgbox.h"

#include <QApplication>

namespace rt {

namespace {
MsgBoxHandler &handler() {
    static MsgBoxHandler h;
    return h;
}
} // namespace

void setMsgBoxHandler(MsgBoxHandler h) {
    handler() = std::move(h);
}

void MsgBox(const QString &prompt, MsgBoxStyle style) {
    const Message message{prompt, AppTitle,
                          style == MsgBoxStyle::Critical ? QMessageBox::Critical
                                                         : QMessageBox::Information};
    // With a handler installed no box opens, and the call returns as soon as the handler does.
    if (handler()) {
        handler()(message);
        return;
    }
    QMessageBox box(message.icon, message.title, message.text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace rt
