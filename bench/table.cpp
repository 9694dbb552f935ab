#include "table.h"

#include "phases.h"

#include <QStringList>
#include <cmath>
#include <cstdio>
#include <optional>

using checks::Verdict;

namespace {

QString number(double v, int decimals, bool sign = false) {
    if (std::isnan(v))
        return QStringLiteral("n/a");
    QString text = QString::number(v, 'f', decimals);
    if (sign && v >= 0)
        text.prepend(u'+');
    return text;
}

// A figure judged against a reference from the same run: where the reference's own spread is
// wider than the figure itself, the ratio says little, and the row tells so.
QString widerSpread(double spread, const char *which, double figure, const char *unit) {
    if (std::isnan(spread) || std::isnan(figure) || spread <= figure)
        return {};
    return QStringLiteral("; reference's %1 %2 %3 is wider than the figure's %4")
        .arg(QString::fromLatin1(which), number(spread, 2), QString::fromLatin1(unit),
             number(figure, 2));
}

class Table {
public:
    // A row of a phase that was run: the verdict is INCOMPLETE where samples are missing (or
    // where the phase could not hold what it measures under, such as every core busy), else
    // met or MISSED where a goal is set.
    void row(const QString &figure, const QString &median, const QString &spread,
             const QString &target, const QString &reference, std::optional<bool> met,
             Count count = {}, const QString &note = {}, bool conditionsHeld = true) {
        Verdict verdict = Verdict::None;
        if (!std::isnan(count.planned) && (!count.complete() || !conditionsHeld))
            verdict = Verdict::Incomplete;
        else if (met)
            verdict = *met ? Verdict::Met : Verdict::Missed;
        verdicts.push_back(verdict);
        const char *said = verdict == Verdict::Met          ? "met"
                           : verdict == Verdict::Missed     ? "MISSED"
                           : verdict == Verdict::Incomplete ? "INCOMPLETE"
                                                            : "";
        const QString n = std::isnan(count.planned)
                              ? QString()
                              : number(count.n, 0) + u'/' + number(count.planned, 0);
        std::printf("%-38s %-12s %-14s %-10s %-22s %-30s %s%s\n", qPrintable(figure),
                    qPrintable(median), qPrintable(spread), qPrintable(n), qPrintable(target),
                    qPrintable(reference), said, qPrintable(note));
    }
    std::vector<Verdict> verdicts;
};

void timerRows(Table &t, const TimerFigures &k, const QString &when, bool loaded, bool held) {
    const double p99Target = loaded ? 5 : 2;
    t.row(QStringLiteral("tick error vs 50 ms (%1)").arg(when),
          number(k.tickMedianError, 3, true) + u" ms"_qs,
          u"p99 "_qs + number(k.tickP99Error, 3) + u" ms"_qs,
          QStringLiteral("|med|<=0.5, p99<=%1").arg(p99Target),
          u"coarse QTimer "_qs + number(k.coarseTickMedianError, 3, true) + u", p99 "_qs +
              number(k.coarseTickP99Error, 3),
          std::fabs(k.tickMedianError) <= 0.5 && k.tickP99Error <= p99Target, k.ticks, {}, held);
    t.row(QStringLiteral("  p99 better than coarse by"),
          number(k.coarseTickP99Error / k.tickP99Error, 1) + u" x"_qs, {},
          QStringLiteral(">= 10 x"),
          QStringLiteral("coarse n %1/%2")
              .arg(number(k.coarseTicks.n, 0), number(k.coarseTicks.planned, 0)),
          k.coarseTickP99Error / k.tickP99Error >= 10, k.ticks.against(k.coarseTicks), {}, held);
    t.row(QStringLiteral("  p99 against a C loop (%1)").arg(when),
          number(k.tickP99Ratio, 2) + u" x"_qs, u"C p99 "_qs + number(k.clockTickP99Error, 3),
          QStringLiteral("<= 2 x"),
          QStringLiteral("C loop n %1/%2, median %3")
              .arg(number(k.clockTicks.n, 0), number(k.clockTicks.planned, 0),
                   number(k.clockTickMedianError, 3, true)),
          k.tickP99Ratio <= 2, k.ticks.against(k.clockTicks),
          widerSpread(k.clockTickP99Error - k.clockTickMedianError, "p99-median", k.tickP99Error,
                      "ms"),
          held);
    t.row(QStringLiteral("  tick off the grid from gunman (%1)").arg(when),
          number(k.tickLateMedian, 3, true) + u" ms"_qs,
          u"p99 "_qs + number(k.tickLateP99, 3) + u" ms"_qs, QStringLiteral("(none set)"),
          u"coarse QTimer p99 "_qs + number(k.coarseTickLateP99, 3), std::nullopt, k.ticks, {},
          held);
    t.row(QStringLiteral("full count of 50 ticks (%1)").arg(when), number(k.count50, 4) + u" s"_qs,
          u"worst "_qs + number(k.count50Worst, 4), QStringLiteral("2.5 s +- 0.030"),
          u"coarse QTimer "_qs + number(k.coarseCount50, 4) + u" s"_qs,
          std::fabs(k.count50Worst - 2.5) <= 0.030, k.counts, {}, held);
    t.row(QStringLiteral("pop-up error vs 3200 ms (%1)").arg(when),
          number(k.popupMedianError, 3, true) + u" ms"_qs, u"max "_qs + number(k.popupMaxError, 3),
          QStringLiteral("|med|<=2 ms"), {}, std::fabs(k.popupMedianError) <= 2, k.popups, {},
          held);
}

void playerRows(Table &t, const PlayerFigures &k, const QString &when, bool wayland, bool held) {
    const QString withinMinimal = QStringLiteral("<= 1.5 x minimal");
    auto max = [](const Spread &s) { return u"max "_qs + number(s.max, 1); };
    // The label's own spread, max - min, against the figure it judges.
    auto labelSpread = [&](const Spread &figure) {
        return widerSpread(k.labelRelease.max - k.labelRelease.min, "max-min", figure.median, "ms");
    };
    auto withLabel = [&](const Spread &game) { return game.count.against(k.labelRelease.count); };
    t.row(QStringLiteral("release to score on screen (%1)").arg(when),
          number(k.releaseToScore.median, 2) + u" ms"_qs, max(k.releaseToScore), withinMinimal,
          QStringLiteral("label %1 ms n %2/%3, %4 x")
              .arg(number(k.labelRelease.median, 2), number(k.labelRelease.count.n, 0),
                   number(k.labelRelease.count.planned, 0), number(k.releaseToScoreRatio, 2)),
          k.releaseToScoreRatio <= 1.5, withLabel(k.releaseToScore), labelSpread(k.releaseToScore),
          held);
    t.row(QStringLiteral("  first shot of a process (%1)").arg(when),
          number(k.firstShot.median, 2) + u" ms"_qs, max(k.firstShot), withinMinimal,
          QStringLiteral("label's first %1 ms n %2/%3, %4 x")
              .arg(number(k.labelFirst.median, 2), number(k.labelFirst.count.n, 0),
                   number(k.labelFirst.count.planned, 0), number(k.firstShotRatio, 2)),
          k.firstShotRatio <= 1.5, withLabel(k.firstShot), labelSpread(k.firstShot), held);
    t.row(QStringLiteral("release to shot mark on screen (%1)").arg(when),
          number(k.releaseToMark.median, 2) + u" ms"_qs, max(k.releaseToMark), withinMinimal,
          number(k.releaseToMarkRatio, 2) + u" x"_qs, k.releaseToMarkRatio <= 1.5,
          withLabel(k.releaseToMark), labelSpread(k.releaseToMark), held);
    t.row(QStringLiteral("  first shot of a process (%1)").arg(when),
          number(k.firstMark.median, 2) + u" ms"_qs, max(k.firstMark), withinMinimal,
          number(k.firstMarkRatio, 2) + u" x"_qs, k.firstMarkRatio <= 1.5, withLabel(k.firstMark),
          labelSpread(k.firstMark), held);
    if (wayland) // only the shot's path is played on Wayland
        return;
    const Spread &box = k.unansweredToBox;
    t.row(QStringLiteral("unanswered gunman to box (%1)").arg(when),
          number(box.median, 1) + u" ms"_qs, number(box.min, 1) + u'-' + number(box.max, 1),
          QStringLiteral("2500 ms +- 30"), QStringLiteral("frame to frame, every game"),
          std::fabs(box.min - 2500) <= 30 && std::fabs(box.max - 2500) <= 30, box.count, {}, held);
}

void soundRows(Table &t, const SoundFigures &k, const QString &where) {
    QStringList references;
    for (const SoundReference &r : k.references)
        references << r.name + u' ' + number(r.toSoundMs, 1);
    const bool fast = k.popupToSound <= 10 && k.releaseToSound <= 10 && k.worst <= 20;
    t.row(u"pop-up's frame to its sound"_qs + where, number(k.popupToSound, 2) + u" ms"_qs,
          u"worst "_qs + number(k.worst, 2), QStringLiteral("<=10, worst<=20"),
          references.join(u", "_qs), fast, k.popups);
    t.row(u"release to the shot's sound"_qs + where, number(k.releaseToSound, 2) + u" ms"_qs, {},
          QStringLiteral("<= 10 ms"),
          std::isnan(k.xruns) ? QString() : QStringLiteral("%1 cycles missed").arg(k.xruns),
          k.releaseToSound <= 10, k.releases);
    t.row(QStringLiteral("  game's sounds heard whole"), number(k.heardWhole, 3), {},
          QStringLiteral("1"),
          QStringLiteral("%1 heard of %2 played").arg(k.soundsHeard).arg(k.soundsPlayed),
          k.heardWhole == 1, k.played);
}

void startupRows(Table &t, const StartupFigures &s) {
    t.row(QStringLiteral("start-up to title painted"), number(s.game.median, 1) + u" ms"_qs,
          u"max "_qs + number(s.game.max, 1), QStringLiteral("<= 1.5 x minimal"),
          u"minimal "_qs + number(s.minimal.median, 1) + u" ms, "_qs + number(s.ratio, 2) +
              u" x"_qs,
          s.ratio <= 1.5, s.starts,
          widerSpread(s.minimal.max - s.minimal.min, "max-min", s.game.median, "ms"));
    t.row(QStringLiteral("  against a window with one text line"), {}, {}, {},
          number(s.text.median, 1) + u" ms, "_qs + number(s.ratioToText, 2) + u" x"_qs,
          std::nullopt);
    t.row(QStringLiteral("  against one label in the game's font"),
          number(s.ratioToLabel, 2) + u" x"_qs, {}, QStringLiteral("<= 1.2 x"),
          number(s.label.median, 1) + u" ms"_qs, s.ratioToLabel <= 1.2, s.starts,
          widerSpread(s.label.max - s.label.min, "max-min", s.game.median, "ms"));
    t.row(QStringLiteral("  from the menu entry, installed"), number(s.ratioMenu, 2) + u" x"_qs,
          number(s.menu, 1) + u" ms"_qs, QStringLiteral("<= 1.05 x"),
          u"the program alone "_qs + number(s.menuProgram, 1) + u" ms"_qs, s.ratioMenu <= 1.05,
          s.menuPairs);
}

void memoryRows(Table &t, const MemoryFigures &m) {
    t.row(QStringLiteral("memory, main window, sounds loaded"), number(m.rss, 1) + u" MiB"_qs, {},
          QStringLiteral("<= 1.5 x minimal"),
          u"minimal "_qs + number(m.minimalRss, 1) + u" MiB, "_qs + number(m.ratio, 2) + u" x"_qs,
          m.ratio <= 1.5, m.reads);
    t.row(QStringLiteral("  against a window with one text line"), {}, {}, {},
          number(m.textRss, 1) + u" MiB, "_qs + number(m.ratioToText, 2) + u" x"_qs, std::nullopt);
    t.row(QStringLiteral("  against one label in the game's font"),
          number(m.ratioToLabel, 2) + u" x"_qs, {}, QStringLiteral("<= 1.2 x"),
          number(m.labelRss, 1) + u" MiB"_qs, m.ratioToLabel <= 1.2, m.reads);
    t.row(QStringLiteral("  proportional set (PSS), to the label"),
          number(m.pssRatioToLabel, 2) + u" x"_qs, number(m.pss, 1) + u" MiB"_qs,
          QStringLiteral("<= 1.4 x"),
          u"label "_qs + number(m.labelPss, 1) + u" MiB, read together"_qs,
          m.pssRatioToLabel <= 1.4, m.reads);
    t.row(QStringLiteral("  PSS of the empty window, later"), {}, {}, {},
          u"minimal "_qs + number(m.minimalPss, 1) + u" MiB"_qs, std::nullopt);
    t.row(QStringLiteral("CPU, main window, no game, 10 s"), number(m.idleCpu, 2) + u" %"_qs,
          u"sched "_qs + number(m.idleCpuSched, 3) + u" %"_qs, QStringLiteral("< 0.5 % of a core"),
          u"minimal "_qs + number(m.idleCpuMinimal, 2) + u" %, sched "_qs +
              number(m.idleCpuMinimalSched, 3),
          m.idleCpu < 0.5, m.cpuReads);
    t.row(QStringLiteral("CPU, running game before gunman, 10 s"),
          number(m.runningCpu, 2) + u" %"_qs,
          u"sched "_qs + number(m.runningCpuSched, 3) + u" %"_qs,
          QStringLiteral("< 0.5 % of a core"), {}, m.runningCpu < 0.5, m.cpuReads);
}

void soakRows(Table &t, const SoakFigures &s) {
    t.row(QStringLiteral("resident set growth over the soak"), number(s.rssGrowth, 0) + u" KiB"_qs,
          number(s.rssGrowthPerGame, 2) + u" a game"_qs, QStringLiteral("<= 256 KiB"),
          QStringLiteral("from %1 KiB after game %2, max %3")
              .arg(number(s.rssSettled, 0))
              .arg(SoakSettled)
              .arg(number(s.rssMax, 0)),
          s.rssGrowth <= 256, s.games);
    t.row(QStringLiteral("  open files over the soak"), number(s.fdsGrowth, 0, true),
          number(s.fdsMin, 0) + u'-' + number(s.fdsMax, 0), QStringLiteral("constant"),
          QStringLiteral("after game %1 to the last").arg(SoakSettled), s.fdsMin == s.fdsMax,
          s.games);
    t.row(QStringLiteral("  threads over the soak"), number(s.threadsGrowth, 0, true),
          number(s.threadsMin, 0) + u'-' + number(s.threadsMax, 0), QStringLiteral("constant"),
          QStringLiteral("after game %1 to the last").arg(SoakSettled),
          s.threadsMin == s.threadsMax, s.games);
}

} // namespace

