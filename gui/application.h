#pragma once

#include <QApplication>

// The name of the game's desktop entry: the Wayland app_id and the X11 window class, so that
// desktops match the running game to its launcher and icon.
inline const QString DesktopFileName = QStringLiteral("io.github.garutoran.Garutoran");

// The application of the game: its desktop identity and face, and one catch for every event
// handler, which shows a run-time error and ends the program with exit code 1 instead of
// aborting.
class Application : public QApplication {
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// Watches what Qt says while the application starts, before it: with no display at all the
// game says so plainly and ends with status 1, where Qt would abort with a hint to reinstall
// it; and Qt's warning that the session has no XDG_RUNTIME_DIR (a bare container, no login
// session) is dropped, since the game keeps nothing there.
void watchStartUpMessages();
