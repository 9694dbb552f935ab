#pragma once

// The phases of a run, each filling its part of the figures; the play folder is the probes'.
#include "figures.h"

#include <QString>

// How many samples each phase means to take.
constexpr int TickGames = 10, ClockTicks = 500, Shots = 40, StartupRuns = 20, MenuPairs = 100,
              SoundEvents = 20, FileRuns = 20, MemoryReads = 10, CpuReads = 10;
// The soak: games in one process, and the one after which it should hold all it ever will.
constexpr int SoakGames = 1000, SoakSettled = 20;
// The first game the resident set's slope is taken from, to the last.
constexpr int SoakSlopeFrom = 100;
// The player's path: game processes side by side, each on a display of its own, playing its
// shot games then its unanswered ones; meanwhile fresh label programs, one after the other.
constexpr int PlayerDisplays = 10, ShotGames = 3, UnansweredGames = 2, LabelProcesses = 5,
              LabelReleases = 6;
// The game processes start a tenth of the pop-up step apart, so that their first pop-ups spread
// over a step instead of falling together; a label program starts every 16 s, so that the
// reference is taken through the games' 80 s or so, as their samples are.
constexpr int PlayerStaggerMs = 320, LabelSpacingMs = 16000;

TimerFigures timerFigures(const QString &folder);
ShotFigures shotFigures(const QString &folder);
// On X11, or as Wayland clients of weston.
PlayerFigures playerFigures(const QString &folder, bool wayland = false);
void soundFigures(Figures &f, const QString &folder);
StartupFigures startupFigures(const QString &folder);
MemoryFigures memoryFigures(const QString &folder);
FileFigures fileFigures(const QString &folder);
SoakFigures soakFigures(const QString &folder);
