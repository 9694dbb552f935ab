/*
 * Starts further copies of this program as child processes, collects what they print, and reads
 * processor time and memory from /proc. Probe output becomes lists of numbers keyed by probe and
 * sample name, while spinners are children held just to load the machine. A reading that fails
 * comes back as NaN, except in runSeconds, which adds up what it could open and so gives 0 for a
 * process that is gone.
 */
#include "processes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <chrono>
#include <cstdio>
#include <unistd.h>

Values samplesOf(const Samples &s, const char *key) {
    auto it = s.find(QString::fromLatin1(key));
    return it == s.end() ? Values{} : it->second;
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

double cpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return NaN;
    // The name may itself hold spaces and parentheses, so the split starts after the last one.
    // State, field 3, lands at index 0, which puts utime, field 14, at index 11 and stime at 12.
    const QByteArray text = stat.readAll();
    // The fields after the parenthesised name: state is the third, utime the fourteenth.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return NaN;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

double runSeconds(qint64 pid) {
    double seconds = 0;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    // Each thread's schedstat begins with its time on a processor in nanoseconds. A thread that
    // ends between the listing and the open adds nothing.
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks + u'/' + task + u"/schedstat"_qs);
        if (stat.open(QIODevice::ReadOnly))
            seconds += stat.readAll().split(' ').first().toDouble() / 1e9;
    }
    return seconds;
}

namespace {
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
} // namespace

double rssMiB(qint64 pid) {
    return kibLine(QStringLiteral("/proc/%1/status").arg(pid), "VmRSS:");
}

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

Spinners::Spinners(int count) {
    for (int i = 0; i < count; ++i) {
        auto p = std::make_unique<QProcess>();
        p->start(self(), {QStringLiteral("spin")});
        p->waitForStarted();
        processes_.push_back(std::move(p));
    }
    // The children have run since they were started, so their time so far is kept as the base that
    // busyCores subtracts.
    clock_.start();
    for (auto &p : processes_)
        used_ += cpuSeconds(p->processId());
}

Spinners::~Spinners() {
    for (auto &p : processes_)
        stop(*p);
}

double Spinners::busyCores() const {
    double used = 0;
    for (auto &p : processes_)
        used += cpuSeconds(p->processId());
    // Two spinners that gained 3 s of processor time over 2 s of clock give 1.5.
    return (used - used_) / (double(clock_.nsecsElapsed()) / 1e9);
}

Samples runProbes(const QList<QStringList> &probes, const QString &folder) {
    std::vector<std::unique_ptr<QProcess>> children;
    // Every child is started before the first wait, so that they run at the same time.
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
        // A line "tick 50.01" from the probe "ticks" is filed under "ticks.tick"; lines without
        // exactly two parts are passed over. Probes with the same first argument share their
        // lists.
        for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 2)
                samples[probes[int(i)].first() + u'.' + QString::fromLatin1(parts[0])].push_back(
                    parts[1].toDouble());
        }
    }
    return samples;
}