std::vector<Verdict> printTable(const Figures &f) {
    Table t;
    std::printf("%-38s %-12s %-14s %-10s %-22s %-30s %s\n", "figure", "median", "p99 / max", "n",
                "target", "reference, same run", "");
    const bool busy = f.load.busy(f.cores);
    if (f.timers.measured)
        timerRows(t, f.timers, u"idle"_qs, false, true);
    if (f.timersLoaded.measured)
        timerRows(t, f.timersLoaded, u"loaded"_qs, true, busy);
    if (f.shots.measured)
        t.row(QStringLiteral("shot to score painted, in process"),
              number(f.shots.median, 3) + u" ms"_qs, u"max "_qs + number(f.shots.max, 3),
              QStringLiteral("med < 2 ms"), {}, f.shots.median < 2, f.shots.shots);
    if (f.player.measured)
        playerRows(t, f.player, u"idle"_qs, false, true);
    if (f.playerLoaded.measured)
        playerRows(t, f.playerLoaded, u"loaded"_qs, false, busy);
    if (f.wayland.measured)
        playerRows(t, f.wayland, u"Wayland"_qs, true, true);
    if (f.pulse.measured)
        soundRows(t, f.pulse, {});
    if (f.pipewire.measured)
        soundRows(t, f.pipewire, u" (PipeWire 2 ms)"_qs);
    if (f.pipewire1024.measured)
        soundRows(t, f.pipewire1024, u" (PipeWire 1024)"_qs);
    if (f.startup.measured)
        startupRows(t, f.startup);
    if (f.memory.measured)
        memoryRows(t, f.memory);
    if (f.files.measured) {
        t.row(QStringLiteral("1 MB help file read into help window"),
              number(f.files.help, 1) + u" ms"_qs, u"painted "_qs + number(f.files.helpPainted, 1),
              QStringLiteral("(none set)"), {}, std::nullopt, f.files.helpRuns);
        t.row(QStringLiteral("10 MB damaged hyo.txt loaded at reset"),
              number(f.files.hyoDamaged, 3) + u" ms"_qs, {}, QStringLiteral("(none set)"),
              u"shipped hyo.txt "_qs + number(f.files.hyoShipped, 3) + u" ms"_qs, std::nullopt,
              f.files.hyoRuns);
    }
    if (f.soak.measured)
        soakRows(t, f.soak);
    std::printf("(%d cores; loaded: %s cores kept busy by spinning processes; errors are measured "
                "minus nominal, p99 of their magnitude; n: samples taken of those planned)\n",
                f.cores, qPrintable(number(f.load.busyCores, 1)));
    return t.verdicts;
}

