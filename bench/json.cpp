// The run's figures as one JSON line, each under a name of its own, for scripts that compare
// runs.
#include "table.h"

#include <QStringList>
#include <cmath>
#include <cstdio>

namespace {

// The JSON line's fields: every figure under a name of its own.
class Json {
public:
    // JSON has no NaN, so a figure not measured goes out as null and its key stays. Others keep
    // six significant digits: 1234567 becomes 1.23457e+06. The key is written unescaped, so it
    // must hold no quote or backslash.
    void add(const QString &key, double value) {
        parts << u'"' + key + u"\": "_qs +
                     (std::isnan(value) ? u"null"_qs : QString::number(value, 'g', 6));
    }
    // Only the figure's own samples are written: "ticks" gives "ticks_n" and "ticks_planned". The
    // reference's two numbers, where against() has set them, stay out of the line.
    void add(const QString &key, const Count &c) {
        add(key + u"_n"_qs, c.n);
        add(key + u"_planned"_qs, c.planned);
    }
    // The unit is added here, so the key comes without one: "first_shot" gives "first_shot_ms",
    // "first_shot_min_ms" and "first_shot_max_ms", then "first_shot_n" and "first_shot_planned"
    // from the count.
    void add(const QString &key, const Spread &s) {
        add(key + u"_ms"_qs, s.median);
        add(key + u"_min_ms"_qs, s.min);
        add(key + u"_max_ms"_qs, s.max);
        add(key, s.count);
    }
    // Finished "key": value pairs in the order they were added. Nothing here looks for a key used
    // twice, so the callers' names and prefixes must keep them apart.
    QStringList parts;
};

// The prefix p tells runs of one phase apart: "ticks_n" for the idle run, "loaded_ticks_n" for the
// loaded one. A phase that did not run leaves its keys out altogether, while a missing figure of a
// phase that ran is null.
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
    // The label program's figures go out under "minimal_", beside the game's own.
    j.add(p + u"minimal_release_to_label"_qs, f.labelRelease);
    j.add(p + u"minimal_first_release"_qs, f.labelFirst);
    j.add(p + u"release_to_score_ratio"_qs, f.releaseToScoreRatio);
    j.add(p + u"first_shot_ratio"_qs, f.firstShotRatio);
    j.add(p + u"release_to_mark_ratio"_qs, f.releaseToMarkRatio);
    j.add(p + u"first_mark_ratio"_qs, f.firstMarkRatio);
    // Plain tallies with no planned number, so they go through the single-value add and get no
    // "_n".
    j.add(p + u"dropped_before_release"_qs, f.droppedBeforeRelease);
    j.add(p + u"dropped_unseen"_qs, f.droppedUnseen);
    j.add(p + u"round_trip_ms"_qs, f.roundTrip);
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
    // These counts share their stem with the times above: "popup_to_sound_ms" stands beside
    // "popup_to_sound_n", with no clash because the suffixes differ.
    j.add(p + u"popup_to_sound"_qs, s.popups);
    j.add(p + u"release_to_sound"_qs, s.releases);
    j.add(p + u"played"_qs, s.played);
    // A reference's name becomes part of the key, its hyphens turned to underscores: "a-b" gives
    // "a_b_to_sound_ms". The copy is needed because replace() changes the string in place and r is
    // const. The reference's sample count is not written.
    for (const SoundReference &r : s.references)
        j.add(p + QString(r.name).replace(u'-', u'_') + u"_to_sound_ms"_qs, r.toSoundMs);
}

