// Runs every measurement, each in a fresh process, and prints the table and one JSON line.
// Needs an X display of its own (./bench.sh starts an Xvfb): start-up is watched on the screen.
#include "places.h"
#include "probes.h"
#include "tests/soundserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

using Values = std::vector<double>;
using Samples = std::map<QString, Values>;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

using places::MainAt;
using places::TitleAt;
using places::TitleOk;
using places::TitleSize;
const QRgb TitleGreen = 0xff000000 | places::TitleGreen, MainBrown = 0xff000000 | places::MainBrown;

double median(Values v) {
    if (v.empty())
        return NaN;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Nearest rank.
double percentile(Values v, double p) {
    if (v.empty())
        return NaN;
    std::sort(v.begin(), v.end());
    const size_t rank = size_t(std::ceil(p * double(v.size())));
    return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
}

double maximum(const Values &v) {
    return v.empty() ? NaN : *std::max_element(v.begin(), v.end());
}

double minimum(const Values &v) {
    return v.empty() ? NaN : *std::min_element(v.begin(), v.end());
}

Values minus(Values v, double nominal) {
    for (double &x : v)
        x -= nominal;
    return v;
}

Values magnitudes(Values v) {
    for (double &x : v)
        x = std::fabs(x);
    return v;
}

// A sample kept if it was taken; one that was not says so.
void keep(Values &values, double sample, const char *what) {
    if (std::isnan(sample))
        std::fprintf(stderr, "no %s sample: the window did not show within 15 s\n", what);
    else
        values.push_back(sample);
}

double nowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

QString self() {
    return QCoreApplication::applicationFilePath();
}

QString besideMe(const QString &name) {
    return QCoreApplication::applicationDirPath() + u'/' + name;
}

// User plus system time of a process and all its threads, in seconds.
double cpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return NaN;
    const QByteArray text = stat.readAll();
    // The fields after the parenthesised name: state is the third, utime the fourteenth.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return NaN;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// The same to the nanosecond, from the scheduler, summed over the threads alive now.
double runSeconds(qint64 pid) {
    double seconds = 0;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks + u'/' + task + u"/schedstat"_qs);
        if (stat.open(QIODevice::ReadOnly))
            seconds += stat.readAll().split(' ').first().toDouble() / 1e9;
    }
    return seconds;
}

// A "Name:   123 kB" line of a /proc file, in MiB.
double kibLine(const QString &path, const QByteArray &name) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return NaN;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').first().toDouble() / 1024;
    return NaN;
}

double rssMiB(qint64 pid) {
    return kibLine(QStringLiteral("/proc/%1/status").arg(pid), "VmRSS:");
}

// The resident set with each shared page counted by the share of it this process has.
double pssMiB(qint64 pid) {
    return kibLine(QStringLiteral("/proc/%1/smaps_rollup").arg(pid), "Pss:");
}

void stop(QProcess &process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(2000)) {
        process.kill();
        process.waitForFinished(2000);
    }
}

// A process of this program kept spinning on one core for as long as it lives.
class Spinners {
public:
    explicit Spinners(int count) {
        for (int i = 0; i < count; ++i) {
            auto p = std::make_unique<QProcess>();
            p->start(self(), {QStringLiteral("spin")});
            p->waitForStarted();
            processes_.push_back(std::move(p));
        }
        clock_.start();
        for (auto &p : processes_)
            used_ += cpuSeconds(p->processId());
    }
    ~Spinners() {
        for (auto &p : processes_)
            stop(*p);
    }
    // How many cores the spinners kept busy on average since they started.
    double busyCores() const {
        double used = 0;
        for (auto &p : processes_)
            used += cpuSeconds(p->processId());
        return (used - used_) / (double(clock_.nsecsElapsed()) / 1e9);
    }

private:
    std::vector<std::unique_ptr<QProcess>> processes_;
    QElapsedTimer clock_;
    double used_ = 0;
};

// Runs the probes side by side, each a process of this program in the play folder, and
// collects what they print as "probe.sample" lists.
Samples runProbes(const QList<QStringList> &probes, const QString &folder) {
    std::vector<std::unique_ptr<QProcess>> children;
    for (const QStringList &args : probes) {
        auto p = std::make_unique<QProcess>();
        p->setWorkingDirectory(folder);
        p->start(self(), QStringList{QStringLiteral("probe")} + args);
        children.push_back(std::move(p));
    }
    Samples samples;
    for (size_t i = 0; i < children.size(); ++i) {
        QProcess &p = *children[i];
        // What a probe says on its error output (the audio system's warnings, mostly) is shown
        // only when it fails.
        if (!p.waitForFinished(120000) || p.exitCode() != 0)
            std::fprintf(stderr, "probe %s failed:\n%s\n", qPrintable(probes[int(i)].join(u' ')),
                         p.readAllStandardError().constData());
        for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 2)
                samples[probes[int(i)].first() + u'.' + QString::fromLatin1(parts[0])].push_back(
                    parts[1].toDouble());
        }
    }
    return samples;
}

QImage grab(QRect r) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, r.x(), r.y(), r.width(), r.height())
        .toImage();
}

// Polls the screen until the test holds; false after the timeout.
bool waitUntil(const std::function<bool()> &test, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (test())
            return true;
        usleep(200);
    }
    return false;
}

bool colourAt(QPoint p, QRgb colour) {
    return grab(QRect(p, QSize(1, 1))).pixel(0, 0) == colour;
}

// Some pixel of a short column shows the colour.
bool colourIn(QRect column, QRgb colour) {
    const QImage image = grab(column);
    for (int y = 0; y < image.height(); ++y)
        if (image.pixel(0, y) == colour)
            return true;
    return false;
}

// Starts a program and watches one pixel of the X screen until the window's first frame shows
// there: milliseconds from starting the process to that frame, or NaN.
double startUntilPainted(QProcess &process, const QString &program, const QStringList &args,
                         const QString &folder, QPoint probe,
                         const std::function<bool(QRgb)> &painted) {
    waitUntil([&] { return colourAt(probe, qRgb(0, 0, 0)); }, 3000);
    process.setWorkingDirectory(folder);
    QElapsedTimer clock;
    clock.start();
    process.start(program, args);
    const bool shown =
        waitUntil([&] { return painted(grab(QRect(probe, QSize(1, 1))).pixel(0, 0)); }, 15000);
    return shown ? double(clock.nsecsElapsed()) / 1e6 : NaN;
}

QString minimalGeometry(QPoint at) {
    return QStringLiteral("%1x%2+%3+%4")
        .arg(TitleSize.width())
        .arg(TitleSize.height())
        .arg(at.x())
        .arg(at.y());
}

struct Results {
    std::map<QString, double> figures;
    double &operator[](const QString &key) { return figures[key]; }
    double get(const QString &key) const {
        auto it = figures.find(key);
        return it == figures.end() ? NaN : it->second;
    }
};

// How many samples each phase means to take.
constexpr int TickGames = 10, ClockTicks = 500, Shots = 40, StartupRuns = 8, MenuPairs = 100,
              SoundEvents = 20, FileRuns = 5;
// The soak: games in one process, and the one after which it should hold all it ever will.
constexpr int SoakGames = 1000, SoakSettled = 20;
// The player's path: game processes side by side, each on a display of its own, playing its
// shot games then its unanswered ones; meanwhile fresh label programs, one after the other.
constexpr int PlayerDisplays = 10, ShotGames = 3, UnansweredGames = 2, LabelProcesses = 5,
              LabelReleases = 6;

// A figure's count of samples, KEY_n, beside the count planned, KEY_planned, each followed by
// the suffix: a figure with fewer samples than planned is INCOMPLETE in the table.
void setCount(Results &r, const QString &key, const QString &suffix, size_t n, int planned) {
    r[key + u"_n"_qs + suffix] = double(n);
    r[key + u"_planned"_qs + suffix] = planned;
}

