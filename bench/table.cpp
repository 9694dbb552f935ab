/*
 * Prints the run's figures as a text table with one line per figure, and returns the verdicts in
 * the order of the lines. printTable walks through the groups in Figures and passes on those
 * marked as measured; the function for a group turns its numbers into column texts and compares
 * them with the goals. Table::row then makes one verdict out of that comparison, the sample count
 * and the measuring conditions, prints the line and keeps the verdict. Apart from the p99 limit of
 * the ticks, which has a variable, a goal stands in a call twice, as the text shown and as the
 * test that decides, so a new limit has to go into both.
 */
#include "table.h"

#include "phases.h"

#include <QStringList>
#include <cmath>
#include <cstdio>
#include <optional>

using checks::Verdict;

namespace {

// Fixed-point text for a column. With sign set, a positive value gets a plus, so that an error's
// direction can be read: 0.3 with 3 decimals gives +0.300, and -0.3 gives -0.300.
QString number(double v, int decimals, bool sign = false) {
    // Tested before formatting, so a missing figure reads the same in every column that uses this
    // function.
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
    // A missing spread or figure gives no note, since nothing can be compared. An equal spread
    // gives none either: only a strictly wider one is told.
    if (std::isnan(spread) || std::isnan(figure) || spread <= figure)
        return {};
    // The text opens with a semicolon because row prints it straight after the verdict word. A
    // spread of 3.1 against a figure of 2 gives "; reference's p99-median 3.10 ms is wider than
    // the figure's 2.00". It informs the reader and has no part in the verdict.
    return QStringLiteral("; reference's %1 %2 %3 is wider than the figure's %4")
        .arg(QString::fromLatin1(which), number(spread, 2), QString::fromLatin1(unit),
             number(figure, 2));
}

// One Table is passed by reference through the functions below. Each call of row prints at once
// and adds one verdict, so the order of the calls is the order of both the table and the returned
// list.
class Table {
public:
    // A row of a phase that was run: the verdict is INCOMPLETE where samples are missing (or
    // where the phase could not hold what it measures under, such as every core busy), else
    // met or MISSED where a goal is set.
    void row(const QString &figure, const QString &median, const QString &spread,
             const QString &target, const QString &reference, std::optional<bool> met,
             Count count = {}, const QString &note = {}, bool conditionsHeld = true) {
        Verdict verdict = Verdict::None;
        // Missing samples come before the goal: a limit met on 40 of 50 samples is INCOMPLETE, not
        // met, and a row without a goal can be INCOMPLETE too. A NaN planned count means the row
        // has no count; then conditionsHeld is not looked at either. Comparisons with NaN are
        // false, so a missing figure whose count is complete comes out as MISSED.
        if (!std::isnan(count.planned) && (!count.complete() || !conditionsHeld))
            verdict = Verdict::Incomplete;
        else if (met)
            verdict = *met ? Verdict::Met : Verdict::Missed;
        // Rows without a verdict add Verdict::None, which keeps one entry for each printed line.
        verdicts.push_back(verdict);
        const char *said = verdict == Verdict::Met          ? "met"
                           : verdict == Verdict::Missed     ? "MISSED"
                           : verdict == Verdict::Incomplete ? "INCOMPLETE"
                                                            : "";
        // Samples taken over samples planned, such as 48/50; blank for a row that gave no count.
        const QString n = std::isnan(count.planned)
                              ? QString()
                              : number(count.n, 0) + u'/' + number(count.planned, 0);
        // The widths are minimums: a longer text is printed whole and pushes the rest of its line
        // to the right. They have to match those of the heading in printTable.
        std::printf("%-38s %-12s %-14s %-10s %-22s %-30s %s%s\n", qPrintable(figure),
                    qPrintable(median), qPrintable(spread), qPrintable(n), qPrintable(target),
                    qPrintable(reference), said, qPrintable(note));
    }
    std::vector<Verdict> verdicts;
};

// Six rows on the 50 ms tick and the pop-up, printed once for the idle run and once for the loaded
// one. Every row passes held on, so if the cores were not kept busy the whole block reads
// INCOMPLETE instead of being judged.
void timerRows(Table &t, const TimerFigures &k, const QString &when, bool loaded, bool held) {
    // Under load the ticks are allowed a p99 of 5 ms instead of 2. The value feeds both the
    // target's text and the test, so the two cannot drift apart.
    const double p99Target = loaded ? 5 : 2;
    // Both halves must hold. A median of +0.300 ms with a p99 of 2.4 ms misses the idle goal by
    // its p99, yet meets the loaded one.
    t.row(QStringLiteral("tick error vs 50 ms (%1)").arg(when),
          number(k.tickMedianError, 3, true) + u" ms"_qs,
          u"p99 "_qs + number(k.tickP99Error, 3) + u" ms"_qs,
          QStringLiteral("|med|<=0.5, p99<=%1").arg(p99Target),
          u"coarse QTimer "_qs + number(k.coarseTickMedianError, 3, true) + u", p99 "_qs +
              number(k.coarseTickP99Error, 3),
          std::fabs(k.tickMedianError) <= 0.5 && k.tickP99Error <= p99Target, k.ticks, {}, held);
    // The coarse timer's p99 is divided by the game's, so a larger number is better: 12 ms against
    // 1.5 ms gives 8.0 x. The row against the C loop divides the other way round, and there a
    // smaller number is better.
    t.row(QStringLiteral("  p99 better than coarse by"),
          number(k.coarseTickP99Error / k.tickP99Error, 1) + u" x"_qs, {},
          QStringLiteral("(retired)"),
          QStringLiteral("coarse n %1/%2")
              .arg(number(k.coarseTicks.n, 0), number(k.coarseTicks.planned, 0)),
          // Both timers wake when the system wakes them: their ratio measures the machine's timer
          // slack, not the game (bench/README.md).
          std::nullopt, k.ticks.against(k.coarseTicks), {}, held);
    // The loop never runs between its sleeps: how soon the system wakes it is the machine's
    // timer slack and scheduler, tens of microseconds idle, and its ratio to the game's p99 says
    // nothing of the game (bench/README.md). The game's own p99 goal above is judged.
    t.row(QStringLiteral("  p99 against a C loop (%1)").arg(when),
          number(k.tickP99Ratio, 2) + u" x"_qs, u"C p99 "_qs + number(k.clockTickP99Error, 3),
          QStringLiteral("(retired)"),
          QStringLiteral("C loop n %1/%2, median %3")
              .arg(number(k.clockTicks.n, 0), number(k.clockTicks.planned, 0),
                   number(k.clockTickMedianError, 3, true)),
          std::nullopt, k.ticks.against(k.clockTicks),
          widerSpread(k.clockTickP99Error - k.clockTickMedianError, "p99-median", k.tickP99Error,
                      "ms"),
          held);
    // No goal is passed, so the last column stays blank unless samples are missing or the load was
    // not held.
    t.row(QStringLiteral("  tick off the grid from gunman (%1)").arg(when),
          number(k.tickLateMedian, 3, true) + u" ms"_qs,
          u"p99 "_qs + number(k.tickLateP99, 3) + u" ms"_qs, QStringLiteral("(none set)"),
          u"coarse QTimer p99 "_qs + number(k.coarseTickLateP99, 3), std::nullopt, k.ticks, {},
          held);
    // Judged by the worst game, not the median: one count of 2.540 s is 0.040 off and misses the
    // goal, even if the median is exactly 2.5 s.
    t.row(QStringLiteral("full count of 50 ticks (%1)").arg(when), number(k.count50, 4) + u" s"_qs,
          u"worst "_qs + number(k.count50Worst, 4), QStringLiteral("2.5 s +- 0.030"),
          u"coarse QTimer "_qs + number(k.coarseCount50, 4) + u" s"_qs,
          std::fabs(k.count50Worst - 2.5) <= 0.030, k.counts, {}, held);
    // Only the median is judged here; the largest error is shown beside it for the reader.
    t.row(QStringLiteral("pop-up error vs 3200 ms (%1)").arg(when),
          number(k.popupMedianError, 3, true) + u" ms"_qs, u"max "_qs + number(k.popupMaxError, 3),
          QStringLiteral("|med|<=2 ms"), {}, std::fabs(k.popupMedianError) <= 2, k.popups, {},
          held);
}

// The path from a shot's release to the screen, beside a minimal label program. It serves the
// idle, loaded and Wayland runs; the flag for Wayland ends it before the last row.
void playerRows(Table &t, const PlayerFigures &k, const QString &when, bool wayland, bool held) {
    const QString withinMinimal = QStringLiteral("<= 1.5 x minimal");
    auto max = [](const Spread &s) { return u"max "_qs + number(s.max, 1); };
    // The label's own spread, max - min, against the figure it judges.
    auto labelSpread = [&](const Spread &figure) {
        // With label times from 4.0 to 9.5 ms the spread is 5.5 ms, so a figure with a median of
        // 5.0 ms gets the note and one of 6.0 ms does not.
        return widerSpread(k.labelRelease.max - k.labelRelease.min, "max-min", figure.median, "ms");
    };
    auto withLabel = [&](const Spread &game) { return game.count.against(k.labelRelease.count); };
    // The verdict rests on the ratio alone. The milliseconds of both programs are printed so that
    // a reader can tell a slow game from a quick label.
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
    // The reference column holds just the ratio; the label's own time already stands in the score
    // row above.
    t.row(QStringLiteral("release to shot mark on screen (%1)").arg(when),
          number(k.releaseToMark.median, 2) + u" ms"_qs, max(k.releaseToMark), withinMinimal,
          number(k.releaseToMarkRatio, 2) + u" x"_qs, k.releaseToMarkRatio <= 1.5,
          withLabel(k.releaseToMark), labelSpread(k.releaseToMark), held);
    t.row(QStringLiteral("  first shot of a process (%1)").arg(when),
          number(k.firstMark.median, 2) + u" ms"_qs, max(k.firstMark), withinMinimal,
          number(k.firstMarkRatio, 2) + u" x"_qs, k.firstMarkRatio <= 1.5, withLabel(k.firstMark),
          labelSpread(k.firstMark), held);
    // The median column holds a number of drawings here, not a time. Neither a goal nor a count is
    // passed, so this row can't get a verdict, whatever the load did.
    t.row(QStringLiteral("  changes no release made (%1)").arg(when),
          number(k.droppedBeforeRelease, 0),
          QStringLiteral("unseen %1").arg(number(k.droppedUnseen, 0)), QStringLiteral("(dropped)"),
          u"drawn before the release reached the server; round trip median "_qs +
              number(k.roundTrip, 3) + u" ms"_qs,
          std::nullopt);
    if (wayland) // only the shot's path is played on Wayland
        return;
    const Spread &box = k.unansweredToBox;
    // Testing both the smallest and the largest time holds every game to 2470-2530 ms. A range of
    // 2480-2540 misses the goal even where the median is 2500.
    t.row(QStringLiteral("unanswered gunman to box (%1)").arg(when),
          number(box.median, 1) + u" ms"_qs, number(box.min, 1) + u'-' + number(box.max, 1),
          QStringLiteral("2500 ms +- 30"), QStringLiteral("frame to frame, every game"),
          std::fabs(box.min - 2500) <= 30 && std::fabs(box.max - 2500) <= 30, box.count, {}, held);
}

// Three rows for one sound set-up. The text in where is added directly to the row names, so it is
// either empty or begins with a space.
void soundRows(Table &t, const SoundFigures &k, const QString &where) {
    // The desktop's players started from the same kind of release as the shot's, each with its
    // samples where some were not heard.
    QStringList references;
    // Makes one entry per player, such as "name 12.3", and adds "n 18/20" only where samples are
    // missing, which keeps the joined list short.
    for (const SoundReference &r : k.references)
        references << r.name + u' ' + number(r.toSoundMs, 1) +
                          (r.count.complete()
                               ? QString()
                               : QStringLiteral(" n %1/%2")
                                     .arg(number(r.count.n, 0), number(r.count.planned, 0)));
    // Takes in three figures, the release's among them: with 8 ms for the pop-up, 12 ms for the
    // release and a worst of 15 ms, the pop-up row is MISSED as well as the release row. A NaN in
    // one of them makes it false.
    const bool fast = k.popupToSound <= 10 && k.releaseToSound <= 10 && k.worst <= 20;
    t.row(u"pop-up's frame to its sound"_qs + where, number(k.popupToSound, 2) + u" ms"_qs,
          u"worst "_qs + number(k.worst, 2), QStringLiteral("<=10, worst<=20"),
          QStringLiteral("from the civilian's first paint"), fast, k.popups);
    t.row(u"release to the shot's sound"_qs + where, number(k.releaseToSound, 2) + u" ms"_qs, {},
          QStringLiteral("<= 10 ms"), u"XTest release: "_qs + references.join(u", "_qs),
          k.releaseToSound <= 10, k.releases);
    // The comparison with 1 is exact, while the column is rounded to three decimals: 0.9996 prints
    // as 1.000 and is still MISSED. The missed cycles are mentioned only where they were counted,
    // that is, where xruns is not NaN.
    t.row(QStringLiteral("  game's sounds heard whole"), number(k.heardWhole, 3), {},
          QStringLiteral("1"),
          QStringLiteral("%1 heard of %2 played").arg(k.soundsHeard).arg(k.soundsPlayed) +
              (std::isnan(k.xruns) ? QString() : QStringLiteral(", %1 cycles missed").arg(k.xruns)),
          k.heardWhole == 1, k.played);
}

// Start-up time beside several reference programs. Two rows carry a goal: the one against the
// label in the game's font and the one from the menu entry.
void startupRows(Table &t, const StartupFigures &s) {
    t.row(QStringLiteral("start-up to title painted"), number(s.game.median, 1) + u" ms"_qs,
          u"max "_qs + number(s.game.max, 1), QStringLiteral("(retired)"),
          u"minimal "_qs + number(s.minimal.median, 1) + u" ms, "_qs + number(s.ratio, 2) +
              u" x"_qs,
          // An empty window draws no text: the label below is the reference that draws what
          // the title must (bench/README.md).
          std::nullopt, s.starts,
          widerSpread(s.minimal.max - s.minimal.min, "max-min", s.game.median, "ms"));
    // The empty columns are deliberate: the row describes a reference program, so its time and the
    // game's ratio to it go in the reference column.
    t.row(QStringLiteral("  against a window with one text line"), {}, {}, {},
          number(s.text.median, 1) + u" ms, "_qs + number(s.ratioToText, 2) + u" x"_qs,
          std::nullopt);
    // The limit is 10 % over the label: against a label at 100.0 ms, a game at 108 ms is 1.08 x
    // and meets it.
    t.row(QStringLiteral("  against one label in the game's font"),
          number(s.ratioToLabel, 2) + u" x"_qs, {}, QStringLiteral("<= 1.1 x"),
          number(s.label.median, 1) + u" ms"_qs, s.ratioToLabel <= 1.1, s.starts,
          widerSpread(s.label.max - s.label.min, "max-min", s.game.median, "ms"));
    // The ratio is worked out here from the two CPU times, unlike the other ratios of this block,
    // which come ready in the figures. If either time is NaN, the ratio prints as n/a.
    t.row(QStringLiteral("  CPU until then, to the label's"),
          number(s.gameCpu / s.labelCpu, 2) + u" x"_qs, number(s.gameCpu, 1) + u" ms"_qs,
          QStringLiteral("(none set)"), u"label "_qs + number(s.labelCpu, 1) + u" ms"_qs,
          std::nullopt);
    // Compares a start through the menu entry with a start of the program alone, so the 1.05
    // limits what the entry adds: 210 ms against 200 ms is just at the limit.
    t.row(QStringLiteral("  from the menu entry, installed"), number(s.ratioMenu, 2) + u" x"_qs,
          number(s.menu, 1) + u" ms"_qs, QStringLiteral("<= 1.05 x"),
          u"the program alone "_qs + number(s.menuProgram, 1) + u" ms"_qs, s.ratioMenu <= 1.05,
          s.menuPairs);
}

// What the game holds once a game has started; the label plays none, so no goal is set.
void inGameRow(Table &t, const MemoryFigures &m) {
    // The label's figure is the one at rest, as in the other rows: 90 MiB in a game against 60 MiB
    // gives 1.50 x. The count is separate, since these reads are made in a started game.
    t.row(QStringLiteral("  once a game has started, to the label"),
          number(m.rssInGame / m.labelRss, 2) + u" x"_qs, number(m.rssInGame, 1) + u" MiB"_qs,
          QStringLiteral("(none set)"), u"label at rest "_qs + number(m.labelRss, 1) + u" MiB"_qs,
          std::nullopt, m.inGameReads);
}

// Has two shapes. With the sound server it prints the two ratios to the label and the in-game row,
// then returns; without it, it prints the full set, which adds the empty window, the text window
// and the CPU rows.
void memoryRows(Table &t, const MemoryFigures &m, bool withServer) {
    if (withServer) {
        t.row(QStringLiteral("memory with PulseAudio, to the label"),
              number(m.ratioToLabel, 2) + u" x"_qs, number(m.rss, 1) + u" MiB"_qs,
              QStringLiteral("<= 1.2 x"), u"label "_qs + number(m.labelRss, 1) + u" MiB"_qs,
              m.ratioToLabel <= 1.2, m.reads);
        // PSS divides shared pages among the processes that map them, so it depends on what else
        // is running; hence the two programs are read together.
        t.row(QStringLiteral("  PSS with PulseAudio, to the label"),
              number(m.pssRatioToLabel, 2) + u" x"_qs, number(m.pss, 1) + u" MiB"_qs,
              QStringLiteral("<= 1.4 x"),
              u"label "_qs + number(m.labelPss, 1) + u" MiB, read together"_qs,
              m.pssRatioToLabel <= 1.4, m.reads);
        inGameRow(t, m);
        return;
    }
    // This row is judged against the minimal window at 1.5 x, and the label row further down at
    // 1.2 x, so the same resident set can meet one goal and miss the other.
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
    inGameRow(t, m);
    // The limit is strict, so exactly 0.5 % is MISSED. The scheduler's figure is shown as a second
    // reading and isn't judged.
    t.row(QStringLiteral("CPU, main window, no game, 10 x 1 s"), number(m.idleCpu, 2) + u" %"_qs,
          u"sched "_qs + number(m.idleCpuSched, 3) + u" %"_qs, QStringLiteral("< 0.5 % of a core"),
          u"minimal "_qs + number(m.idleCpuMinimal, 2) + u" %, sched "_qs +
              number(m.idleCpuMinimalSched, 3),
          m.idleCpu < 0.5, m.cpuReads);
    t.row(QStringLiteral("CPU, running game before gunman, 10x1s"),
          number(m.runningCpu, 2) + u" %"_qs,
          u"sched "_qs + number(m.runningCpuSched, 3) + u" %"_qs,
          QStringLiteral("< 0.5 % of a core"), {}, m.runningCpu < 0.5, m.cpuReads);
}

// Growth over a long series of games. The slope is judged against the label's noise, open files
// and threads must not move at all, and the total growth is only reported.
void soakRows(Table &t, const SoakFigures &s) {
    t.row(QStringLiteral("RSS slope over games %1-%2").arg(SoakSlopeFrom).arg(SoakGames),
          number(s.rssSlope.perStep, 3, true) + u" KiB/game"_qs,
          u"se "_qs + number(s.rssSlope.standardError, 3), QStringLiteral("within label's noise"),
          u"label "_qs + number(s.labelSlope.perStep, 3, true) + u" se "_qs +
              number(s.labelSlope.standardError, 3),
          s.rssSlopeWithinLabelNoise(), s.games.against(s.labelRounds));
    // A figure of the whole evening; the goal is the slope's, as a fixed allowance would pass a
    // creep that is slow enough and fail a label's own noise.
    t.row(QStringLiteral("  resident set growth over the soak"),
          number(s.rssGrowth, 0) + u" KiB"_qs, number(s.rssGrowthPerGame, 2) + u" a game"_qs,
          QStringLiteral("(none set)"),
          QStringLiteral("from %1 KiB after game %2, max %3")
              .arg(number(s.rssSettled, 0))
              .arg(SoakSettled)
              .arg(number(s.rssMax, 0)),
          std::nullopt, s.games);
    // Constant means that the smallest and largest number are equal, not that the growth is zero:
    // going from 12 to 13 and back to 12 shows no growth, yet the range 12-13 misses the goal.
    t.row(QStringLiteral("  open files over the soak"), number(s.fdsGrowth, 0, true),
          number(s.fdsMin, 0) + u'-' + number(s.fdsMax, 0), QStringLiteral("constant"),
          QStringLiteral("after game %1 to the last").arg(SoakSettled), s.fdsMin == s.fdsMax,
          s.games);
    // The same rule as for the open files: a thread that comes and goes between games is a miss
    // too.
    t.row(QStringLiteral("  threads over the soak"), number(s.threadsGrowth, 0, true),
          number(s.threadsMin, 0) + u'-' + number(s.threadsMax, 0), QStringLiteral("constant"),
          QStringLiteral("after game %1 to the last").arg(SoakSettled),
          s.threadsMin == s.threadsMax, s.games);
}

} // namespace

