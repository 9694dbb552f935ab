#pragma once

// The servers the phases start for the programs they measure: X servers for the players, and
// weston on them for the Wayland run; and bench_player, which plays a program through one.
#include "processes.h"

#include <QProcessEnvironment>
#include <QStringList>
#include <functional>

// X servers of their own for the players, so that several games can wait for their gunmen side
// by side, each window where the game puts it. Their display numbers come from
// BENCH_PLAYER_DISPLAYS ("FIRST-LAST") where it is set, so that runs beside other X servers
// keep to their own; else each server picks a free one.
class XServers {
public:
    explicit XServers(int count);
    ~XServers();
    QStringList displays;

private:
    std::vector<std::unique_ptr<QProcess>> servers_;
};

// Weston with its X11 back end, drawing into one X window that covers the display, taking
// XTest's input there; its Wayland clients are the programs started with its environment. Its
// shell shows nothing of its own: a black background, no panel, no animations.
class Weston {
public:
    Weston(const QString &display, const QString &runtimeDir, const QString &socket);
    ~Weston();
    // Up once its socket is there and its shell has had a moment to draw its black.
    bool waitUntilReady();
    QProcessEnvironment clients() const;

private:
    QString runtimeDir_, socket_;
    QProcess process_;
};

// Starts bench_player in the play folder on a display; its releases are kept apart from the
// other players' by the lock file, if one is given.
std::unique_ptr<QProcess> startPlayer(const QString &display, const QStringList &args,
                                      const QString &folder, const QString &lock,
                                      QProcessEnvironment env);

// Waits for a player and adds what it printed to the samples, as "kind.name" lists.
void collectPlayer(QProcess &p, const QString &kind, Samples &samples, int timeoutMs = 300000);