void timingFigures(Results &r, const Samples &s, const QString &suffix) {
    auto values = [&](const char *key) {
        auto it = s.find(QString::fromLatin1(key));
        return it == s.end() ? Values{} : it->second;
    };
    const Values game = minus(values("ticks.tick"), 50);
    const Values coarse = minus(values("coarse.tick"), 50);
    r[u"tick_median_error_ms"_qs + suffix] = median(game);
    r[u"tick_p99_error_ms"_qs + suffix] = percentile(magnitudes(game), 0.99);
    r[u"tick_max_error_ms"_qs + suffix] = maximum(magnitudes(game));
    // Each game counts its 50 ticks; the reference loop ticks on its own.
    setCount(r, u"ticks"_qs, suffix, game.size(), TickGames * 50);
    setCount(r, u"coarse_ticks"_qs, suffix, coarse.size(), TickGames * 50);
    setCount(r, u"counts"_qs, suffix, values("ticks.count").size(), TickGames);
    r[u"tick_late_median_ms"_qs + suffix] = median(values("ticks.late"));
    r[u"tick_late_p99_ms"_qs + suffix] = percentile(magnitudes(values("ticks.late")), 0.99);
    r[u"coarse_tick_late_p99_ms"_qs + suffix] = percentile(magnitudes(values("coarse.late")), 0.99);
    r[u"count_50_s"_qs + suffix] = median(values("ticks.count")) / 1000;
    r[u"count_50_worst_s"_qs + suffix] = [&] {
        double worst = 2.5;
        for (double c : values("ticks.count"))
            if (std::fabs(c / 1000 - 2.5) > std::fabs(worst - 2.5))
                worst = c / 1000;
        return worst;
    }();
    r[u"coarse_tick_median_error_ms"_qs + suffix] = median(coarse);
    r[u"coarse_tick_p99_error_ms"_qs + suffix] = percentile(magnitudes(coarse), 0.99);
    r[u"coarse_count_50_s"_qs + suffix] = median(values("coarse.count")) / 1000;
    const Values reference = minus(values("clock.tick"), 50);
    r[u"clock_tick_median_error_ms"_qs + suffix] = median(reference);
    r[u"clock_tick_p99_error_ms"_qs + suffix] = percentile(magnitudes(reference), 0.99);
    setCount(r, u"clock_ticks"_qs, suffix, reference.size(), ClockTicks);
    r[suffix.isEmpty() ? u"tick_p99_ratio_idle"_qs : u"tick_p99_ratio_loaded"_qs] =
        r.get(u"tick_p99_error_ms"_qs + suffix) / r.get(u"clock_tick_p99_error_ms"_qs + suffix);
    const Values popups = minus(values("popups.popup"), 3200);
    r[u"popup_median_error_ms"_qs + suffix] = median(popups);
    r[u"popup_max_error_ms"_qs + suffix] = maximum(magnitudes(popups));
    setCount(r, u"popups"_qs, suffix, popups.size(), TickGames);
}

QList<QStringList> timingProbes() {
    const QString games = QString::number(TickGames);
    return {{QStringLiteral("ticks"), games},
            {QStringLiteral("coarse"), games},
            {QStringLiteral("popups"), games},
            {QStringLiteral("clock"), QString::number(ClockTicks)}};
}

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

void startupFigures(Results &r, const QString &folder) {
    setCount(r, u"startup_menu"_qs, {}, 0, MenuPairs); // until measured
    MenuEntry menu;
    const bool installed = installForMenu(menu);
    const QString game = besideMe(QStringLiteral("garutoran"));
    const QString minimal = besideMe(QStringLiteral("bench_minimal"));
    const QPoint probe = TitleAt + QPoint(5, 5);
    const QStringList geometry = {QStringLiteral("-geometry"), minimalGeometry(TitleAt)};
    auto green = [](QRgb c) { return c == TitleGreen; };
    auto notBlack = [](QRgb c) { return qGray(c) > 0; };
    Values gameMs, minimalMs, textMs, labelMs;
    // One start of each first, unmeasured, so that all find their files in the cache.
    for (int run = -1; run < StartupRuns; ++run) {
        QProcess g, m, t, l;
        const double gt = startUntilPainted(g, game, {}, folder, probe, green);
        stop(g);
        const double mt = startUntilPainted(m, minimal, geometry, folder, probe, notBlack);
        stop(m);
        const double tt = startUntilPainted(t, minimal, geometry + QStringList{u"text"_qs}, folder,
                                            probe, notBlack);
        stop(t);
        const double lt = startUntilPainted(l, minimal, geometry + QStringList{u"label"_qs}, folder,
                                            probe, notBlack);
        stop(l);
        if (run >= 0) {
            keep(gameMs, gt, "start-up of the game");
            keep(minimalMs, mt, "start-up of the minimal program");
            keep(textMs, tt, "start-up of the text program");
            keep(labelMs, lt, "start-up of the label program");
        }
    }
    setCount(r, u"startup"_qs, {},
             std::min({gameMs.size(), minimalMs.size(), textMs.size(), labelMs.size()}),
             StartupRuns);
    r[u"startup_ms"_qs] = median(gameMs);
    r[u"startup_max_ms"_qs] = maximum(gameMs);
    r[u"startup_minimal_min_ms"_qs] = minimum(minimalMs);
    r[u"startup_minimal_max_ms"_qs] = maximum(minimalMs);
    r[u"startup_minimal_label_min_ms"_qs] = minimum(labelMs);
    r[u"startup_minimal_label_max_ms"_qs] = maximum(labelMs);
    r[u"startup_minimal_ms"_qs] = median(minimalMs);
    r[u"startup_ratio"_qs] = median(gameMs) / median(minimalMs);
    r[u"startup_minimal_text_ms"_qs] = median(textMs);
    r[u"startup_ratio_to_text"_qs] = median(gameMs) / median(textMs);
    r[u"startup_minimal_label_ms"_qs] = median(labelMs);
    r[u"startup_ratio_label"_qs] = median(gameMs) / median(labelMs);
    if (!installed)
        return;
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
    setCount(r, u"startup_menu"_qs, {}, ratios.size(), MenuPairs);
    r[u"startup_menu_ms"_qs] = median(menuMs);
    r[u"startup_menu_program_ms"_qs] = median(programMs);
    r[u"startup_ratio_menu"_qs] = median(ratios);
}