namespace {

// The JSON line's fields: every figure under a name of its own.
class Json {
public:
    void add(const QString &key, double value) {
        parts << u'"' + key + u"\": "_qs +
                     (std::isnan(value) ? u"null"_qs : QString::number(value, 'g', 6));
    }
    void add(const QString &key, const Count &c) {
        add(key + u"_n"_qs, c.n);
        add(key + u"_planned"_qs, c.planned);
    }
    void add(const QString &key, const Spread &s) {
        add(key + u"_ms"_qs, s.median);
        add(key + u"_min_ms"_qs, s.min);
        add(key + u"_max_ms"_qs, s.max);
        add(key, s.count);
    }
    QStringList parts;
};

void json(Json &j, const QString &p, const TimerFigures &t) {
    if (!t.measured)
        return;
    j.add(p + u"tick_median_error_ms"_qs, t.tickMedianError);
    j.add(p + u"tick_p99_error_ms"_qs, t.tickP99Error);
    j.add(p + u"tick_max_error_ms"_qs, t.tickMaxError);
    j.add(p + u"tick_late_median_ms"_qs, t.tickLateMedian);
    j.add(p + u"tick_late_p99_ms"_qs, t.tickLateP99);
    j.add(p + u"coarse_tick_late_p99_ms"_qs, t.coarseTickLateP99);
    j.add(p + u"count_50_s"_qs, t.count50);
    j.add(p + u"count_50_worst_s"_qs, t.count50Worst);
    j.add(p + u"coarse_tick_median_error_ms"_qs, t.coarseTickMedianError);
    j.add(p + u"coarse_tick_p99_error_ms"_qs, t.coarseTickP99Error);
    j.add(p + u"coarse_count_50_s"_qs, t.coarseCount50);
    j.add(p + u"clock_tick_median_error_ms"_qs, t.clockTickMedianError);
    j.add(p + u"clock_tick_p99_error_ms"_qs, t.clockTickP99Error);
    j.add(p + u"tick_p99_ratio"_qs, t.tickP99Ratio);
    j.add(p + u"popup_median_error_ms"_qs, t.popupMedianError);
    j.add(p + u"popup_max_error_ms"_qs, t.popupMaxError);
    j.add(p + u"ticks"_qs, t.ticks);
    j.add(p + u"coarse_ticks"_qs, t.coarseTicks);
    j.add(p + u"counts"_qs, t.counts);
    j.add(p + u"clock_ticks"_qs, t.clockTicks);
    j.add(p + u"popups"_qs, t.popups);
}

void json(Json &j, const QString &p, const PlayerFigures &f) {
    if (!f.measured)
        return;
    j.add(p + u"release_to_score"_qs, f.releaseToScore);
    j.add(p + u"first_shot"_qs, f.firstShot);
    j.add(p + u"release_to_mark"_qs, f.releaseToMark);
    j.add(p + u"first_mark"_qs, f.firstMark);
    j.add(p + u"unanswered_to_box"_qs, f.unansweredToBox);
    j.add(p + u"minimal_release_to_label"_qs, f.labelRelease);
    j.add(p + u"minimal_first_release"_qs, f.labelFirst);
    j.add(p + u"release_to_score_ratio"_qs, f.releaseToScoreRatio);
    j.add(p + u"first_shot_ratio"_qs, f.firstShotRatio);
    j.add(p + u"release_to_mark_ratio"_qs, f.releaseToMarkRatio);
    j.add(p + u"first_mark_ratio"_qs, f.firstMarkRatio);
    j.add(p + u"dropped_fast"_qs, f.droppedFast);
    j.add(p + u"dropped_unseen"_qs, f.droppedUnseen);
}

void json(Json &j, const QString &p, const SoundFigures &s) {
    if (!s.measured)
        return;
    j.add(p + u"popup_to_sound_ms"_qs, s.popupToSound);
    j.add(p + u"release_to_sound_ms"_qs, s.releaseToSound);
    j.add(p + u"sound_worst_ms"_qs, s.worst);
    j.add(p + u"sound_heard_whole"_qs, s.heardWhole);
    j.add(p + u"sounds_heard"_qs, s.soundsHeard);
    j.add(p + u"sounds_played"_qs, s.soundsPlayed);
    j.add(p + u"xruns"_qs, s.xruns);
    j.add(p + u"popup_to_sound"_qs, s.popups);
    j.add(p + u"release_to_sound"_qs, s.releases);
    j.add(p + u"played"_qs, s.played);
    for (const SoundReference &r : s.references)
        j.add(p + QString(r.name).replace(u'-', u'_') + u"_to_sound_ms"_qs, r.toSoundMs);
}

} // namespace

