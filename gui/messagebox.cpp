#include "gui/messagebox.h"

namespace {
MessageHandler &handler() {
    static MessageHandler h;
    return h;
}
} // namespace

void setMessageHandler(MessageHandler h) {
    handler() = std::move(h);
}

void tell(const QString &text, QMessageBox::Icon icon) {
    const Message message{text, MessageTitle, icon};
    if (handler()) {
        handler()(message);
        return;
    }
    QMessageBox box(message.icon, message.title, message.text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}
