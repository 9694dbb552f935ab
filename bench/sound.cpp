// The game's sounds on sound servers of their own, recorded from a null sink's monitor, beside
// the desktop's own players in the same run.
#include "fakeinput.h"
#include "phases.h"
#include "processes.h"
#include "screen.h"
#include "tests/soundserver.h"

#include <QThread>
#include <cmath>
#include <cstdio>

namespace {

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

// A program that plays the pop-up's sound as a desktop's tools do, started by a plain Qt window
// on each release of a click sent through the X server, 20 clicks 400 ms apart: its figure
// includes starting a process and connecting, from the same kind of release as the game's.
struct ReferencePlayer {
    QString name, program;
    QStringList args;
};

// Releases on a window that starts the player at each: when each release was sent.
Values clickToPlay(const ReferencePlayer &reference, const QString &folder) {
    QProcess window;
    const QPoint at(1300, 700);
    const double shown = startUntilPainted(
        window, besideMe(QStringLiteral("bench_minimal")),
        QStringList{u"-geometry"_qs, minimalGeometry(at), u"play"_qs, reference.program} +
            reference.args,
        folder, at + QPoint(5, 5), [](QRgb c) { return qGray(c) > 0; });
    FakeInput mouse;
    Values released;
    if (std::isnan(shown) || !mouse.isOpen()) {
        std::fprintf(stderr, "no window to play %s from\n", qPrintable(reference.name));
        stop(window);
        return released;
    }
    QThread::msleep(300);
    mouse.moveTo(at + QPoint(100, 100));
    for (int n = 0; n < SoundEvents; ++n) {
        mouse.button(true);
        QThread::msleep(5);
        released.push_back(nowMs());
        mouse.button(false);
        QThread::msleep(400);
    }
    stop(window);
    return released;
}

// The game's sounds on the sound server running now, recorded from its null sink's monitor by
// the recorder with the arguments given: from the pop-up's frame and from the release of a shot
// to the first samples heard, beside the reference players in the same run; how many of the
// game's sounds were heard whole, and on PipeWire how many cycles its graph missed meanwhile.
SoundFigures soundFiguresOn(const QString &folder, const QStringList &recorderArgs,
                            const std::vector<ReferencePlayer> &references) {
    SoundFigures f;
    f.measured = true;
    f.popups = f.releases = Count::of(0, SoundEvents);
    f.played = Count::of(0, 3 * SoundEvents);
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
        return f;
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
        referenceAt[i] = clickToPlay(references[i], folder);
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
        const Values delays = eventToSound(referenceAt[i], theirs);
        f.references.push_back(
            {references[i].name, median(delays), Count::of(delays.size(), SoundEvents)});
    }
    const Values popups = samplesOf(game, "sounds.popup"),
                 releases = samplesOf(game, "sounds.release");
    const Values popupDelay = eventToSound(popups, gameSounds);
    const Values releaseDelay = eventToSound(releases, gameSounds);
    f.popupToSound = median(popupDelay);
    f.releaseToSound = median(releaseDelay);
    f.worst = std::max(maximum(popupDelay), maximum(releaseDelay));
    // A pop-up or a release whose sound was not heard within 250 ms is a sample missing.
    f.popups = Count::of(popupDelay.size(), SoundEvents);
    f.releases = Count::of(releaseDelay.size(), SoundEvents);
    // Every pop-up plays one sound, the gunman's too, and every shot one more.
    const size_t played = popups.size() + 2 * releases.size();
    f.played = Count::of(played, 3 * SoundEvents);
    if (popupDelay.size() < popups.size() || releaseDelay.size() < releases.size())
        std::fprintf(stderr, "%zu of %zu pop-ups and %zu of %zu releases heard within 250 ms\n",
                     popupDelay.size(), popups.size(), releaseDelay.size(), releases.size());
    f.soundsPlayed = double(played);
    // Every pop-up plays the pop-up sound, the gunman's too; every shot the shot.
    const double pop = soundLength(folder + u"/po.wav"_qs);
    const double shot = soundLength(folder + u"/bakyun.wav"_qs);
    auto near = [](double a, double b) { return a >= 0.9 * b && a <= 1.1 * b; };
    int whole = 0;
    for (const Heard &h : gameSounds)
        whole += near(h.heardMs, pop) || near(h.heardMs, shot);
    f.heardWhole = std::min(1.0, double(whole) / double(played));
    f.soundsHeard = double(gameSounds.size());
    if (recorderArgs.contains(u"--xruns"_qs)) {
        int missed = 0;
        for (double at : missedCycles(printed))
            missed += at < referencesFrom;
        f.xruns = missed;
    }
    return f;
}

} // namespace

// The game's sounds on a private PulseAudio, then on a private PipeWire at two settings of its
// graph: with the recorder asking for 2 ms, and for 1024 frames (the graph's default period),
// so that only the game asks for less.
void soundFigures(Figures &f, const QString &folder) {
    // Until measured, on each server and setting.
    for (SoundFigures *s : {&f.pulse, &f.pipewire, &f.pipewire1024}) {
        s->measured = true;
        s->popups = s->releases = Count::of(0, SoundEvents);
        s->played = Count::of(0, 3 * SoundEvents);
    }
    // The pop-up's sound, short enough that the next click's stands apart from it.
    const QString po = folder + u"/po.wav"_qs;
    const ReferencePlayer paplay = {u"paplay"_qs, u"paplay"_qs, {po}};
    const ReferencePlayer pactl = {
        u"pactl"_qs, u"pactl"_qs, {u"play-sample"_qs, u"garutoran-bench-po"_qs}};
    {
        SoundServer server;
        if (server.isRunning())
            f.pulse = soundFiguresOn(folder, {}, {paplay, pactl});
        else
            std::fprintf(stderr, "pulseaudio did not start\n");
    }
    PipeWireSoundServer server;
    if (!server.isRunning()) {
        std::fprintf(stderr, "PipeWire did not start\n");
        return;
    }
    const ReferencePlayer pwPlay = {u"pw-play"_qs, u"pw-play"_qs, {po}};
    // A recorder asking for 2 ms through the PulseAudio service gets 256 frames (its least
    // period), so the graph runs at the game's 128; here it is recorded natively at that period,
    // each cycle stamped with its time, and at 1024 frames, where blocks that come 21 ms at a
    // time through the service could not be stamped closer.
    f.pipewire =
        soundFiguresOn(folder, {u"--pipewire"_qs, u"--xruns"_qs, u"--latency-ms"_qs, u"5.334"_qs},
                       {pwPlay, paplay, pactl});
    f.pipewire1024 =
        soundFiguresOn(folder, {u"--pipewire"_qs, u"--xruns"_qs, u"--latency-ms"_qs, u"21.334"_qs},
                       {pwPlay, paplay, pactl});
}