// The real game taken to its main window through the title screen's OK, the minimal program
// and a running game side by side: their memory, then their CPU time over ten seconds.
void idleFigures(Results &r, const QString &folder) {
    setCount(r, u"memory"_qs, {}, 0, 1); // until read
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
        return;
    }
    // The game and the label program first, alone but for this process: a page's share in the
    // proportional set depends on how many processes map it, so both are read together, while
    // no other program of Qt runs.
    const double labelShown = startUntilPainted(
        label, besideMe(QStringLiteral("bench_minimal")),
        {QStringLiteral("-geometry"), minimalGeometry({1300, 700}), QStringLiteral("label")},
        folder, QPoint(1305, 705), [](QRgb c) { return qGray(c) > 0; });
    QThread::msleep(1000); // let both sounds finish loading and the windows settle
    r[u"memory_mib"_qs] = rssMiB(game.processId());
    r[u"memory_minimal_label_mib"_qs] = rssMiB(label.processId());
    r[u"memory_pss_mib"_qs] = pssMiB(game.processId());
    r[u"memory_label_pss_mib"_qs] = pssMiB(label.processId());
    r[u"memory_ratio_label"_qs] = r.get(u"memory_mib"_qs) / r.get(u"memory_minimal_label_mib"_qs);
    r[u"memory_pss_ratio_label"_qs] =
        r.get(u"memory_pss_mib"_qs) / r.get(u"memory_label_pss_mib"_qs);

    const double minimalShown =
        startUntilPainted(minimal, besideMe(QStringLiteral("bench_minimal")),
                          {QStringLiteral("-geometry"), minimalGeometry({1300, 119})}, folder,
                          QPoint(1305, 124), [](QRgb c) { return qGray(c) > 0; });
    const double textShown = startUntilPainted(
        text, besideMe(QStringLiteral("bench_minimal")),
        {QStringLiteral("-geometry"), minimalGeometry({1300, 400}), QStringLiteral("text")}, folder,
        QPoint(1305, 405), [](QRgb c) { return qGray(c) > 0; });
    running.setWorkingDirectory(folder);
    running.start(self(), {QStringLiteral("probe"), QStringLiteral("game"), QStringLiteral("0"),
                           QStringLiteral("-geometry"), QStringLiteral("+700+119")});
    const bool runningReady = running.waitForReadyRead(10000);
    if (std::isnan(minimalShown) || std::isnan(textShown) || std::isnan(labelShown) ||
        !runningReady)
        std::fprintf(stderr, "the minimal program or the running game did not start\n");
    QThread::msleep(1000);

    r[u"memory_minimal_mib"_qs] = rssMiB(minimal.processId());
    r[u"memory_ratio"_qs] = r.get(u"memory_mib"_qs) / r.get(u"memory_minimal_mib"_qs);
    r[u"memory_minimal_text_mib"_qs] = rssMiB(text.processId());
    r[u"memory_ratio_to_text"_qs] = r.get(u"memory_mib"_qs) / r.get(u"memory_minimal_text_mib"_qs);
    r[u"memory_minimal_pss_mib"_qs] = pssMiB(minimal.processId());
    // One reading of each program, there if all of them were running.
    bool read = true;
    for (const char *key :
         {"memory_mib", "memory_minimal_mib", "memory_minimal_text_mib", "memory_minimal_label_mib",
          "memory_pss_mib", "memory_label_pss_mib", "memory_minimal_pss_mib"})
        read = read && !std::isnan(r.get(QString::fromLatin1(key)));
    setCount(r, u"memory"_qs, {}, read && runningReady ? 1 : 0, 1);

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
    r[u"idle_cpu_percent"_qs] = percent(ticks, 0);
    r[u"idle_cpu_minimal_percent"_qs] = percent(ticks, 1);
    r[u"running_game_cpu_percent"_qs] = percent(ticks, 2);
    r[u"idle_cpu_percent_sched"_qs] = percent(run, 0);
    r[u"idle_cpu_minimal_percent_sched"_qs] = percent(run, 1);
    r[u"running_game_cpu_percent_sched"_qs] = percent(run, 2);
    stop(running);
    stop(label);
    stop(text);
    stop(minimal);
    stop(game);
}

struct Heard {
    double onset, heardMs; // the onset, and how long it was louder than the threshold
};

// What the recorder printed: one "sound ONSET_MS LENGTH_MS PEAK HEARD_MS" line per sound; its
// onset and how long it was heard.
std::vector<Heard> heardSounds(const QByteArray &printed) {
    std::vector<Heard> heard;
    for (const QByteArray &line : printed.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 5 && parts[0] == "sound")
            heard.push_back({parts[1].toDouble(), parts[4].toDouble()});
    }
    return heard;
}

// The times at which a PipeWire server said its graph missed a cycle ("xrun AT_MS COUNT").
Values missedCycles(const QByteArray &printed) {
    Values at;
    for (const QByteArray &line : printed.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 3 && parts[0] == "xrun")
            at.push_back(parts[1].toDouble());
    }
    return at;
}

// The length of the sound a WAV file holds, measured as the recorder measures what it hears.
double soundLength(const QString &file) {
    QProcess p;
    p.start(besideMe(QStringLiteral("soundrecorder")), {QStringLiteral("--file"), file});
    p.waitForFinished(10000);
    const std::vector<Heard> heard = heardSounds(p.readAllStandardOutput());
    return heard.empty() ? NaN : heard.front().heardMs;
}

// From each event to the first sound heard after it (a sink may render a little ahead).
Values eventToSound(const Values &events, const std::vector<Heard> &heard) {
    Values delays;
    for (double at : events)
        for (const Heard &h : heard)
            if (h.onset > at - 5 && h.onset < at + 250) {
                delays.push_back(h.onset - at);
                break;
            }
    return delays;
}

// A program that plays the pop-up sound as a desktop's tools do, started by this process 20
// times, 400 ms apart: its figure includes starting a process and connecting.
struct ReferencePlayer {
    QString key, program;
    QStringList args;
};

// The game's sounds on the sound server running now, recorded from its null sink's monitor by
// the recorder with the arguments given: from the pop-up's frame and from the release of a shot
// to the first samples heard, beside the reference players in the same run; how many of the
// game's sounds were heard whole, and on PipeWire how many cycles its graph missed meanwhile.
// The figures' keys are the prefix, the name, the suffix.
void soundFiguresOn(Results &r, const QString &folder, const QStringList &recorderArgs,
                    const std::vector<ReferencePlayer> &references, const QString &prefix,
                    const QString &suffix) {
    auto key = [&](const char *name) { return prefix + QString::fromLatin1(name) + suffix; };
    // In real time where it may, as the servers run, so that it misses nothing they play.
    QProcess recorder;
    const QStringList recording = recorderArgs + QStringList{QStringLiteral("speakers.monitor")};
    if (QProcess::execute(QStringLiteral("chrt"), {u"-f"_qs, u"10"_qs, u"true"_qs}) == 0)
        recorder.start(QStringLiteral("chrt"),
                       QStringList{u"-f"_qs, u"10"_qs, besideMe(QStringLiteral("soundrecorder"))} +
                           recording);
    else
        recorder.start(besideMe(QStringLiteral("soundrecorder")), recording);
    QByteArray printed;
    while (!printed.contains("ready") && recorder.waitForReadyRead(10000))
        printed += recorder.readAllStandardOutput();
    if (!printed.contains("ready")) {
        std::fprintf(stderr, "no sound server or recorder: %s\n",
                     recorder.readAllStandardError().constData());
        stop(recorder);
        return;
    }
    const Samples game =
        runProbes({{QStringLiteral("sounds"), QString::number(SoundEvents)}}, folder);
    QThread::msleep(1000);
    // The cached sample that pactl plays, uploaded once.
    QProcess::execute(QStringLiteral("pactl"),
                      {QStringLiteral("upload-sample"), folder + u"/po.wav"_qs,
                       QStringLiteral("garutoran-bench-po")});
    const double referencesFrom = nowMs();
    std::vector<Values> referenceAt(references.size());
    std::vector<double> referenceFrom(references.size());
    for (size_t i = 0; i < references.size(); ++i) {
        referenceFrom[i] = nowMs();
        for (int n = 0; n < 20; ++n) {
            referenceAt[i].push_back(nowMs());
            QProcess::startDetached(references[i].program, references[i].args);
            QThread::msleep(400);
        }
    }
    QThread::msleep(500);
    recorder.terminate();
    recorder.waitForFinished(5000);
    printed += recorder.readAllStandardOutput();

    const std::vector<Heard> heard = heardSounds(printed);
    std::vector<Heard> gameSounds;
    for (const Heard &h : heard)
        if (h.onset < referencesFrom)
            gameSounds.push_back(h);
    for (size_t i = 0; i < references.size(); ++i) {
        const double to = i + 1 < references.size() ? referenceFrom[i + 1] : INFINITY;
        std::vector<Heard> theirs;
        for (const Heard &h : heard)
            if (h.onset >= referenceFrom[i] && h.onset < to)
                theirs.push_back(h);
        r[references[i].key + u"_to_sound_ms"_qs + suffix] =
            median(eventToSound(referenceAt[i], theirs));
    }
    auto values = [&](const char *name) {
        auto it = game.find(QString::fromLatin1(name));
        return it == game.end() ? Values{} : it->second;
    };
    const Values popups = values("sounds.popup"), releases = values("sounds.release");
    const Values popupDelay = eventToSound(popups, gameSounds);
    const Values releaseDelay = eventToSound(releases, gameSounds);
    r[key("popup_to_sound_ms")] = median(popupDelay);
    r[key("release_to_sound_ms")] = median(releaseDelay);
    r[key("sound_worst_ms")] = std::max(maximum(popupDelay), maximum(releaseDelay));
    // A pop-up or a release whose sound was not heard within 250 ms is a sample missing.
    setCount(r, prefix + u"popup_to_sound"_qs, suffix, popupDelay.size(), SoundEvents);
    setCount(r, prefix + u"release_to_sound"_qs, suffix, releaseDelay.size(), SoundEvents);
    // Every pop-up plays one sound, the gunman's too, and every shot one more.
    setCount(r, prefix + u"sounds_played"_qs, suffix, popups.size() + 2 * releases.size(),
             3 * SoundEvents);
    if (popupDelay.size() < popups.size() || releaseDelay.size() < releases.size())
        std::fprintf(stderr, "%s: %zu of %zu pop-ups and %zu of %zu releases heard within 250 ms\n",
                     qPrintable(prefix + suffix), popupDelay.size(), popups.size(),
                     releaseDelay.size(), releases.size());
    r[key("sounds_played")] = double(popups.size() + 2 * releases.size());
    // Every pop-up plays the pop-up sound, the gunman's too; every shot the shot.
    const double pop = soundLength(folder + u"/po.wav"_qs);
    const double shot = soundLength(folder + u"/bakyun.wav"_qs);
    auto near = [](double a, double b) { return a >= 0.9 * b && a <= 1.1 * b; };
    int whole = 0;
    for (const Heard &h : gameSounds)
        whole += near(h.heardMs, pop) || near(h.heardMs, shot);
    r[key("sound_heard_whole")] =
        std::min(1.0, double(whole) / (double(popups.size() + 2 * releases.size())));
    r[key("sounds_heard")] = double(gameSounds.size());
    if (recorderArgs.contains(u"--xruns"_qs)) {
        int missed = 0;
        for (double at : missedCycles(printed))
            missed += at < referencesFrom;
        r[key("xruns")] = missed;
    }
}

