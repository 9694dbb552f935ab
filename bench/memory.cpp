// The real game taken to its main window through the title screen's OK, beside the reference
// programs and a running game: their memory, then their CPU time at rest.
#include "phases.h"
#include "processes.h"
#include "screen.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
QString minimalProgram() {
    return besideMe(QStringLiteral("bench_minimal"));
}
bool notBlack(QRgb c) {
    return qGray(c) > 0;
}
// How many of the readings were taken: a process gone reads as NaN.
size_t taken(const Values &v) {
    return size_t(std::count_if(v.begin(), v.end(), [](double x) { return !std::isnan(x); }));
}
} // namespace

MemoryFigures memoryFigures(const QString &folder) {
    using places::MainAt, places::TitleAt, places::TitleOk;
    MemoryFigures f;
    f.measured = true;
    f.reads = Count::of(0, MemoryReads); // until read
    f.cpuReads = Count::of(0, CpuReads);
    QProcess game, minimal, text, label, running;
    const double started =
        startUntilPainted(game, besideMe(QStringLiteral("garutoran")), {}, folder,
                          TitleAt + QPoint(5, 5), [](QRgb c) { return c == TitleGreen; });
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(TitleOk.x()),
                       QString::number(TitleOk.y()), QStringLiteral("click"), QStringLiteral("1")});
    const bool mainShown = waitUntil(
        [] { return colourIn(QRect(MainAt + QPoint(3, 0), QSize(1, 80)), MainBrown); }, 10000);
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"),
                                                  QStringLiteral("1900"), QStringLiteral("1150")});
    if (std::isnan(started) || !mainShown) {
        std::fprintf(stderr, "the game's main window did not show\n");
        stop(game);
        return f;
    }
    // The game and the label program first, alone but for this process: a page's share in the
    // proportional set depends on how many processes map it, so both are read together, while
    // no other program of Qt runs.
    const double labelShown =
        startUntilPainted(label, minimalProgram(),
                          {QStringLiteral("-geometry"), minimalGeometry({1300, 700}), u"label"_qs},
                          folder, QPoint(1305, 705), notBlack);
    QThread::msleep(1000); // let both sounds finish loading and the windows settle
    // Read ten times, a tenth of a second apart, the game first and the label first in turn:
    // the medians.
    Values rss, labelRss, pss, labelPss;
    for (int read = 0; read < MemoryReads; ++read) {
        const bool gameFirst = read % 2 == 0;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == gameFirst) {
                rss.push_back(rssMiB(game.processId()));
                pss.push_back(pssMiB(game.processId()));
            } else {
                labelRss.push_back(rssMiB(label.processId()));
                labelPss.push_back(pssMiB(label.processId()));
            }
        }
        QThread::msleep(100);
    }
    f.rss = median(rss);
    f.labelRss = median(labelRss);
    f.pss = median(pss);
    f.labelPss = median(labelPss);
    f.ratioToLabel = f.rss / f.labelRss;
    f.pssRatioToLabel = f.pss / f.labelPss;

    const double minimalShown = startUntilPainted(
        minimal, minimalProgram(), {QStringLiteral("-geometry"), minimalGeometry({1300, 119})},
        folder, QPoint(1305, 124), notBlack);
    const double textShown =
        startUntilPainted(text, minimalProgram(),
                          {QStringLiteral("-geometry"), minimalGeometry({1300, 400}), u"text"_qs},
                          folder, QPoint(1305, 405), notBlack);
    running.setWorkingDirectory(folder);
    running.start(self(), {QStringLiteral("probe"), QStringLiteral("game"), QStringLiteral("0"),
                           QStringLiteral("-geometry"), QStringLiteral("+700+119")});
    const bool runningReady = running.waitForReadyRead(10000);
    if (std::isnan(minimalShown) || std::isnan(textShown) || std::isnan(labelShown) ||
        !runningReady)
        std::fprintf(stderr, "the minimal program or the running game did not start\n");
    QThread::msleep(1000);

    Values minimalRss, textRss, minimalPss;
    for (int read = 0; read < MemoryReads; ++read) {
        minimalRss.push_back(rssMiB(minimal.processId()));
        textRss.push_back(rssMiB(text.processId()));
        minimalPss.push_back(pssMiB(minimal.processId()));
        QThread::msleep(100);
    }
    f.minimalRss = median(minimalRss);
    f.ratio = f.rss / f.minimalRss;
    f.textRss = median(textRss);
    f.ratioToText = f.rss / f.textRss;
    f.minimalPss = median(minimalPss);
    // The reads of every program, counted where all of them were running.
    size_t reads = runningReady ? size_t(MemoryReads) : 0;
    for (const Values *v : {&rss, &labelRss, &pss, &labelPss, &minimalRss, &textRss, &minimalPss})
        reads = std::min(reads, taken(*v));
    f.reads = Count::of(reads, MemoryReads);

    // CPU time over ten seconds, read each second: the median of the ten.
    const qint64 pids[3] = {game.processId(), minimal.processId(), running.processId()};
    Values ticks[3], run[3];
    double ticksAt[3], runAt[3];
    for (int i = 0; i < 3; ++i) {
        ticksAt[i] = cpuSeconds(pids[i]);
        runAt[i] = runSeconds(pids[i]);
    }
    QElapsedTimer clock;
    clock.start();
    for (int read = 0; read < CpuReads; ++read) {
        QThread::msleep(1000);
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        clock.restart();
        for (int i = 0; i < 3; ++i) {
            const double t = cpuSeconds(pids[i]), r = runSeconds(pids[i]);
            ticks[i].push_back((t - ticksAt[i]) / seconds * 100);
            run[i].push_back((r - runAt[i]) / seconds * 100);
            ticksAt[i] = t;
            runAt[i] = r;
        }
    }
    f.idleCpu = median(ticks[0]);
    f.idleCpuMinimal = median(ticks[1]);
    f.runningCpu = median(ticks[2]);
    f.idleCpuSched = median(run[0]);
    f.idleCpuMinimalSched = median(run[1]);
    f.runningCpuSched = median(run[2]);
    size_t cpuReads = runningReady ? size_t(CpuReads) : 0;
    for (const Values &v : ticks)
        cpuReads = std::min(cpuReads, taken(v));
    f.cpuReads = Count::of(cpuReads, CpuReads);

    // Then a game started, read in the second before its first pop-up: what the game holds in a
    // game, its score's box readied. No goal: the label plays none.
    const QImage column = grab(QRect(MainAt + QPoint(3, 0), QSize(1, 80)));
    int clientTop = -1;
    for (int y = 0; y < column.height() && clientTop < 0; ++y)
        if (column.pixel(0, y) == MainBrown)
            clientTop = y;
    Values inGame;
    if (clientTop >= 0) {
        const QPoint start = MainAt + QPoint(0, clientTop) + places::StartButton.center();
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("mousemove"), QString::number(start.x()),
                           QString::number(start.y()), QStringLiteral("click"), QStringLiteral("1"),
                           QStringLiteral("mousemove"), QStringLiteral("1900"),
                           QStringLiteral("1150")});
        QThread::msleep(1000);
        for (int read = 0; read < MemoryReads; ++read) {
            inGame.push_back(rssMiB(game.processId()));
            QThread::msleep(100);
        }
    }
    f.rssInGame = median(inGame);
    f.inGameReads = Count::of(taken(inGame), MemoryReads);
    stop(running);
    stop(label);
    stop(text);
    stop(minimal);
    stop(game);
    return f;
}
