#pragma once

#include <QString>
#include <optional>

// Answers --help and --version on standard output, and refuses an option or argument the game
// does not take with its usage on standard error, all before any window system is opened: the
// exit status then, or nullopt for a start of the game. Qt's own options pass, for the
// application to take.
std::optional<int> answerCommandLine(int argc, char **argv);

// The installed game plays in the player's folder, prepared from the files installed beside it,
// `shippedFromProgram` away from the program's folder; from the build tree, which has no such
// folder, it plays in the current one. A folder it cannot use is said at once on standard
// error, and its message returned for a box once there is a display; empty otherwise.
QString enterInstalledPlayerFolder(const QString &shippedFromProgram);

// Hands the pages the allocator holds free back to the system: after a burst of work whose
// memory no one keeps, which it would otherwise hold for the rest of the run.
void releaseFreedMemory();