// The game's sounds on a private PulseAudio, then on a private PipeWire at two settings of its
// graph: with the recorder asking for 2 ms, and for 1024 frames (the graph's default period),
// so that only the game asks for less.
void soundFigures(Results &r, const QString &folder) {
    // Until measured, on each server and setting.
    for (const auto &[prefix, suffix] : {std::pair{u""_qs, u""_qs}, std::pair{u"pw_"_qs, u""_qs},
                                         std::pair{u"pw_"_qs, u"_q1024"_qs}}) {
        for (const char *name : {"popup_to_sound", "release_to_sound"})
            setCount(r, prefix + QString::fromLatin1(name), suffix, 0, SoundEvents);
        setCount(r, prefix + u"sounds_played"_qs, suffix, 0, 3 * SoundEvents);
    }
    const QString po = folder + u"/po.wav"_qs;
    const ReferencePlayer paplay = {u"paplay"_qs, u"paplay"_qs, {po}};
    const ReferencePlayer pactl = {
        u"pactl_play_sample"_qs, u"pactl"_qs, {u"play-sample"_qs, u"garutoran-bench-po"_qs}};
    {
        SoundServer server;
        if (server.isRunning())
            soundFiguresOn(r, folder, {}, {paplay, pactl}, {}, {});
        else
            std::fprintf(stderr, "pulseaudio did not start\n");
    }
    PipeWireSoundServer server;
    if (!server.isRunning()) {
        std::fprintf(stderr, "PipeWire did not start\n");
        return;
    }
    const ReferencePlayer pwPlay = {u"pw_play"_qs, u"pw-play"_qs, {po}};
    const ReferencePlayer pwPaplay = {u"pw_paplay"_qs, paplay.program, paplay.args};
    const ReferencePlayer pwPactl = {u"pw_pactl_play_sample"_qs, pactl.program, pactl.args};
    // A recorder asking for 2 ms through the PulseAudio service gets 256 frames (its least
    // period), so the graph runs at the game's 128; here it is recorded natively at that period,
    // each cycle stamped with its time, and at 1024 frames, where blocks that come 21 ms at a
    // time through the service could not be stamped closer.
    soundFiguresOn(r, folder, {u"--pipewire"_qs, u"--xruns"_qs, u"--latency-ms"_qs, u"5.334"_qs},
                   {pwPlay, pwPaplay, pwPactl}, u"pw_"_qs, {});
    soundFiguresOn(r, folder, {u"--pipewire"_qs, u"--xruns"_qs, u"--latency-ms"_qs, u"21.334"_qs},
                   {pwPlay, pwPaplay, pwPactl}, u"pw_"_qs, u"_q1024"_qs);
}

// X servers of their own for the players, so that several games can wait for their gunmen side
// by side, each window where the game puts it.
class XServers {
public:
    explicit XServers(int count) {
        for (int i = 0; i < count; ++i) {
            auto p = std::make_unique<QProcess>();
            p->start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                      QStringLiteral("0"), QStringLiteral("1920x1200x24"), QStringLiteral("-br"),
                      QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                      QStringLiteral("-noreset")});
            servers_.push_back(std::move(p));
        }
        for (auto &p : servers_) {
            QByteArray number;
            while (!number.contains('\n') && p->waitForReadyRead(10000))
                number += p->readAllStandardOutput();
            if (number.contains('\n'))
                displays << u':' + QString::fromLatin1(number.trimmed());
        }
    }
    ~XServers() {
        for (auto &p : servers_)
            stop(*p);
    }
    QStringList displays;

private:
    std::vector<std::unique_ptr<QProcess>> servers_;
};

// Weston with its X11 back end, drawing into one X window that covers the display, taking
// XTest's input there; its Wayland clients are the programs started with its environment. Its
// shell shows nothing of its own: a black background, no panel, no animations.
class Weston {
public:
    Weston(const QString &display, const QString &runtimeDir, const QString &socket)
        : runtimeDir_(runtimeDir), socket_(socket) {
        const QString config = runtimeDir + u"/weston.ini"_qs;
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
        const QScreen *screen = QGuiApplication::primaryScreen();
        process_.start(QStringLiteral("weston"),
                       {u"--backend=x11-backend.so"_qs, u"--use-pixman"_qs,
                        u"--socket="_qs + socket, u"--config="_qs + config,
                        u"--width="_qs + QString::number(screen->geometry().width()),
                        u"--height="_qs + QString::number(screen->geometry().height())});
        process_.waitForStarted(5000);
    }
    ~Weston() { stop(process_); }
    // Up once its socket is there and its shell has had a moment to draw its black.
    bool waitUntilReady() {
        const QString socket = runtimeDir_ + u'/' + socket_;
        for (int i = 0; i < 200 && !QFile::exists(socket); ++i)
            QThread::msleep(50);
        QThread::msleep(1000);
        if (QFile::exists(socket) && process_.state() == QProcess::Running)
            return true;
        QFile log(runtimeDir_ + u'/' + socket_ + u".log"_qs);
        log.open(QIODevice::ReadOnly);
        std::fprintf(stderr, "weston did not start on %s (state %d, exit %d):\n%s\n",
                     qPrintable(socket_), int(process_.state()), process_.exitCode(),
                     log.readAll().right(2000).constData());
        return false;
    }
    QProcessEnvironment clients() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir_);
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), socket_);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        env.insert(QStringLiteral("BENCH_WAYLAND"), QStringLiteral("1"));
        return env;
    }

private:
    QString runtimeDir_, socket_;
    QProcess process_;
};

// Starts bench_player in the play folder on a display; its releases are kept apart from the
// other players' by the lock file, if one is given.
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

// Waits for a player and adds what it printed to the samples, as "kind.name" lists.
void collectPlayer(QProcess &p, const QString &kind, Samples &samples, int timeoutMs = 300000) {
    // A game may wait up to 32 s for its gunman, each game it plays.
    const bool finished = p.waitForFinished(timeoutMs) && p.exitCode() == 0;
    const QByteArray errors = p.readAllStandardError();
    if (!finished)
        std::fprintf(stderr, "bench_player %s failed:\n%s\n", qPrintable(kind), errors.constData());
    else // the samples it could not take, and why
        for (const QByteArray &line : errors.split('\n'))
            if (line.startsWith("bench_player: no "))
                std::fprintf(stderr, "%s: %s\n", qPrintable(kind), line.constData());
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2)
            samples[kind + u'.' + QString::fromLatin1(parts[0])].push_back(parts[1].toDouble());
    }
}