void printJson(const Figures &f) {
    Json j;
    j.add(u"cores"_qs, f.cores);
    json(j, {}, f.timers);
    json(j, u"loaded_"_qs, f.timersLoaded);
    if (f.shots.measured) {
        j.add(u"shot_to_score_ms"_qs, f.shots.median);
        j.add(u"shot_to_score_max_ms"_qs, f.shots.max);
        j.add(u"shots"_qs, f.shots.shots);
    }
    json(j, {}, f.player);
    json(j, u"loaded_"_qs, f.playerLoaded);
    json(j, u"wl_"_qs, f.wayland);
    json(j, {}, f.pulse);
    json(j, u"pw_"_qs, f.pipewire);
    json(j, u"pw_q1024_"_qs, f.pipewire1024);
    if (const StartupFigures &s = f.startup; s.measured) {
        j.add(u"startup"_qs, s.game);
        j.add(u"startup_minimal"_qs, s.minimal);
        j.add(u"startup_minimal_text"_qs, s.text);
        j.add(u"startup_minimal_label"_qs, s.label);
        j.add(u"startup_ratio"_qs, s.ratio);
        j.add(u"startup_ratio_to_text"_qs, s.ratioToText);
        j.add(u"startup_ratio_label"_qs, s.ratioToLabel);
        j.add(u"startup_starts"_qs, s.starts);
        j.add(u"startup_menu_ms"_qs, s.menu);
        j.add(u"startup_menu_program_ms"_qs, s.menuProgram);
        j.add(u"startup_ratio_menu"_qs, s.ratioMenu);
        j.add(u"startup_menu"_qs, s.menuPairs);
    }
    if (const MemoryFigures &m = f.memory; m.measured) {
        j.add(u"memory_mib"_qs, m.rss);
        j.add(u"memory_minimal_label_mib"_qs, m.labelRss);
        j.add(u"memory_minimal_mib"_qs, m.minimalRss);
        j.add(u"memory_minimal_text_mib"_qs, m.textRss);
        j.add(u"memory_pss_mib"_qs, m.pss);
        j.add(u"memory_label_pss_mib"_qs, m.labelPss);
        j.add(u"memory_minimal_pss_mib"_qs, m.minimalPss);
        j.add(u"memory_ratio"_qs, m.ratio);
        j.add(u"memory_ratio_to_text"_qs, m.ratioToText);
        j.add(u"memory_ratio_label"_qs, m.ratioToLabel);
        j.add(u"memory_pss_ratio_label"_qs, m.pssRatioToLabel);
        j.add(u"memory"_qs, m.reads);
        j.add(u"idle_cpu_percent"_qs, m.idleCpu);
        j.add(u"idle_cpu_minimal_percent"_qs, m.idleCpuMinimal);
        j.add(u"running_game_cpu_percent"_qs, m.runningCpu);
        j.add(u"idle_cpu_percent_sched"_qs, m.idleCpuSched);
        j.add(u"idle_cpu_minimal_percent_sched"_qs, m.idleCpuMinimalSched);
        j.add(u"running_game_cpu_percent_sched"_qs, m.runningCpuSched);
        j.add(u"cpu"_qs, m.cpuReads);
    }
    if (const FileFigures &x = f.files; x.measured) {
        j.add(u"help_1mb_ms"_qs, x.help);
        j.add(u"help_1mb_painted_ms"_qs, x.helpPainted);
        j.add(u"hyo_10mb_ms"_qs, x.hyoDamaged);
        j.add(u"hyo_shipped_ms"_qs, x.hyoShipped);
        j.add(u"help_1mb"_qs, x.helpRuns);
        j.add(u"hyo_10mb"_qs, x.hyoRuns);
    }
    if (const SoakFigures &s = f.soak; s.measured) {
        j.add(u"soak_rss_at_settled_kib"_qs, s.rssSettled);
        j.add(u"soak_rss_growth_kib"_qs, s.rssGrowth);
        j.add(u"soak_rss_growth_kib_per_game"_qs, s.rssGrowthPerGame);
        j.add(u"soak_rss_max_kib"_qs, s.rssMax);
        j.add(u"soak_fds_growth"_qs, s.fdsGrowth);
        j.add(u"soak_fds_min"_qs, s.fdsMin);
        j.add(u"soak_fds_max"_qs, s.fdsMax);
        j.add(u"soak_threads_growth"_qs, s.threadsGrowth);
        j.add(u"soak_threads_min"_qs, s.threadsMin);
        j.add(u"soak_threads_max"_qs, s.threadsMax);
        j.add(u"soak"_qs, s.games);
    }
    if (f.load.measured)
        j.add(u"load_busy_cores"_qs, f.load.busyCores);
    std::printf("{%s}\n", qPrintable(j.parts.join(u", "_qs)));
}
