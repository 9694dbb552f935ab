// The game's timers in fresh processes, beside a plain QTimer and a C loop; and the shot to the
// score inside the game's process.
#include "phases.h"
#include "processes.h"

#include <cmath>

// Runs four probes in one runProbes call and reads their samples back by "probe.sample" names,
// which must match what the probes report. The times come in milliseconds.
TimerFigures timerFigures(const QString &folder) {
    const QString games = QString::number(TickGames);
    const Samples s = runProbes({{QStringLiteral("ticks"), games},
                                 {QStringLiteral("coarse"), games},
                                 {QStringLiteral("popups"), games},
                                 {QStringLiteral("clock"), QString::number(ClockTicks)}},
                                folder);
    TimerFigures t;
    t.measured = true;
    // A tick of 50.4 ms becomes +0.4 and one of 49.7 becomes -0.3. The median keeps the sign,
    // while p99 and maximum use magnitudes, so early ticks weigh as much as late ones.
    const Values game = minus(samplesOf(s, "ticks.tick"), 50);
    const Values coarse = minus(samplesOf(s, "coarse.tick"), 50);
    const Values counts = samplesOf(s, "ticks.count");
    t.tickMedianError = median(game);
    t.tickP99Error = percentile(magnitudes(game), 0.99);
    t.tickMaxError = maximum(magnitudes(game));
    // Each game counts its 50 ticks; the reference loop ticks on its own.
    t.ticks = Count::of(game.size(), TickGames * 50);
    t.coarseTicks = Count::of(coarse.size(), TickGames * 50);
    t.counts = Count::of(counts.size(), TickGames);
    t.tickLateMedian = median(samplesOf(s, "ticks.late"));
    t.tickLateP99 = percentile(magnitudes(samplesOf(s, "ticks.late")), 0.99);
    t.coarseTickLateP99 = percentile(magnitudes(samplesOf(s, "coarse.late")), 0.99);
    t.count50 = median(counts) / 1000;
    // Starts at the nominal 2.5 s so that any deviation replaces it, and keeps the count itself,
    // not its error: 2496, 2503 and 2490 ms end at 2.49. Without samples it is NaN, as 2.5 would
    // look like a perfect result.
    t.count50Worst = counts.empty() ? NaN : 2.5;
    for (double c : counts)
        if (std::fabs(c / 1000 - 2.5) > std::fabs(t.count50Worst - 2.5))
            t.count50Worst = c / 1000;
    t.coarseTickMedianError = median(coarse);
    t.coarseTickP99Error = percentile(magnitudes(coarse), 0.99);
    t.coarseCount50 = median(samplesOf(s, "coarse.count")) / 1000;
    const Values reference = minus(samplesOf(s, "clock.tick"), 50);
    t.clockTickMedianError = median(reference);
    t.clockTickP99Error = percentile(magnitudes(reference), 0.99);
    t.clockTicks = Count::of(reference.size(), ClockTicks);
    // Above 1 the game's ticks stray further than the C loop's.
    t.tickP99Ratio = t.tickP99Error / t.clockTickP99Error;
    const Values popups = minus(samplesOf(s, "popups.popup"), 3200);
    t.popupMedianError = median(popups);
    t.popupMaxError = maximum(magnitudes(popups));
    t.popups = Count::of(popups.size(), TickGames);
    return t;
}

ShotFigures shotFigures(const QString &folder) {
    const Samples s = runProbes({{QStringLiteral("shots"), QString::number(Shots)}}, folder);
    const Values shotMs = samplesOf(s, "shots.shot");
    // The values are positional and follow the order of the struct's fields; the leading true
    // marks the group as measured, which makes printTable show it.
    return {true, median(shotMs), maximum(shotMs), Count::of(shotMs.size(), Shots)};
}
