#pragma once

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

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
