#pragma once

// The benchmark's own processes and what /proc says of them: the probes (this program run
// again), the spinners that load the machine, and the readings of time and memory.
#include "stats.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <map>
#include <memory>
#include <vector>

// What processes printed, as "probe.sample" lists.
using Samples = std::map<QString, Values>;
// The samples under a key, none if there are none.
Values samplesOf(const Samples &s, const char *key);

double nowMs();
QString self();
QString besideMe(const QString &name);

// User plus system time of a process and all its threads, in seconds.
double cpuSeconds(qint64 pid);
// The same to the nanosecond, from the scheduler, summed over the threads alive now.
double runSeconds(qint64 pid);
double rssMiB(qint64 pid);
// The resident set with each shared page counted by the share of it this process has.
double pssMiB(qint64 pid);

void stop(QProcess &process);

// A process of this program kept spinning on one core for as long as it lives.
class Spinners {
public:
    explicit Spinners(int count);
    ~Spinners();
    // How many cores the spinners kept busy on average since they started.
    double busyCores() const;

private:
    std::vector<std::unique_ptr<QProcess>> processes_;
    QElapsedTimer clock_;
    double used_ = 0;
};

// Runs the probes side by side, each a process of this program in the play folder, and
// collects what they print.
Samples runProbes(const QList<QStringList> &probes, const QString &folder);
