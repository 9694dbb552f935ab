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

// Keeps Qt from warning at every start that the session has no XDG_RUNTIME_DIR (a bare
// container, no login session): the game keeps nothing there. Call before the application.
void ignoreMissingRuntimeFolder();
