// Plays a sound once and prints whether it sounded, then the sound servers' libraries the
// process holds, one a line: a process of its own for each case, since libpulse once loaded
// stays. Usage: soundprobe FILE [PULSE_SERVER_OF_DISPLAY]
#include "sound/sound.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    SoundPlayer player(argc > 2 ? QByteArray(argv[2]) : QByteArray());
    bool started = false;
    QObject::connect(
        &player, &SoundPlayer::played, &app,
        [&](const QString &, bool sounded) {
            started = sounded;
            app.quit();
        },
        Qt::QueuedConnection);
    player.play(QString::fromLocal8Bit(argv[1]));
    app.exec();
    std::printf("%s\n", started ? "played" : "silent");
    QFile maps(QStringLiteral("/proc/self/maps"));
    const QByteArray mapped = maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
    for (const char *library : {"libpipewire-0.3.so", "libpulse.so"})
        if (mapped.contains(QByteArray("/") + library))
            std::printf("%s\n", library);
    return 0;
}