// The real game played from outside on displays of its own: games per display, each game's
// gunman shot or left, as bench_player's arguments say.
Samples playGames(const QStringList &displays, const QStringList &games, const QString &folder,
                  const QString &lock, const std::function<QProcessEnvironment(int)> &environment,
                  const std::function<void()> &meanwhile) {
    std::vector<std::unique_ptr<QProcess>> players;
    for (int i = 0; i < displays.size(); ++i)
        players.push_back(startPlayer(
            displays[i], QStringList{u"game"_qs} + games + QStringList{besideMe(u"garutoran"_qs)},
            folder, lock, environment(i)));
    if (meanwhile)
        meanwhile();
    Samples samples;
    for (auto &p : players)
        collectPlayer(*p, u"game"_qs, samples);
    return samples;
}

void spreadFigures(Results &r, const QString &key, const Values &v, int planned,
                   const QString &suffix = {}) {
    r[key + u"_ms"_qs + suffix] = median(v);
    r[key + u"_min_ms"_qs + suffix] = minimum(v);
    r[key + u"_max_ms"_qs + suffix] = maximum(v);
    setCount(r, key, suffix, v.size(), planned);
}

// The player's path, from outside through the X server: releases on the gunman to the score and
// the mark on the screen, the first shot of each game process apart; beside the same for the
// minimal program with one label, in the same run; and the gunman's first frame to the message
// box's first frame when nobody shoots.
void playerFigures(Results &r, const QString &folder, const QString &suffix, bool wayland = false) {
    const QString prefix = wayland ? u"wl_"_qs : QString();
    // No unanswered games on Wayland, where only the shot's path is measured.
    const int unanswered = wayland ? 0 : UnansweredGames;
    Samples s;
    // The figures of what was played; where nothing could be, their counts say so.
    auto figures = [&] {
        auto values = [&](const char *key) {
            auto it = s.find(QString::fromLatin1(key));
            return it == s.end() ? Values{} : it->second;
        };
        const int shots = PlayerDisplays * (ShotGames - 1), firsts = PlayerDisplays;
        spreadFigures(r, prefix + u"release_to_score"_qs, values("game.score"), shots, suffix);
        spreadFigures(r, prefix + u"first_shot"_qs, values("game.first_score"), firsts, suffix);
        spreadFigures(r, prefix + u"release_to_mark"_qs, values("game.mark"), shots, suffix);
        spreadFigures(r, prefix + u"first_mark"_qs, values("game.first_mark"), firsts, suffix);
        spreadFigures(r, prefix + u"minimal_release_to_label"_qs, values("minimal.release"),
                      LabelProcesses * (LabelReleases - 1), suffix);
        spreadFigures(r, prefix + u"minimal_first_release"_qs, values("minimal.first"),
                      LabelProcesses, suffix);
        if (unanswered > 0)
            spreadFigures(r, prefix + u"unanswered_to_box"_qs, values("game.unanswered"),
                          PlayerDisplays * unanswered, suffix);
        const double minimal = r.get(prefix + u"minimal_release_to_label_ms"_qs + suffix);
        for (const char *key : {"release_to_score", "first_shot", "release_to_mark", "first_mark"})
            r[prefix + QString::fromLatin1(key) + u"_ratio"_qs + suffix] =
                r.get(prefix + QString::fromLatin1(key) + u"_ms"_qs + suffix) / minimal;
    };
    QTemporaryFile lock;
    XServers servers(PlayerDisplays);
    if (!lock.open() || servers.displays.size() < PlayerDisplays) {
        std::fprintf(stderr, "no lock file or too few X servers for the players\n");
        return figures();
    }
    // On Wayland, a weston on each display, the benchmark's own too, where the label plays.
    QTemporaryDir runtime;
    std::vector<std::unique_ptr<Weston>> westons;
    if (wayland) {
        QStringList displays = servers.displays;
        displays << qEnvironmentVariable("DISPLAY");
        for (int i = 0; i < displays.size(); ++i)
            westons.push_back(std::make_unique<Weston>(displays[i], runtime.path(),
                                                       QStringLiteral("bench-%1").arg(i)));
        for (auto &w : westons)
            if (!w->waitUntilReady())
                return figures();
    }
    auto environment = [&](int display) {
        return wayland ? westons[size_t(display)]->clients()
                       : QProcessEnvironment::systemEnvironment();
    };
    const Samples games = playGames(
        servers.displays, {QString::number(ShotGames), QString::number(unanswered)}, folder,
        lock.fileName(), environment, [&] {
            // Meanwhile, on the benchmark's own display: the minimal program, a fresh one each
            // time.
            const QStringList minimal = {
                u"label"_qs,     QString::number(LabelReleases), besideMe(u"bench_minimal"_qs),
                u"-geometry"_qs, minimalGeometry(TitleAt),       u"label"_qs};
            for (int i = 0; i < LabelProcesses; ++i) {
                auto p = startPlayer(qEnvironmentVariable("DISPLAY"), minimal, folder,
                                     lock.fileName(), environment(PlayerDisplays));
                collectPlayer(*p, u"minimal"_qs, s);
            }
        });
    s.insert(games.begin(), games.end());
    figures();
}

// A long evening of play in one game process, from outside on an X server of its own, with a
// private PulseAudio as a desktop's sound server: はじめ, a shot, the box answered, クリア, a
// thousand times. What the process holds after the twentieth game, when every window and sound
// has been made once, against what it holds at the end: its resident set, open files, threads.
void soakFigures(Results &r, const QString &folder) {
    setCount(r, u"soak"_qs, {}, 0, SoakGames); // until played
    SoundServer sound;
    if (!sound.isRunning())
        std::fprintf(stderr, "pulseaudio did not start: the soak plays without sound\n");
    XServers servers(1);
    if (servers.displays.isEmpty()) {
        std::fprintf(stderr, "no X server for the soak\n");
        return;
    }
    auto player = startPlayer(servers.displays.first(),
                              {u"soak"_qs, QString::number(SoakGames), besideMe(u"garutoran"_qs)},
                              folder, {}, QProcessEnvironment::systemEnvironment());
    Samples s;
    collectPlayer(*player, u"soak"_qs, s, 1800000);
    const Values &rss = s[u"soak.rss"_qs], &fds = s[u"soak.fds"_qs],
                 &threads = s[u"soak.threads"_qs];
    const size_t n = std::min({rss.size(), fds.size(), threads.size()});
    setCount(r, u"soak"_qs, {}, n, SoakGames);
    if (n <= size_t(SoakSettled))
        return;
    const size_t from = SoakSettled - 1, last = n - 1;
    auto range = [&](const Values &v) {
        const Values after(v.begin() + long(from), v.begin() + long(n));
        return std::pair{minimum(after), maximum(after)};
    };
    r[u"soak_rss_at_settled_kib"_qs] = rss[from];
    r[u"soak_rss_growth_kib"_qs] = rss[last] - rss[from];
    r[u"soak_rss_growth_kib_per_game"_qs] = (rss[last] - rss[from]) / double(last - from);
    r[u"soak_rss_max_kib"_qs] = range(rss).second;
    r[u"soak_fds_growth"_qs] = fds[last] - fds[from];
    r[u"soak_fds_min"_qs] = range(fds).first;
    r[u"soak_fds_max"_qs] = range(fds).second;
    r[u"soak_threads_growth"_qs] = threads[last] - threads[from];
    r[u"soak_threads_min"_qs] = range(threads).first;
    r[u"soak_threads_max"_qs] = range(threads).second;
}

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

