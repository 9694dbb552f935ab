#pragma once

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <unistd.h>

// A private PulseAudio server with one null sink, on a socket of its own, as the tests' desktop
// sound server; PULSE_SERVER points there while it lives.
class SoundServer {
public:
    SoundServer() { start(); }
    ~SoundServer() {
        qunsetenv("PULSE_SERVER");
        stop();
    }
    SoundServer(const SoundServer &) = delete;
    SoundServer &operator=(const SoundServer &) = delete;

    bool isRunning() const { return QFileInfo(socket()).exists(); }

    // Ends the server as a crash would, and starts it afresh on the same socket.
    void restart() {
        server_.kill();
        server_.waitForFinished(5000);
        QFile::remove(socket());
        start();
    }

    // What pactl prints for the arguments, asked of this server.
    QString pactl(const QStringList &args) const {
        QProcess p;
        p.start(QStringLiteral("pactl"), args);
        p.waitForFinished(5000);
        return QString::fromLocal8Bit(p.readAllStandardOutput());
    }

private:
    void start() {
        const QString runtime = dir_.filePath(QStringLiteral("run"));
        QDir().mkpath(runtime);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir_.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.remove(QStringLiteral("PULSE_SERVER"));
        server_.setProcessEnvironment(env);
        server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server_.start(
            QStringLiteral("pulseaudio"),
            {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
             QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
             QStringLiteral("--log-level=error"),
             QStringLiteral("-Lmodule-null-sink sink_name=speakers"),
             QStringLiteral("-Lmodule-native-protocol-unix auth-anonymous=1 socket=") + socket()});
        for (int i = 0; i < 100 && !QFileInfo(socket()).exists(); ++i)
            QThread::msleep(50);
        qputenv("PULSE_SERVER", "unix:" + socket().toLocal8Bit());
    }
    void stop() {
        server_.terminate();
        server_.waitForFinished(5000);
    }

    QString socket() const { return dir_.filePath(QStringLiteral("socket")); }

    QTemporaryDir dir_;
    QProcess server_;
};

// A private PipeWire server with WirePlumber and its PulseAudio service, and one null sink, as a
// desktop's, on sockets of its own, in a D-Bus session of its own that WirePlumber needs.
// PIPEWIRE_REMOTE and PULSE_SERVER point there while it lives. The whole server runs in real
// time where it may, as a desktop runs PipeWire's audio threads.
class PipeWireSoundServer {
public:
    PipeWireSoundServer() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir_.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
        env.remove(QStringLiteral("PULSE_SERVER"));
        env.remove(QStringLiteral("PIPEWIRE_REMOTE"));
        server_.setProcessEnvironment(env);
        server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server_.setStandardOutputFile(dir_.filePath(QStringLiteral("log")));
        // A process group of its own, so that the servers end with it.
        server_.setChildProcessModifier([] { setsid(); });
        server_.start(QStringLiteral("dbus-run-session"),
                      {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                       QStringLiteral("rt=; chrt -f 10 true 2>/dev/null && rt='chrt -f 10'\n"
                                      "$rt pipewire & while [ ! -e \"$XDG_RUNTIME_DIR/pipewire-0\" "
                                      "]; do sleep 0.05; done\n"
                                      "$rt wireplumber & $rt pipewire-pulse & wait")});
        const QString pulse = dir_.filePath(QStringLiteral("pulse/native"));
        for (int i = 0; i < 200 && !QFileInfo(pulse).exists(); ++i)
            QThread::msleep(50);
        qputenv("PIPEWIRE_REMOTE", dir_.filePath(QStringLiteral("pipewire-0")).toLocal8Bit());
        qputenv("PULSE_SERVER", "unix:" + pulse.toLocal8Bit());
        running_ = QFileInfo(pulse).exists() &&
                   run({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                        QStringLiteral("sink_name=speakers")}) &&
                   run({QStringLiteral("set-default-sink"), QStringLiteral("speakers")});
    }
    ~PipeWireSoundServer() {
        qunsetenv("PIPEWIRE_REMOTE");
        qunsetenv("PULSE_SERVER");
        if (server_.processId() > 0)
            ::kill(-pid_t(server_.processId()), SIGTERM);
        server_.waitForFinished(5000);
    }
    PipeWireSoundServer(const PipeWireSoundServer &) = delete;
    PipeWireSoundServer &operator=(const PipeWireSoundServer &) = delete;

    bool isRunning() const { return running_; }

private:
    static bool run(const QStringList &args) {
        QProcess p;
        p.start(QStringLiteral("pactl"), args);
        return p.waitForFinished(5000) && p.exitCode() == 0;
    }

    QTemporaryDir dir_;
    QProcess server_;
    bool running_ = false;
};