// A group that was not measured prints nothing and adds no verdict, so the length of the returned
// list depends on which phases ran.
std::vector<Verdict> printTable(const Figures &f) {
    Table t;
    // The column widths repeat those in Table::row; change them together. The last heading is
    // empty because the verdict and its note need none.
    std::printf("%-38s %-12s %-14s %-10s %-22s %-30s %s\n", "figure", "median", "p99 / max", "n",
                "target", "reference, same run", "");
    // Whether the load was really kept up, worked out once for both loaded groups. The other
    // groups are not measured under this load and don't depend on it.
    const bool busy = f.load.busy(f.cores);
    if (f.timers.measured)
        timerRows(t, f.timers, u"idle"_qs, false, true);
    if (f.timersLoaded.measured)
        timerRows(t, f.timersLoaded, u"loaded"_qs, true, busy);
    // A single row, so it is printed here without a function of its own. It has no reference
    // program and is judged by its median alone.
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
        memoryRows(t, f.memory, false);
    if (f.memoryPulse.measured)
        memoryRows(t, f.memoryPulse, true);
    if (f.files.measured) {
        t.row(QStringLiteral("1 MB help file read into help window"),
              number(f.files.help, 1) + u" ms"_qs, u"painted "_qs + number(f.files.helpPainted, 1),
              QStringLiteral("(none set)"), {}, std::nullopt, f.files.helpRuns);
        // One row per file size, named in KiB below 1024 and in MiB from there on: 512 gives "512
        // KiB" and 2048 gives "2 MiB". Each size is judged by its own ratio and count.
        for (const HelpFigures &h : f.files.helpSizes)
            t.row(QStringLiteral("  help window, %1 file, to painted")
                      .arg(h.kib < 1024 ? QStringLiteral("%1 KiB").arg(h.kib)
                                        : QStringLiteral("%1 MiB").arg(h.kib / 1024)),
                  number(h.ratio, 2) + u" x"_qs, number(h.painted, 1) + u" ms"_qs,
                  QStringLiteral("<= 1.2 x"),
                  u"QPlainTextEdit "_qs + number(h.plainPainted, 1) + u" ms"_qs, h.ratio <= 1.2,
                  h.count);
        t.row(QStringLiteral("10 MB damaged hyo.txt loaded at reset"),
              number(f.files.hyoDamaged, 3) + u" ms"_qs, {}, QStringLiteral("(none set)"),
              u"shipped hyo.txt "_qs + number(f.files.hyoShipped, 3) + u" ms"_qs, std::nullopt,
              f.files.hyoRuns);
    }
    if (f.soak.measured)
        soakRows(t, f.soak);
    // Printed last as a key to the columns. A reader needs it to know that the errors are signed
    // for the median but taken as magnitudes for the p99.
    std::printf("(%d cores; loaded: %s cores kept busy by spinning processes; errors are measured "
                "minus nominal, p99 of their magnitude; n: samples taken of those planned)\n",
                f.cores, qPrintable(number(f.load.busyCores, 1)));
    return t.verdicts;
}
