/*
 * Starts Xvfb servers, a nested weston and bench_player processes, and turns what a player prints
 * into samples. A display name from XServers goes to startPlayer, or to a Weston whose clients()
 * environment is then handed to startPlayer. waitUntilReady belongs between constructing a Weston
 * and starting its clients. The servers are stopped by their destructors, so they have to outlive
 * the programs drawing on them.
 */
#include "servers.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <cstdio>

namespace {
// The display numbers set aside for the players, or none.
QList<int> playerDisplayNumbers() {
    // "5-8" gives 5, 6, 7 and 8; "8-5", a lone number or an unset variable gives an empty list,
    // which leaves the choice to each server. value() keeps a missing second part from being read
    // out of range.
    const QStringList range = qEnvironmentVariable("BENCH_PLAYER_DISPLAYS").split(u'-');
    bool firstOk = false, lastOk = false;
    const int first = range.value(0).toInt(&firstOk), last = range.value(1).toInt(&lastOk);
    QList<int> numbers;
    if (range.size() == 2 && firstOk && lastOk)
        for (int n = first; n <= last; ++n)
            numbers << n;
    return numbers;
}
} // namespace

// All servers are started before any is waited for, so their start-ups overlap. displays can end
// up shorter than count, so callers check its size before using it.
XServers::XServers(int count) {
    const QList<int> numbers = playerDisplayNumbers();
    if (!numbers.isEmpty() && numbers.size() < count)
        std::fprintf(stderr, "BENCH_PLAYER_DISPLAYS holds %d displays, %d are needed\n",
                     int(numbers.size()), count);
    for (int i = 0; i < count; ++i) {
        // -displayfd 1 makes the server write its display number and a newline to standard output
        // once it accepts clients. -noreset keeps it from resetting when its last client leaves,
        // as programs come and go on it.
        QStringList args = {QStringLiteral("-displayfd"),   QStringLiteral("1"),
                            QStringLiteral("-screen"),      QStringLiteral("0"),
                            QStringLiteral("1920x1200x24"), QStringLiteral("-br"),
                            QStringLiteral("-nolisten"),    QStringLiteral("tcp"),
                            QStringLiteral("-noreset")};
        if (!numbers.isEmpty()) {
            // With two numbers and a count of three, the third server is not started: without a
            // number it would pick one outside the range.
            if (i >= numbers.size())
                break;
            args.prepend(u':' + QString::number(numbers[i]));
        }
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral("Xvfb"), args);
        servers_.push_back(std::move(p));
    }
    for (auto &p : servers_) {
        QByteArray number;
        // The number may arrive in pieces, so only the newline ends it. A server that exits or
        // stays silent for 10 s ends the loop too and adds no display.
        while (!number.contains('\n') && p->waitForReadyRead(10000))
            number += p->readAllStandardOutput();
        if (number.contains('\n'))
            displays << u':' + QString::fromLatin1(number.trimmed());
    }
}

XServers::~XServers() {
    for (auto &p : servers_)
        stop(*p);
}

Weston::Weston(const QString &display, const QString &runtimeDir, const QString &socket)
    : runtimeDir_(runtimeDir), socket_(socket) {
    const QString config = runtimeDir + u"/weston.ini"_qs;
    // Written once for each runtime directory; a later Weston there reuses it. The inner scope
    // closes the file, and so flushes it, before weston starts.
    if (!QFile::exists(config)) {
        QFile ini(config);
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[core]\nidle-time=0\n\n[shell]\nbackground-color=0xff000000\n"
                      "panel-position=none\nlocking=false\nanimation=none\n"
                      "close-animation=none\nstartup-animation=none\nfocus-animation=none\n");
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    process_.setProcessEnvironment(env);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(runtimeDir + u'/' + socket + u".log"_qs);
    // The size is that of this process's primary screen, so a QGuiApplication must exist first.
    const QScreen *screen = QGuiApplication::primaryScreen();
    process_.start(QStringLiteral("weston"),
                   {u"--backend=x11-backend.so"_qs, u"--use-pixman"_qs, u"--socket="_qs + socket,
                    u"--config="_qs + config,
                    u"--width="_qs + QString::number(screen->geometry().width()),
                    u"--height="_qs + QString::number(screen->geometry().height())});
    process_.waitForStarted(5000);
}

Weston::~Weston() {
    stop(process_);
}

// Polls for the socket for up to 10 s (200 times 50 ms), then checks again after the extra second,
// so a weston that made its socket and then exited counts as failed.
bool Weston::waitUntilReady() {
    const QString socket = runtimeDir_ + u'/' + socket_;
    for (int i = 0; i < 200 && !QFile::exists(socket); ++i)
        QThread::msleep(50);
    QThread::msleep(1000);
    if (QFile::exists(socket) && process_.state() == QProcess::Running)
        return true;
    // The same path that the constructor gave to standard error; the two must change together.
    QFile log(runtimeDir_ + u'/' + socket_ + u".log"_qs);
    log.open(QIODevice::ReadOnly);
    std::fprintf(stderr, "weston did not start on %s (state %d, exit %d):\n%s\n",
                 qPrintable(socket_), int(process_.state()), process_.exitCode(),
                 log.readAll().right(2000).constData());
    return false;
}

QProcessEnvironment Weston::clients() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir_);
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), socket_);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    env.insert(QStringLiteral("BENCH_WAYLAND"), QStringLiteral("1"));
    return env;
}

// Returns without waiting for the start, so a failure shows only in collectPlayer. The display
// given here replaces any DISPLAY in env.
std::unique_ptr<QProcess> startPlayer(const QString &display, const QStringList &args,
                                      const QString &folder, const QString &lock,
                                      QProcessEnvironment env) {
    auto p = std::make_unique<QProcess>();
    env.insert(QStringLiteral("DISPLAY"), display);
    if (!lock.isEmpty())
        env.insert(QStringLiteral("BENCH_LOCK"), lock);
    p->setProcessEnvironment(env);
    p->setWorkingDirectory(folder);
    p->start(besideMe(QStringLiteral("bench_player")), args);
    return p;
}

void collectPlayer(QProcess &p, const QString &kind, Samples &samples, int timeoutMs) {
    // A game may wait up to 32 s for its gunman, each game it plays.
    const bool finished = p.waitForFinished(timeoutMs) && p.exitCode() == 0;
    const QByteArray errors = p.readAllStandardError();
    if (!finished)
        // How it ended says where to look: a crash prints nothing of its own.
        std::fprintf(stderr, "bench_player %s failed (%s):\n%s\n", qPrintable(kind),
                     qPrintable(p.state() != QProcess::NotRunning ? u"still running"_qs
                                : p.exitStatus() == QProcess::CrashExit
                                    ? u"crashed"_qs
                                    : u"exit code "_qs + QString::number(p.exitCode())),
                     errors.constData());
    else // the samples it could not take, and why
        for (const QByteArray &line : errors.split('\n'))
            if (line.startsWith("bench_player: no "))
                std::fprintf(stderr, "%s: %s\n", qPrintable(kind), line.constData());
    // Read after a failure too, so samples printed before it still count.
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        // For kind "soak", the line "rss 5120" appends 5120 to "soak.rss", in printed order; lines
        // without exactly two parts are skipped.
        if (parts.size() == 2)
            samples[kind + u'.' + QString::fromLatin1(parts[0])].push_back(parts[1].toDouble());
    }
}
