#include "gui/messagebox.h"

#include "gui/accessibility.h"
#include "gui/controls.h"
#include "gui/gtkshell.h"
#include "gui/startup.h"

#include <QApplication>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <X11/Xlib.h>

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

// A box's title bar of its own, for Wayland, where Qt draws the decorations itself: there they
// offer to minimise and maximise any window, and a narrow box cuts its title short. The strip
// shows the title whole and one close button, and moves the box as a title bar does.
class TitleStrip : public QWidget {
public:
    static constexpr int Height = 26;

    explicit TitleStrip(QMessageBox *box) : QWidget(box), box_(box) {
        setAccessibleRole(this, QAccessible::TitleBar);
        setAccessibleName(box->windowTitle());
        box->setContentsMargins(0, Height, 0, 0);
        box->installEventFilter(this);
        setCursor(Qt::ArrowCursor);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Resize)
            setGeometry(0, 0, box_->width(), Height);
        return false;
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Button));
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(rect().adjusted(Height, 0, -Height, 0), Qt::AlignCenter,
                         box_->windowTitle());
        const QRectF cross = closeRect().adjusted(8, 8, -8, -8);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawLine(cross.topLeft(), cross.bottomRight());
        painter.drawLine(cross.bottomLeft(), cross.topRight());
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(rect().bottomLeft(), rect().bottomRight());
    }
    void mousePressEvent(QMouseEvent *event) override {
        if (event->button() != Qt::LeftButton)
            return;
        if (closeRect().contains(event->position().toPoint()))
            box_->reject();
        else if (QWindow *window = box_->windowHandle())
            window->startSystemMove();
    }

private:
    QRect closeRect() const { return QRect(width() - Height, 0, Height, Height); }

    QMessageBox *box_;
};

// A box that can be given its native window before it shows.
class Box : public QMessageBox {
public:
    using QMessageBox::create;
    using QMessageBox::QMessageBox;
};

bool onWayland() {
    return QGuiApplication::platformName().startsWith(u"wayland");
}

// Qt sets a window's title through Xlib, which keeps a note of each request it sends until it
// next waits for a reply of its own; Qt never has it wait, so every box's title would stay noted
// for the rest of the run. One round trip of Xlib's own, once a box is gone, lets it drop them.
void letXlibForgetItsRequests() {
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (Display *display = x11 ? x11->display() : nullptr)
        XSync(display, False);
}

// The icon a desktop asks for of a dialog: the bullet hole at its own size alone, which is
// quick to hand over with every box. Made once for the run: Qt keeps the pictures it draws of
// an icon in its cache under the picture's identity, so an icon made afresh for each box would
// add them to the cache again at every game.
QIcon boxWindowIcon() {
    static QIcon *icon = nullptr;
    if (!icon) {
        icon = new QIcon(picture(QStringLiteral("bullethole.png")));
        qAddPostRoutine([] {
            delete icon;
            icon = nullptr;
        });
    }
    return *icon;
}
} // namespace

void openOver(QWidget *window, QWidget *owner) {
    if (!owner || !onWayland())
        return;
    // A window of its own, with no parent widget, can be asked for its native window: no
    // sibling is made native with it.
    if (!window->windowHandle() && !window->parentWidget())
        window->winId();
    if (QWindow *handle = window->windowHandle())
        handle->setTransientParent(owner->window()->windowHandle());
}

void setMessageHandler(MessageHandler h) {
    handler() = std::move(h);
}

void prepareMessageBoxes() {
    {
        QMessageBox box(QMessageBox::Information, MessageTitle,
                        QStringLiteral("得点は 100てんです。"), QMessageBox::Ok);
        box.setWindowIcon(boxWindowIcon());
        box.ensurePolished();
        box.sizeHint();
    }
    // What building it took and no later box needs goes back to the system.
    releaseFreedMemory();
}

void tell(const QString &text, QMessageBox::Icon icon) {
    const Message message{text, MessageTitle, icon};
    if (handler()) {
        handler()(message);
        return;
    }
    Box box(QMessageBox::NoIcon, message.title, message.text, QMessageBox::Ok, owner());
    box.setWindowModality(Qt::ApplicationModal);
    // A screen reader reads an alert as a warning: a box that only informs is a dialog. Its
    // text is its description too, which Orca reads whole where it would skip a label of fewer
    // than three words, as a Japanese sentence is.
    setAccessibleRole(&box, message.icon == QMessageBox::Information ? QAccessible::Dialog
                                                                     : QAccessible::AlertMessage);
    box.setAccessibleDescription(message.text);
    // A box of a fixed size has nothing to minimise or maximise: on X11 the window manager is
    // told so, and on Wayland, where Qt's own decorations would offer both anyway, the box
    // draws a title bar of its own.
    if (onWayland()) {
        box.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        new TitleStrip(&box);
    } else {
        box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint);
    }
    box.setWindowIcon(boxWindowIcon());
    // The icon once the box has its window, which knows the screen's pixel ratio: made before,
    // it is drawn for one and blurred when enlarged. create(), not winId(): asking a parented
    // widget for its native id makes all its parent's children native windows, and Qt's
    // Wayland platform then sends their damage at the wrong place.
    box.create();
    openOver(&box, box.parentWidget());
    box.setIcon(message.icon);
    if (onWayland()) {
        // Shown before its first frame reaches the compositor, which places it then.
        box.show();
        sayIsModalDialog(box.windowHandle());
    }
    box.exec();
    letXlibForgetItsRequests();
}