QString number(double v, int decimals, bool sign = false) {
    if (std::isnan(v))
        return QStringLiteral("n/a");
    QString text = QString::number(v, 'f', decimals);
    if (sign && v >= 0)
        text.prepend(u'+');
    return text;
}

// How many samples a figure rests on, against how many its phase means to take.
struct Count {
    double n = NaN, planned = NaN;
    // The reference's samples, where the figure is judged against one measured in the run.
    double referenceN = NaN, referencePlanned = NaN;
    Count against(Count reference) const { return {n, planned, reference.n, reference.planned}; }
    bool complete() const {
        return n >= planned && (std::isnan(referencePlanned) || referenceN >= referencePlanned);
    }
};

// Whether any figure of this run came from fewer samples than planned: the run then fails.
bool incomplete = false;

// A figure judged against a reference from the same run: where the reference's own spread is
// wider than the figure itself, the ratio says little, and the row tells so.
QString widerSpread(double spread, const char *which, double figure, const char *unit) {
    if (std::isnan(spread) || std::isnan(figure) || spread <= figure)
        return {};
    return QStringLiteral("; reference's %1 %2 %3 is wider than the figure's %4")
        .arg(QString::fromLatin1(which), number(spread, 2), QString::fromLatin1(unit),
             number(figure, 2));
}

void row(const QString &figure, const QString &median, const QString &spread, const QString &target,
         const QString &reference, std::optional<bool> met, Count count = {},
         const QString &note = {}) {
    // A figure of a phase that was not run has no verdict.
    // One that was planned, but has no value, is a phase that was run and gave nothing.
    const bool run = !median.startsWith(u"n/a"_qs) || !std::isnan(count.planned);
    QString verdict;
    if (!run)
        met.reset();
    else if (!std::isnan(count.planned) && !count.complete()) {
        // Never "met" on missing samples, nor "MISSED": the figure is not there to judge.
        verdict = QStringLiteral("INCOMPLETE");
        incomplete = true;
    }
    if (verdict.isEmpty() && met)
        verdict = *met ? u"met"_qs : u"MISSED"_qs;
    const QString n = std::isnan(count.planned) || !run
                          ? QString()
                          : number(count.n, 0) + u'/' + number(count.planned, 0);
    std::printf("%-38s %-12s %-14s %-10s %-22s %-30s %s%s\n", qPrintable(figure),
                qPrintable(median), qPrintable(spread), qPrintable(n), qPrintable(target),
                qPrintable(reference), qPrintable(verdict), qPrintable(run ? note : QString()));
}

