#pragma once

// Every figure of a run, by name: each phase fills its own part, the table and the JSON line
// read them. A figure not measured is NaN; a phase not run leaves `measured` false.
#include "checks.h"
#include "stats.h"

#include <QString>
#include <cmath>
#include <cstddef>
#include <vector>

// How many samples a figure rests on, against how many its phase means to take.
struct Count {
    double n = NaN, planned = NaN;
    // The reference's samples, where the figure is judged against one measured in the run.
    double referenceN = NaN, referencePlanned = NaN;
    static Count of(std::size_t n, int planned) { return {double(n), double(planned)}; }
    Count against(Count reference) const { return {n, planned, reference.n, reference.planned}; }
    bool complete() const {
        return n >= planned && (std::isnan(referencePlanned) || referenceN >= referencePlanned);
    }
};

// A figure from several samples: their median and range.
struct Spread {
    double median = NaN, min = NaN, max = NaN;
    Count count;
};

struct TimerFigures {
    bool measured = false;
    double tickMedianError = NaN, tickP99Error = NaN, tickMaxError = NaN;
    double tickLateMedian = NaN, tickLateP99 = NaN, coarseTickLateP99 = NaN;
    double count50 = NaN, count50Worst = NaN;
    double coarseTickMedianError = NaN, coarseTickP99Error = NaN, coarseCount50 = NaN;
    double clockTickMedianError = NaN, clockTickP99Error = NaN;
    double tickP99Ratio = NaN; // the game's p99 over the C loop's
    double popupMedianError = NaN, popupMaxError = NaN;
    Count ticks, coarseTicks, counts, clockTicks, popups;
};

struct ShotFigures {
    bool measured = false;
    double median = NaN, max = NaN;
    Count shots;
};

// The player's path from outside, the game beside the label program.
struct PlayerFigures {
    bool measured = false;
    Spread releaseToScore, firstShot, releaseToMark, firstMark, unansweredToBox;
    Spread labelRelease, labelFirst;
    double releaseToScoreRatio = NaN, firstShotRatio = NaN, releaseToMarkRatio = NaN,
           firstMarkRatio = NaN;
    // Changes on the screen that were no sample of a release: drawn before the release reached
    // the X server, or reported drawn with no pixel changed.
    double droppedBeforeRelease = NaN, droppedUnseen = NaN;
    double roundTrip = NaN; // the median round trip to the X server just before a release
};

// A desktop's player started at a release, to its first sound.
struct SoundReference {
    QString name;
    double toSoundMs = NaN;
    Count count;
};

// The game's sounds on one server and setting, beside the desktop's players.
struct SoundFigures {
    bool measured = false;
    double popupToSound = NaN, releaseToSound = NaN, worst = NaN;
    double heardWhole = NaN, soundsHeard = NaN, soundsPlayed = NaN, xruns = NaN;
    Count popups, releases, played;
    std::vector<SoundReference> references;
};

struct StartupFigures {
    bool measured = false;
    Spread game, minimal, text, label;
    double ratio = NaN, ratioToText = NaN, ratioToLabel = NaN;
    double gameCpu = NaN, labelCpu = NaN; // CPU time until the first frame, milliseconds
    Count starts;
    double menu = NaN, menuProgram = NaN, ratioMenu = NaN;
    Count menuPairs;
};

struct MemoryFigures {
    bool measured = false;
    double rss = NaN, labelRss = NaN, minimalRss = NaN, textRss = NaN;
    double pss = NaN, labelPss = NaN, minimalPss = NaN;
    double ratio = NaN, ratioToText = NaN, ratioToLabel = NaN, pssRatioToLabel = NaN;
    Count reads;
    double rssInGame = NaN; // once a game has started, before its first pop-up
    Count inGameReads;
    double idleCpu = NaN, idleCpuMinimal = NaN, runningCpu = NaN;
    double idleCpuSched = NaN, idleCpuMinimalSched = NaN, runningCpuSched = NaN;
    Count cpuReads;
};

// The help window at one size of file, beside a plain text box given the same text.
struct HelpFigures {
    int kib = 0;
    double painted = NaN, plainPainted = NaN, ratio = NaN;
    Count count;
};

struct FileFigures {
    bool measured = false;
    double help = NaN, helpPainted = NaN, hyoDamaged = NaN, hyoShipped = NaN;
    Count helpRuns, hyoRuns;
    std::vector<HelpFigures> helpSizes;
};

struct SoakFigures {
    bool measured = false;
    double rssSettled = NaN, rssGrowth = NaN, rssGrowthPerGame = NaN, rssMax = NaN;
    double fdsGrowth = NaN, fdsMin = NaN, fdsMax = NaN;
    double threadsGrowth = NaN, threadsMin = NaN, threadsMax = NaN;
    Count games;
    // The resident set's slope over the later games, KiB a game, and the label program's
    // clicked as many times beside it.
    checks::Slope rssSlope, labelSlope;
    Count labelRounds;
    bool rssSlopeWithinLabelNoise() const {
        return checks::slopeWithinReferenceNoise(rssSlope, labelSlope);
    }
};

// The loaded phase's spinners: how many cores they really had.
struct LoadFigures {
    bool measured = false;
    double busyCores = NaN;
    bool busy(int cores) const { return measured && checks::everyCoreBusy(busyCores, cores); }
};

struct Figures {
    int cores = 0;
    TimerFigures timers, timersLoaded;
    ShotFigures shots;
    PlayerFigures player, playerLoaded, wayland;
    SoundFigures pulse, pipewire, pipewire1024;
    StartupFigures startup;
    MemoryFigures memory, memoryPulse; // without a sound server, and with PulseAudio
    FileFigures files;
    SoakFigures soak;
    LoadFigures load;
};
