#pragma once

#include "logic/result.h"

#include <QString>

// The installed game plays in a folder of the player's own, since it opens its files by name in
// the current directory: there the scores are the player's, and the help text and the sounds
// those of the game installed.

// $XDG_DATA_HOME/garutoran, or ~/.local/share/garutoran where XDG_DATA_HOME is unset or not an
// absolute path (then it is unset, as the XDG rules ignore it); empty without an absolute HOME
// either.
QString playerFolderLocation();

// The installed files for the player's folder: `relative` from the program's own folder, as an
// install lays them out; empty where there is no such folder, as in the build tree.
QString shippedFilesBeside(const QString &program, const QString &relative);

// Makes the player's folder ready from the installed files in `shipped`, and makes it the
// current directory. The shipped hyo.txt goes in only where there is none, nor a link of that
// name (the scores are the player's, even on a drive not mounted now); the help text and the
// sounds are brought to the installed ones. Two starts at once prepare it one after the other,
// the second waiting up to waitMs for the folder's lock, then going on without clearing what a
// start killed half-way left, so that a lock held for long (a game stopped in its save) never
// holds the first window up. A folder that cannot be made, or written (a read-only or full
// disk), is refused: Failed, with what the game says in its box and on standard error, the
// folder as the player knows it and why, with the system's own words where it gave any.
Result enterPlayerFolder(const QString &shipped, int waitMs = 250);