void printTable(const Results &r, int cores, double busy) {
    auto v = [&](const char *key) { return r.get(QString::fromLatin1(key)); };
    // The count of a figure's samples, stored beside it as KEY_n and KEY_planned (the suffix
    // after those).
    auto count = [&](const QString &key, const QString &suffix = {}) {
        return Count{r.get(key + u"_n"_qs + suffix), r.get(key + u"_planned"_qs + suffix)};
    };
    std::printf("%-38s %-12s %-14s %-10s %-22s %-30s %s\n", "figure", "median", "p99 / max", "n",
                "target", "reference, same run", "");
    for (const char *load : {"", "_loaded"}) {
        const QString suffix = QString::fromLatin1(load);
        if (!r.figures.count(u"ticks_n"_qs + suffix))
            continue;
        const QString when = suffix.isEmpty() ? QStringLiteral("idle") : QStringLiteral("loaded");
        auto k = [&](const char *key) { return r.get(QString::fromLatin1(key) + suffix); };
        const Count ticks = count(u"ticks"_qs, suffix), coarse = count(u"coarse_ticks"_qs, suffix),
                    clock = count(u"clock_ticks"_qs, suffix);
        const double p99Target = suffix.isEmpty() ? 2 : 5;
        row(QStringLiteral("tick error vs 50 ms (%1)").arg(when),
            number(k("tick_median_error_ms"), 3, true) + u" ms"_qs,
            u"p99 "_qs + number(k("tick_p99_error_ms"), 3) + u" ms"_qs,
            QStringLiteral("|med|<=0.5, p99<=%1").arg(p99Target),
            u"coarse QTimer "_qs + number(k("coarse_tick_median_error_ms"), 3, true) +
                u", p99 "_qs + number(k("coarse_tick_p99_error_ms"), 3),
            std::fabs(k("tick_median_error_ms")) <= 0.5 && k("tick_p99_error_ms") <= p99Target,
            ticks);
        row(QStringLiteral("  p99 better than coarse by"),
            number(k("coarse_tick_p99_error_ms") / k("tick_p99_error_ms"), 1) + u" x"_qs, {},
            QStringLiteral(">= 10 x"),
            QStringLiteral("coarse n %1/%2").arg(number(coarse.n, 0), number(coarse.planned, 0)),
            k("coarse_tick_p99_error_ms") / k("tick_p99_error_ms") >= 10, ticks.against(coarse));
        const double toReference = r.get(u"tick_p99_ratio_"_qs + when);
        row(QStringLiteral("  p99 against a C loop (%1)").arg(when),
            number(toReference, 2) + u" x"_qs,
            u"C p99 "_qs + number(k("clock_tick_p99_error_ms"), 3), QStringLiteral("<= 2 x"),
            QStringLiteral("C loop n %1/%2, median %3")
                .arg(number(clock.n, 0), number(clock.planned, 0),
                     number(k("clock_tick_median_error_ms"), 3, true)),
            toReference <= 2, ticks.against(clock),
            widerSpread(k("clock_tick_p99_error_ms") - k("clock_tick_median_error_ms"),
                        "p99-median", k("tick_p99_error_ms"), "ms"));
        row(QStringLiteral("  tick off the grid from gunman (%1)").arg(when),
            number(k("tick_late_median_ms"), 3, true) + u" ms"_qs,
            u"p99 "_qs + number(k("tick_late_p99_ms"), 3) + u" ms"_qs, QStringLiteral("(none set)"),
            u"coarse QTimer p99 "_qs + number(k("coarse_tick_late_p99_ms"), 3), std::nullopt,
            ticks);
        row(QStringLiteral("full count of 50 ticks (%1)").arg(when),
            number(k("count_50_s"), 4) + u" s"_qs, u"worst "_qs + number(k("count_50_worst_s"), 4),
            QStringLiteral("2.5 s +- 0.030"),
            u"coarse QTimer "_qs + number(k("coarse_count_50_s"), 4) + u" s"_qs,
            std::fabs(k("count_50_worst_s") - 2.5) <= 0.030, count(u"counts"_qs, suffix));
        row(QStringLiteral("pop-up error vs 3200 ms (%1)").arg(when),
            number(k("popup_median_error_ms"), 3, true) + u" ms"_qs,
            u"max "_qs + number(k("popup_max_error_ms"), 3), QStringLiteral("|med|<=2 ms"), {},
            std::fabs(k("popup_median_error_ms")) <= 2, count(u"popups"_qs, suffix));
    }
    row(QStringLiteral("shot to score painted, in process"),
        number(v("shot_to_score_ms"), 3) + u" ms"_qs,
        u"max "_qs + number(v("shot_to_score_max_ms"), 3), QStringLiteral("med < 2 ms"), {},
        v("shot_to_score_ms") < 2, count(u"shots"_qs));
    // From outside, through the X server: the game against the label program played in the
    // same run, idle and with every core busy.
    const QString withinMinimal = QStringLiteral("<= 1.5 x minimal");
    const std::pair<const char *, const char *> playerRuns[] = {
        {"", ""}, {"", "_loaded"}, {"wl_", ""}};
    for (const auto &[prefix, load] : playerRuns) {
        const QString suffix = QString::fromLatin1(load);
        const QString when = *prefix            ? QStringLiteral("Wayland")
                             : suffix.isEmpty() ? QStringLiteral("idle")
                                                : QStringLiteral("loaded");
        auto key = [&, prefix = prefix](const char *name) {
            return QString::fromLatin1(prefix) + QString::fromLatin1(name);
        };
        auto k = [&](const char *name) { return r.get(key(name) + suffix); };
        auto max = [&](const char *name) {
            return u"max "_qs + number(k((std::string(name) + "_max_ms").c_str()), 1);
        };
        // The label's own spread, max - min, against the figure it judges.
        auto labelSpread = [&](const char *figure) {
            return widerSpread(k("minimal_release_to_label_max_ms") -
                                   k("minimal_release_to_label_min_ms"),
                               "max-min", k(figure), "ms");
        };
        const Count label = count(key("minimal_release_to_label"), suffix),
                    labelFirst = count(key("minimal_first_release"), suffix);
        auto withLabel = [&](Count game) { return game.against(label); };
        row(QStringLiteral("release to score on screen (%1)").arg(when),
            number(k("release_to_score_ms"), 2) + u" ms"_qs, max("release_to_score"), withinMinimal,
            QStringLiteral("label %1 ms n %2/%3, %4 x")
                .arg(number(k("minimal_release_to_label_ms"), 2), number(label.n, 0),
                     number(label.planned, 0), number(k("release_to_score_ratio"), 2)),
            k("release_to_score_ratio") <= 1.5, withLabel(count(key("release_to_score"), suffix)),
            labelSpread("release_to_score_ms"));
        row(QStringLiteral("  first shot of a process (%1)").arg(when),
            number(k("first_shot_ms"), 2) + u" ms"_qs, max("first_shot"), withinMinimal,
            QStringLiteral("label's first %1 ms n %2/%3, %4 x")
                .arg(number(k("minimal_first_release_ms"), 2), number(labelFirst.n, 0),
                     number(labelFirst.planned, 0), number(k("first_shot_ratio"), 2)),
            k("first_shot_ratio") <= 1.5, count(key("first_shot"), suffix).against(label),
            labelSpread("first_shot_ms"));
        row(QStringLiteral("release to shot mark on screen (%1)").arg(when),
            number(k("release_to_mark_ms"), 2) + u" ms"_qs, max("release_to_mark"), withinMinimal,
            number(k("release_to_mark_ratio"), 2) + u" x"_qs, k("release_to_mark_ratio") <= 1.5,
            withLabel(count(key("release_to_mark"), suffix)), labelSpread("release_to_mark_ms"));
        row(QStringLiteral("  first shot of a process (%1)").arg(when),
            number(k("first_mark_ms"), 2) + u" ms"_qs, max("first_mark"), withinMinimal,
            number(k("first_mark_ratio"), 2) + u" x"_qs, k("first_mark_ratio") <= 1.5,
            withLabel(count(key("first_mark"), suffix)), labelSpread("first_mark_ms"));
        if (*prefix) // only the shot's path is played on Wayland
            continue;
        row(QStringLiteral("unanswered gunman to box (%1)").arg(when),
            number(k("unanswered_to_box_ms"), 1) + u" ms"_qs,
            number(k("unanswered_to_box_min_ms"), 1) + u'-' +
                number(k("unanswered_to_box_max_ms"), 1),
            QStringLiteral("2500 ms +- 30"), QStringLiteral("frame to frame, every game"),
            std::fabs(k("unanswered_to_box_min_ms") - 2500) <= 30 &&
                std::fabs(k("unanswered_to_box_max_ms") - 2500) <= 30,
            count(key("unanswered_to_box"), suffix));
    }
    // The sounds on each server and graph setting: median within 10 ms, worst within 20.
    const std::pair<const char *, const char *> soundRuns[] = {
        {"", ""}, {"pw_", ""}, {"pw_", "_q1024"}};
    for (const auto &[prefix, suffix] : soundRuns) {
        auto name = [&, prefix = prefix, suffix = suffix](const char *name) {
            return QString::fromLatin1(prefix) + QString::fromLatin1(name) +
                   QString::fromLatin1(suffix);
        };
        auto k = [&](const char *key) { return r.get(name(key)); };
        auto kCount = [&](const char *key) {
            return Count{k((std::string(key) + "_n").c_str()),
                         k((std::string(key) + "_planned").c_str())};
        };
        const QString where = !*prefix   ? QString()
                              : !*suffix ? u" (PipeWire 2 ms)"_qs
                                         : u" (PipeWire 1024)"_qs;
        QString references;
        if (*prefix)
            references = u"pw-play "_qs +
                         number(r.get(u"pw_play_to_sound_ms"_qs + QString::fromLatin1(suffix)), 1) +
                         u", paplay "_qs + number(k("paplay_to_sound_ms"), 1);
        else
            references = u"paplay "_qs + number(k("paplay_to_sound_ms"), 1);
        references += u", pactl "_qs + number(k("pactl_play_sample_to_sound_ms"), 1);
        const bool fast = k("popup_to_sound_ms") <= 10 && k("release_to_sound_ms") <= 10 &&
                          k("sound_worst_ms") <= 20;
        row(u"pop-up's frame to its sound"_qs + where,
            number(k("popup_to_sound_ms"), 2) + u" ms"_qs,
            u"worst "_qs + number(k("sound_worst_ms"), 2), QStringLiteral("<=10, worst<=20"),
            references, fast, kCount("popup_to_sound"));
        row(u"release to the shot's sound"_qs + where,
            number(k("release_to_sound_ms"), 2) + u" ms"_qs, {}, QStringLiteral("<= 10 ms"),
            *prefix ? QStringLiteral("%1 cycles missed").arg(k("xruns")) : QString(),
            k("release_to_sound_ms") <= 10, kCount("release_to_sound"));
        row(QStringLiteral("  game's sounds heard whole"), number(k("sound_heard_whole"), 3), {},
            QStringLiteral("1"),
            QStringLiteral("%1 heard of %2 played").arg(k("sounds_heard")).arg(k("sounds_played")),
            k("sound_heard_whole") == 1, kCount("sounds_played"));
    }
    const Count starts = count(u"startup"_qs);
    row(QStringLiteral("start-up to title painted"), number(v("startup_ms"), 1) + u" ms"_qs,
        u"max "_qs + number(v("startup_max_ms"), 1), QStringLiteral("<= 1.5 x minimal"),
        u"minimal "_qs + number(v("startup_minimal_ms"), 1) + u" ms, "_qs +
            number(v("startup_ratio"), 2) + u" x"_qs,
        v("startup_ratio") <= 1.5, starts,
        widerSpread(v("startup_minimal_max_ms") - v("startup_minimal_min_ms"), "max-min",
                    v("startup_ms"), "ms"));
    row(QStringLiteral("  against a window with one text line"), {}, {}, {},
        number(v("startup_minimal_text_ms"), 1) + u" ms, "_qs +
            number(v("startup_ratio_to_text"), 2) + u" x"_qs,
        std::nullopt);
    row(QStringLiteral("  against one label in the game's font"),
        number(v("startup_ratio_label"), 2) + u" x"_qs, {}, QStringLiteral("<= 1.2 x"),
        number(v("startup_minimal_label_ms"), 1) + u" ms"_qs, v("startup_ratio_label") <= 1.2,
        starts,
        widerSpread(v("startup_minimal_label_max_ms") - v("startup_minimal_label_min_ms"),
                    "max-min", v("startup_ms"), "ms"));
    row(QStringLiteral("  from the menu entry, installed"),
        number(v("startup_ratio_menu"), 2) + u" x"_qs, number(v("startup_menu_ms"), 1) + u" ms"_qs,
        QStringLiteral("<= 1.05 x"),
        u"the program alone "_qs + number(v("startup_menu_program_ms"), 1) + u" ms"_qs,
        v("startup_ratio_menu") <= 1.05, count(u"startup_menu"_qs));
    const Count memory = count(u"memory"_qs);
    row(QStringLiteral("memory, main window, sounds loaded"),
        number(v("memory_mib"), 1) + u" MiB"_qs, {}, QStringLiteral("<= 1.5 x minimal"),
        u"minimal "_qs + number(v("memory_minimal_mib"), 1) + u" MiB, "_qs +
            number(v("memory_ratio"), 2) + u" x"_qs,
        v("memory_ratio") <= 1.5, memory);
    row(QStringLiteral("  against a window with one text line"), {}, {}, {},
        number(v("memory_minimal_text_mib"), 1) + u" MiB, "_qs +
            number(v("memory_ratio_to_text"), 2) + u" x"_qs,
        std::nullopt);
    row(QStringLiteral("  against one label in the game's font"),
        number(v("memory_ratio_label"), 2) + u" x"_qs, {}, QStringLiteral("<= 1.2 x"),
        number(v("memory_minimal_label_mib"), 1) + u" MiB"_qs, v("memory_ratio_label") <= 1.2,
        memory);
    row(QStringLiteral("  proportional set (PSS), to the label"),
        number(v("memory_pss_ratio_label"), 2) + u" x"_qs,
        number(v("memory_pss_mib"), 1) + u" MiB"_qs, QStringLiteral("<= 1.4 x"),
        u"label "_qs + number(v("memory_label_pss_mib"), 1) + u" MiB, read together"_qs,
        v("memory_pss_ratio_label") <= 1.4, memory);
    row(QStringLiteral("  PSS of the empty window, later"), {}, {}, {},
        u"minimal "_qs + number(v("memory_minimal_pss_mib"), 1) + u" MiB"_qs, std::nullopt);
    row(QStringLiteral("CPU, main window, no game, 10 s"),
        number(v("idle_cpu_percent"), 2) + u" %"_qs,
        u"sched "_qs + number(v("idle_cpu_percent_sched"), 3) + u" %"_qs,
        QStringLiteral("< 0.5 % of a core"),
        u"minimal "_qs + number(v("idle_cpu_minimal_percent"), 2) + u" %, sched "_qs +
            number(v("idle_cpu_minimal_percent_sched"), 3),
        v("idle_cpu_percent") < 0.5, memory);
    row(QStringLiteral("CPU, running game before gunman, 10 s"),
        number(v("running_game_cpu_percent"), 2) + u" %"_qs,
        u"sched "_qs + number(v("running_game_cpu_percent_sched"), 3) + u" %"_qs,
        QStringLiteral("< 0.5 % of a core"), {}, v("running_game_cpu_percent") < 0.5, memory);
    row(QStringLiteral("1 MB help file read into help window"),
        number(v("help_1mb_ms"), 1) + u" ms"_qs,
        u"painted "_qs + number(v("help_1mb_painted_ms"), 1), QStringLiteral("(none set)"), {},
        std::nullopt, count(u"help_1mb"_qs));
    row(QStringLiteral("10 MB damaged hyo.txt loaded at reset"),
        number(v("hyo_10mb_ms"), 3) + u" ms"_qs, {}, QStringLiteral("(none set)"),
        u"shipped hyo.txt "_qs + number(v("hyo_shipped_ms"), 3) + u" ms"_qs, std::nullopt,
        count(u"hyo_10mb"_qs));
    const Count soak = count(u"soak"_qs);
    row(QStringLiteral("resident set growth over the soak"),
        number(v("soak_rss_growth_kib"), 0) + u" KiB"_qs,
        number(v("soak_rss_growth_kib_per_game"), 2) + u" a game"_qs, QStringLiteral("<= 256 KiB"),
        QStringLiteral("from %1 KiB after game %2, max %3")
            .arg(number(v("soak_rss_at_settled_kib"), 0))
            .arg(SoakSettled)
            .arg(number(v("soak_rss_max_kib"), 0)),
        v("soak_rss_growth_kib") <= 256, soak);
    row(QStringLiteral("  open files over the soak"), number(v("soak_fds_growth"), 0, true),
        number(v("soak_fds_min"), 0) + u'-' + number(v("soak_fds_max"), 0),
        QStringLiteral("constant"), QStringLiteral("after game %1 to the last").arg(SoakSettled),
        v("soak_fds_min") == v("soak_fds_max"), soak);
    row(QStringLiteral("  threads over the soak"), number(v("soak_threads_growth"), 0, true),
        number(v("soak_threads_min"), 0) + u'-' + number(v("soak_threads_max"), 0),
        QStringLiteral("constant"), QStringLiteral("after game %1 to the last").arg(SoakSettled),
        v("soak_threads_min") == v("soak_threads_max"), soak);
    std::printf("(%d cores; loaded: %s cores kept busy by spinning processes; errors are measured "
                "minus nominal, p99 of their magnitude; n: samples taken of those planned)\n",
                cores, qPrintable(number(busy, 1)));
}