void json(Json &j, const QString &p, const MemoryFigures &m) {
    // When the sound server did not start, main still marks its memory figures measured, with 0
    // reads of those planned. They then pass this test and show as nulls with "pulse_memory_n" 0,
    // not as a phase that was skipped.
    if (!m.measured)
        return;
    j.add(p + u"memory_mib"_qs, m.rss);
    j.add(p + u"memory_minimal_label_mib"_qs, m.labelRss);
    j.add(p + u"memory_minimal_mib"_qs, m.minimalRss);
    j.add(p + u"memory_minimal_text_mib"_qs, m.textRss);
    j.add(p + u"memory_pss_mib"_qs, m.pss);
    j.add(p + u"memory_label_pss_mib"_qs, m.labelPss);
    j.add(p + u"memory_minimal_pss_mib"_qs, m.minimalPss);
    j.add(p + u"memory_ratio"_qs, m.ratio);
    j.add(p + u"memory_ratio_to_text"_qs, m.ratioToText);
    j.add(p + u"memory_ratio_label"_qs, m.ratioToLabel);
    j.add(p + u"memory_pss_ratio_label"_qs, m.pssRatioToLabel);
    j.add(p + u"memory"_qs, m.reads);
    j.add(p + u"memory_in_game_mib"_qs, m.rssInGame);
    j.add(p + u"memory_in_game"_qs, m.inGameReads);
    j.add(p + u"idle_cpu_percent"_qs, m.idleCpu);
    j.add(p + u"idle_cpu_minimal_percent"_qs, m.idleCpuMinimal);
    j.add(p + u"running_game_cpu_percent"_qs, m.runningCpu);
    j.add(p + u"idle_cpu_percent_sched"_qs, m.idleCpuSched);
    j.add(p + u"idle_cpu_minimal_percent_sched"_qs, m.idleCpuMinimalSched);
    j.add(p + u"running_game_cpu_percent_sched"_qs, m.runningCpuSched);
    j.add(p + u"cpu"_qs, m.cpuReads);
}

} // namespace

// Sets with an empty prefix share one namespace, so a key added to one of them must not occur in
// another; a second run of the same set needs a prefix of its own.
void printJson(const Figures &f) {
    Json j;
    // Written whatever phases ran, so the object is never empty.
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
        j.add(u"startup_cpu_ms"_qs, s.gameCpu);
        j.add(u"startup_label_cpu_ms"_qs, s.labelCpu);
        // The spread above has already written "startup_n" and "startup_planned", so this count
        // needs another stem.
        j.add(u"startup_starts"_qs, s.starts);
        j.add(u"startup_menu_ms"_qs, s.menu);
        j.add(u"startup_menu_program_ms"_qs, s.menuProgram);
        j.add(u"startup_ratio_menu"_qs, s.ratioMenu);
        j.add(u"startup_menu"_qs, s.menuPairs);
    }
    json(j, {}, f.memory);
    json(j, u"pulse_"_qs, f.memoryPulse);
    if (const FileFigures &x = f.files; x.measured) {
        j.add(u"help_1mb_ms"_qs, x.help);
        j.add(u"help_1mb_painted_ms"_qs, x.helpPainted);
        j.add(u"hyo_10mb_ms"_qs, x.hyoDamaged);
        j.add(u"hyo_shipped_ms"_qs, x.hyoShipped);
        j.add(u"help_1mb"_qs, x.helpRuns);
        j.add(u"hyo_10mb"_qs, x.hyoRuns);
        for (const HelpFigures &h : x.helpSizes) {
            // The size in KiB names the group: 1024 gives "help_1024k_ratio" and "help_1024k_n",
            // apart from the "help_1mb" keys above.
            const QString key = QStringLiteral("help_%1k").arg(h.kib);
            j.add(key + u"_painted_ms"_qs, h.painted);
            j.add(key + u"_plain_painted_ms"_qs, h.plainPainted);
            j.add(key + u"_ratio"_qs, h.ratio);
            j.add(key, h.count);
        }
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
        // A series too short for a line, under three values, leaves slope and error NaN, so both
        // show as null.
        j.add(u"soak_rss_slope_kib_per_game"_qs, s.rssSlope.perStep);
        j.add(u"soak_rss_slope_se_kib_per_game"_qs, s.rssSlope.standardError);
        j.add(u"soak_label_rss_slope_kib_per_round"_qs, s.labelSlope.perStep);
        j.add(u"soak_label_rss_slope_se_kib_per_round"_qs, s.labelSlope.standardError);
        j.add(u"soak"_qs, s.games);
        j.add(u"soak_label"_qs, s.labelRounds);
    }
    if (f.load.measured)
        j.add(u"load_busy_cores"_qs, f.load.busyCores);
    // The pairs are joined only here, so no comma trails the last one, and the whole object goes
    // out on a single line.
    std::printf("{%s}\n", qPrintable(j.parts.join(u", "_qs)));
}
