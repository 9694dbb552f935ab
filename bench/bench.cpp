// Runs every measurement, each in a fresh process, and prints the table and one JSON line.
// Needs an X display of its own (./bench.sh starts an Xvfb): start-up is watched on the screen.
#include "phases.h"
#include "probes.h"
#include "processes.h"
#include "table.h"
#include "tests/soundserver.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

namespace {

// The play folder of the probes: the shipped sounds and help text, and a table of four full
// scores, so that no shot opens the name entry window.
bool seedFolder(const QTemporaryDir &dir) {
    for (const char *name : {"bakyun.wav", "po.wav", "ガルトラン.txt", "Garutoran-en.txt"})
        QFile::copy(QStringLiteral(GARUTORAN_ASSETS "/") + QString::fromUtf8(name),
                    dir.filePath(QString::fromUtf8(name)));
    QFile table(dir.filePath(QStringLiteral("hyo.txt")));
    if (!table.open(QIODevice::WriteOnly))
        return false;
    table.write("100,\"A\",100,\"B\",100,\"C\",100,\"D\"\r\n");
    return true;
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc > 1 && qstrcmp(argv[1], "spin") == 0)
        probes::spin();
    if (argc > 1 && qstrcmp(argv[1], "probe") == 0)
        return probes::run(argc, argv);

    QGuiApplication app(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "garutoran_bench needs an X display (./bench.sh starts one)\n");
        return 2;
    }
    QTemporaryDir dir;
    if (!dir.isValid() || !seedFolder(dir))
        return 2;
    const QString folder = dir.path();
    Figures f;
    f.cores = QThread::idealThreadCount();

    // Every phase by default; naming some on the command line runs only those.
    QStringList phases = app.arguments().mid(1);
    if (phases.isEmpty())
        phases = {u"timers"_qs, u"shots"_qs,   u"player"_qs, u"wayland"_qs, u"sound"_qs,
                  u"files"_qs,  u"startup"_qs, u"idle"_qs,   u"loaded"_qs,  u"soak"_qs};
    auto phase = [&](const char *name, const char *what) {
        if (!phases.contains(QString::fromLatin1(name)))
            return false;
        std::fprintf(stderr, "%s\n", what);
        return true;
    };

    if (phase("timers", "timers, idle (about 35 s)"))
        f.timers = timerFigures(folder);
    if (phase("shots", "shot to score"))
        f.shots = shotFigures(folder);
    if (phase("player", "the player's path from outside, on 10 X servers (about 2.5 min)"))
        f.player = playerFigures(folder);
    if (phase("wayland", "the player's path on Wayland, in 11 westons (about 2 min)"))
        f.wayland = playerFigures(folder, true);
    if (phase("files", "files"))
        f.files = fileFigures(folder);
    if (phase("sound", "sounds on a private PulseAudio and PipeWire (about 4 min)"))
        soundFigures(f, folder);
    if (phase("startup", "start-up, and from the menu entry (about 1 min)"))
        f.startup = startupFigures(folder);
    if (phase("idle", "memory and idle CPU, without a sound server and with one (about 40 s)")) {
        f.memory = memoryFigures(folder);
        // The same where the game has its sound server to play to, its libraries loaded.
        SoundServer server;
        if (server.isRunning())
            f.memoryPulse = memoryFigures(folder);
        else
            std::fprintf(stderr, "pulseaudio did not start\n");
        if (!f.memoryPulse.measured) {
            f.memoryPulse.measured = true;
            f.memoryPulse.reads = Count::of(0, MemoryReads);
        }
    }
    if (phase("loaded", "timers and the player's path, every core busy (about 3 min)")) {
        Spinners load(f.cores);
        QThread::msleep(500);
        f.timersLoaded = timerFigures(folder);
        f.playerLoaded = playerFigures(folder);
        f.load = {true, load.busyCores()};
    }
    if (phase("soak", "1000 games in one game process (about 4 min)"))
        f.soak = soakFigures(folder);

    const std::vector<checks::Verdict> verdicts = printTable(f);
    printJson(f);
    const int code = checks::exitCode(verdicts);
    if (code != 0)
        std::fprintf(stderr, "some figures are INCOMPLETE or MISSED\n");
    return code;
}