void printJson(const Results &r) {
    QStringList parts;
    for (const auto &[key, value] : r.figures)
        parts << u'"' + key + u"\": "_qs +
                     (std::isnan(value) ? u"null"_qs : QString::number(value, 'g', 6));
    std::printf("{%s}\n", qPrintable(parts.join(u", "_qs)));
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
    QTemporaryDir folder;
    if (!folder.isValid() || !seedFolder(folder))
        return 2;
    const int cores = QThread::idealThreadCount();
    Results r;
    r[u"cores"_qs] = cores;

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
        timingFigures(r, runProbes(timingProbes(), folder.path()), {});
    if (phase("shots", "shot to score")) {
        const Samples shots =
            runProbes({{QStringLiteral("shots"), QString::number(Shots)}}, folder.path());
        const Values shotMs = shots.count(u"shots.shot"_qs) ? shots.at(u"shots.shot"_qs) : Values{};
        r[u"shot_to_score_ms"_qs] = median(shotMs);
        r[u"shot_to_score_max_ms"_qs] = maximum(shotMs);
        setCount(r, u"shots"_qs, {}, shotMs.size(), Shots);
    }
    if (phase("player", "the player's path from outside, on 10 X servers (about 2.5 min)"))
        playerFigures(r, folder.path(), {});
    if (phase("wayland", "the player's path on Wayland, in 11 westons (about 2 min)"))
        playerFigures(r, folder.path(), {}, true);
    if (phase("files", "files")) {
        Samples files =
            runProbes({{QStringLiteral("files"), QString::number(FileRuns)}}, folder.path());
        setCount(r, u"help_1mb"_qs, {},
                 std::min(files[u"files.help"_qs].size(), files[u"files.help_painted"_qs].size()),
                 FileRuns);
        setCount(
            r, u"hyo_10mb"_qs, {},
            std::min(files[u"files.hyo_damaged"_qs].size(), files[u"files.hyo_shipped"_qs].size()),
            FileRuns);
        r[u"help_1mb_ms"_qs] = median(files[u"files.help"_qs]);
        r[u"help_1mb_painted_ms"_qs] = median(files[u"files.help_painted"_qs]);
        r[u"hyo_10mb_ms"_qs] = median(files[u"files.hyo_damaged"_qs]);
        r[u"hyo_shipped_ms"_qs] = median(files[u"files.hyo_shipped"_qs]);
    }
    if (phase("sound", "sounds on a private PulseAudio and PipeWire (about 4 min)"))
        soundFigures(r, folder.path());
    if (phase("startup", "start-up, and from the menu entry (about 1 min)"))
        startupFigures(r, folder.path());
    if (phase("idle", "memory and idle CPU (about 15 s)"))
        idleFigures(r, folder.path());
    double busy = NaN;
    if (phase("loaded", "timers and the player's path, every core busy (about 3 min)")) {
        Spinners load(cores);
        QThread::msleep(500);
        timingFigures(r, runProbes(timingProbes(), folder.path()), u"_loaded"_qs);
        playerFigures(r, folder.path(), u"_loaded"_qs);
        busy = load.busyCores();
        r[u"load_busy_cores"_qs] = busy;
    }

    if (phase("soak", "1000 games in one game process (about 4 min)"))
        soakFigures(r, folder.path());

    printTable(r, cores, busy);
    printJson(r);
    if (incomplete) {
        std::fprintf(stderr, "some figures are INCOMPLETE: fewer samples than planned\n");
        return 1;
    }
    return 0;
}
