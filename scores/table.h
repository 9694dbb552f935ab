#pragma once

#include "runtime/integer.h"
#include "scores/board.h"

#include <QString>

// The high-score table: four places kept in the shared state, shown on the main window's
// board, read from and saved to hyo.txt beside the game.
namespace scores {

inline const QString TableFile = QStringLiteral("hyo.txt");
// Where an unreadable table file is kept before a save replaces it.
inline const QString BackupFile = QStringLiteral("hyo.txt.bak");

// The longest name the table files; a longer one is cut here, and a file holding one is
// damaged.
constexpr int MaxNameLength = 255;

// Reads the table from the file and shows it. A missing file gives an empty table; a damaged
// one says why in a message box and gives an empty table too.
void loadtable(const Board &board);

// Reads a table from the bytes of a table file (its start, if it is large) into the shared
// state. False, with the reason in the player's words, for bytes that hold no table; the
// shared state is then left as it was.
bool readtable(const QByteArray &bytes, QString *reason);

// The one line that savetable writes for the shared table. A name set from outside the table's
// own operations is filed first, as fileable() gives it.
QByteArray tableline();

// Writes each place's score text and name into the board.
void showtable(const Board &board);

// After a game: if the score beats the fourth place, finds its place on the board, announces
// it and opens the name entry window.
void checkentry(const Board &board);

// Inserts a name with a score at a slot (0 to 3; any other slot changes nothing); the old
// fourth drops out. The name is filed as fileable() gives it.
void putentry(const QString &name, rt::Integer points, rt::Integer slot);
// The same with the shared score and rank.
void putentry(const QString &name);

// Saves the table to the file. A damaged file there is first kept as the backup file. On
// failure a message box says why, and false is returned; the table stays as it is.
bool savetable();

// The name as the table files it, so that it reads back exactly: line breaks become spaces,
// double quotes full-width ones, characters that Shift-JIS cannot hold a question mark (or
// their Shift-JIS twin, such as ～ for 〜), and it is cut at MaxNameLength characters.
QString fileable(const QString &typed);

// Four places of 0 with empty names.
void emptytable();

} // namespace scores
