// Start-up from outside: a process started, its window's first frame on the screen; the game
// against the reference programs, and the installed menu entry against the program alone.
#include "phases.h"
#include "processes.h"
#include "screen.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <iterator>

namespace {

// The game installed into a temporary prefix, as a player's menu starts it: the command of its
// desktop entry's Exec line, with the player's folder under a temporary XDG_DATA_HOME.
struct MenuEntry {
    QTemporaryDir prefix;
    QString program;
    QStringList arguments;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};

bool installForMenu(MenuEntry &entry) {
    QProcess install;
    install.setStandardOutputFile(QProcess::nullDevice());
    install.start(QStringLiteral("cmake"),
                  {QStringLiteral("--install"), QCoreApplication::applicationDirPath(),
                   QStringLiteral("--prefix"), entry.prefix.path(), QStringLiteral("--component"),
                   QStringLiteral("Unspecified")});
    QFile desktop(entry.prefix.filePath(
        QStringLiteral("share/applications/io.github.garutoran.Garutoran.desktop")));
    if (!install.waitForFinished(60000) || install.exitCode() != 0 ||
        !desktop.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "the game could not be installed for its menu entry\n");
        return false;
    }
    for (const QByteArray &line : desktop.readAll().split('\n'))
        if (line.startsWith("Exec=")) {
            // The temporary prefix holds no character that the entry would quote.
            QStringList command = QProcess::splitCommand(QString::fromUtf8(line.mid(5)));
            entry.program = command.takeFirst();
            entry.arguments = command;
        }
    entry.environment.insert(QStringLiteral("XDG_DATA_HOME"), entry.prefix.filePath(u"data"_qs));
    return !entry.program.isEmpty();
}

Spread spreadOf(const Values &v, int planned) {
    return {median(v), minimum(v), maximum(v), Count::of(v.size(), planned)};
}

// A sample kept if it was taken; one that was not says so.
void keep(Values &values, double sample, const char *what) {
    if (std::isnan(sample))
        std::fprintf(stderr, "no %s sample: the window did not show within 15 s\n", what);
    else
        values.push_back(sample);
}

} // namespace

StartupFigures startupFigures(const QString &folder) {
    StartupFigures f;
    f.measured = true;
    f.menuPairs = Count::of(0, MenuPairs); // until measured
    MenuEntry menu;
    const bool installed = installForMenu(menu);
    const QString game = besideMe(QStringLiteral("garutoran"));
    const QString minimal = besideMe(QStringLiteral("bench_minimal"));
    const QPoint probe = places::TitleAt + QPoint(5, 5);
    const QStringList geometry = {QStringLiteral("-geometry"), minimalGeometry(places::TitleAt)};
    auto green = [](QRgb c) { return c == TitleGreen; };
    auto notBlack = [](QRgb c) { return qGray(c) > 0; };
    // The game and the three references, each round in an order rotated from the last, so
    // that none is always the first after a pause or the one after the heaviest.
    struct Program {
        QString path;
        QStringList args;
        std::function<bool(QRgb)> painted;
        const char *what;
        Values ms = {}, cpuMs = {};
    };
    Program programs[] = {
        {game, {}, green, "start-up of the game"},
        {minimal, geometry, notBlack, "start-up of the minimal program"},
        {minimal, geometry + QStringList{u"text"_qs}, notBlack, "start-up of the text program"},
        {minimal, geometry + QStringList{u"label"_qs}, notBlack, "start-up of the label program"}};
    // One round first, unmeasured, so that all find their files in the cache.
    for (int run = -1; run < StartupRuns; ++run)
        for (size_t i : checks::rotatedOrder(size_t(run + 1), std::size(programs))) {
            Program &p = programs[i];
            QProcess process;
            double cpuMs = NaN;
            const double ms =
                startUntilPainted(process, p.path, p.args, folder, probe, p.painted, &cpuMs);
            stop(process);
            if (run >= 0) {
                keep(p.ms, ms, p.what);
                if (!std::isnan(cpuMs))
                    p.cpuMs.push_back(cpuMs);
            }
        }
    const Values &gameMs = programs[0].ms, &minimalMs = programs[1].ms, &textMs = programs[2].ms,
                 &labelMs = programs[3].ms;
    f.game = spreadOf(gameMs, StartupRuns);
    f.minimal = spreadOf(minimalMs, StartupRuns);
    f.text = spreadOf(textMs, StartupRuns);
    f.label = spreadOf(labelMs, StartupRuns);
    f.starts = Count::of(std::min({gameMs.size(), minimalMs.size(), textMs.size(), labelMs.size()}),
                         StartupRuns);
    f.ratio = f.game.median / f.minimal.median;
    f.ratioToText = f.game.median / f.text.median;
    f.ratioToLabel = f.game.median / f.label.median;
    // What each used of the processor until then: steadier than the time on a busy machine.
    f.gameCpu = median(programs[0].cpuMs);
    f.labelCpu = median(programs[3].cpuMs);
    if (!installed)
        return f;
    // The menu's command against the program alone, in pairs started one after the other, each
    // first every other pair: the median of the pairs' ratios, as the machine's speed drifts
    // from minute to minute. A hundred, as two starts of one program differ by a fifth here.
    // The first pair, unmeasured, makes the player's folder.
    Values menuMs, programMs, ratios;
    for (int pair = -1; pair < MenuPairs; ++pair) {
        QProcess g, e;
        e.setProcessEnvironment(menu.environment);
        const auto startProgram = [&] {
            const double ms = startUntilPainted(g, game, {}, folder, probe, green);
            stop(g);
            return ms;
        };
        const auto startFromMenu = [&] {
            const double ms =
                startUntilPainted(e, menu.program, menu.arguments, folder, probe, green);
            stop(e);
            return ms;
        };
        double gt, et;
        if (pair % 2 == 0) {
            gt = startProgram();
            et = startFromMenu();
        } else {
            et = startFromMenu();
            gt = startProgram();
        }
        if (pair >= 0 && !std::isnan(gt) && !std::isnan(et)) {
            programMs.push_back(gt);
            menuMs.push_back(et);
            ratios.push_back(et / gt);
        } else if (pair >= 0) {
            std::fprintf(stderr, "no start-up pair %d: a window did not show within 15 s\n", pair);
        }
    }
    f.menuPairs = Count::of(ratios.size(), MenuPairs);
    f.menu = median(menuMs);
    f.menuProgram = median(programMs);
    f.ratioMenu = median(ratios);
    return f;
}
