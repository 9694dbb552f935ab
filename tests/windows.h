#pragma once

#include <QAccessible>
#include <QApplication>
#include <QWidget>

// A control of a window, found by its object name as a test reaches it; naming one that is not
// there ends the test program.
template <class T = QWidget> T *child(const QObject *parent, const QString &name) {
    T *found = parent->findChild<T *>(name);
    if (!found)
        qFatal("no %s named %s", T::staticMetaObject.className(), qPrintable(name));
    return found;
}

// The game's top-level window of that class that is open, or null.
template <class T> T *openWindow() {
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *found = qobject_cast<T *>(window))
            return found;
    return nullptr;
}

// What a window tells a screen reader by its notice: the notice's name each time it shows, and
// the notice's place in a status bar, where Orca reads it without naming its role.
class NoticeWatch : public QObject {
public:
    explicit NoticeWatch(QWidget *window) : notice_(child(window, QStringLiteral("notice"))) {
        notice_->installEventFilter(this);
    }

    QStringList told;

    bool isANotificationInAStatusBar() const {
        QAccessibleInterface *seen = QAccessible::queryAccessibleInterface(notice_);
        return seen && seen->role() == QAccessible::Notification && seen->parent() &&
               seen->parent()->role() == QAccessible::StatusBar;
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Show)
            told << notice_->accessibleName();
        return false;
    }

private:
    QWidget *notice_;
};
