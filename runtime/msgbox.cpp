#include "runtime/msgbox.h"

#include <QApplication>
#include <QMessageBox>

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
    if (handler()) {
        handler()(prompt);
        return;
    }
    QMessageBox box(style == MsgBoxStyle::Critical ? QMessageBox::Critical
                                                   : QMessageBox::Information,
                    AppTitle, prompt, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace rt
