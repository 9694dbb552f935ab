// The real game taken to its main window through the title screen's OK, beside the reference
// programs and a running game: their memory, then their CPU time at rest.
#include "phases.h"
#include "processes.h"
#include "screen.h"

#include <QElapsedTimer>
#include <QThread>
#include <cstdio>

namespace {
QString minimalProgram() {
    return besideMe(QStringLiteral("bench_minimal"));
}
bool notBlack(QRgb c) {
    return qGray(c) > 0;
}
} // namespace

MemoryFigures memoryFigures(const QString &folder) {
    using places::MainAt, places::TitleAt, places::TitleOk;
    MemoryFigures f;
    f.measured = true;
    f.reads = Count::of(0, 1); // until read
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
    f.rss = rssMiB(game.processId());
    f.labelRss = rssMiB(label.processId());
    f.pss = pssMiB(game.processId());
    f.labelPss = pssMiB(label.processId());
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

    f.minimalRss = rssMiB(minimal.processId());
    f.ratio = f.rss / f.minimalRss;
    f.textRss = rssMiB(text.processId());
    f.ratioToText = f.rss / f.textRss;
    f.minimalPss = pssMiB(minimal.processId());
    // One reading of each program, there if all of them were running.
    bool read = runningReady;
    for (double v : {f.rss, f.minimalRss, f.textRss, f.labelRss, f.pss, f.labelPss, f.minimalPss})
        read = read && !std::isnan(v);
    f.reads = Count::of(read ? 1 : 0, 1);

    const qint64 pids[3] = {game.processId(), minimal.processId(), running.processId()};
    double ticks[2][3], run[2][3];
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 3; ++i) {
        ticks[0][i] = cpuSeconds(pids[i]);
        run[0][i] = runSeconds(pids[i]);
    }
    QThread::msleep(10000);
    for (int i = 0; i < 3; ++i) {
        ticks[1][i] = cpuSeconds(pids[i]);
        run[1][i] = runSeconds(pids[i]);
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    auto percent = [&](double(&t)[2][3], int i) { return (t[1][i] - t[0][i]) / seconds * 100; };
    f.idleCpu = percent(ticks, 0);
    f.idleCpuMinimal = percent(ticks, 1);
    f.runningCpu = percent(ticks, 2);
    f.idleCpuSched = percent(run, 0);
    f.idleCpuMinimalSched = percent(run, 1);
    f.runningCpuSched = percent(run, 2);
    f.cpuReads = f.reads;
    stop(running);
    stop(label);
    stop(text);
    stop(minimal);
    stop(game);
    return f;
}
