#pragma once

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
