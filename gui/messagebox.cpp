#include "gui/messagebox.h"

#include "gui/controls.h"

#include <QApplication>
#include <QMainWindow>

namespace {
MessageHandler &handler() {
    static MessageHandler h;
    return h;
}

// The window a message belongs to: the one the player is in, else the main window, else any
// window of the game that shows. A box with a parent is centred over it and is its transient.
QWidget *owner() {
    if (QWidget *active = QApplication::activeWindow())
        return active;
    QWidget *shown = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || qobject_cast<QMessageBox *>(window))
            continue;
        if (qobject_cast<QMainWindow *>(window))
            return window;
        shown = shown ? shown : window;
    }
    return shown;
}
} // namespace

void setMessageHandler(MessageHandler h) {
    handler() = std::move(h);
}

void prepareMessageBoxes() {
    QMessageBox box(QMessageBox::Information, MessageTitle, QStringLiteral("得点は 100てんです。"),
                    QMessageBox::Ok);
    box.setWindowIcon(QIcon(picture(QStringLiteral("bullethole.png"))));
    box.ensurePolished();
    box.sizeHint();
}

void tell(const QString &text, QMessageBox::Icon icon) {
    const Message message{text, MessageTitle, icon};
    if (handler()) {
        handler()(message);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, message.title, message.text, QMessageBox::Ok, owner());
    box.setWindowModality(Qt::ApplicationModal);
    // A box of a fixed size has nothing to minimise or maximise; said outright, so that the
    // decorations Qt draws itself on Wayland show neither button, and leave its title the room.
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint);
    // The icon a desktop asks for of a dialog: the bullet hole at its own size alone, which
    // is quick to hand over with every box.
    box.setWindowIcon(QIcon(picture(QStringLiteral("bullethole.png"))));
    // The icon once the box has its window, which knows the screen's pixel ratio: made before,
    // it is drawn for one and blurred when enlarged.
    box.winId();
    box.setIcon(message.icon);
    box.exec();
}
