#pragma once

#include "logic/integer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <optional>

// One entry of the high-score table: its score, its name, and the name's bytes in the file,
// moved along with it, so that a name read from the file is saved back byte for byte, even
// bytes that are no Shift-JIS and show as U+FFFD.
struct ScoreEntry {
    Integer points = 0;
    QString name;
    QByteArray filed;

    // An entry typed in the game, its name as fileableName() gives it.
    static ScoreEntry typed(const QString &name, Integer points);
    // An entry as a file holds it; a hand-written name that the one line cannot hold as it is
    // is filed as if typed, so that the board shows what the next save writes.
    static ScoreEntry fromFile(Integer points, const QByteArray &filed);
};

// Why the start of a file holds no table.
struct LineDamage {
    enum class Kind {
        PastWindow,    // the table runs out where the read stopped: a large file, no table
        TooFewFields,  // fewer than eight fields
        NotANumber,    // a score field that is no number
        OutOfRange,    // a score beyond 16 bits
        UnclosedQuote, // a name without its closing quote
    };
    Kind kind = Kind::TooFewFields;
    int fieldsRead = 0;
    // The damaged field, counted from 1, and its bytes (for a score).
    int field = 0;
    QByteArray text;
};

struct TableInFile;

// The four places of the high-score table, the first place first, as values: where a score
// enters, the entries put where their scores belong, and the one line of Shift-JIS in hyo.txt
// (a score and a quoted name four times) that holds them. No file, lock or message here.
class Standings {
public:
    static constexpr int Places = 4;
    // The longest name typed in the game that the table files; a longer one is cut. A name read
    // from the file may be longer.
    static constexpr int MaxNameLength = 255;

    // Reads the eight fields from the start of a file, read up to window bytes. A file that an
    // editor saved as UTF-8 with its byte order mark is read as UTF-8, each name taken into
    // Shift-JIS as if typed, so that the next save writes the table as always.
    static TableInFile read(QByteArray bytes, qsizetype window);

    const ScoreEntry &entry(int place) const { return entries_[place]; }

    // A score enters only above the lowest score of the table: a tie does not.
    bool enters(Integer points) const;
    // The place a score that enters takes among the scores in descending order: below every
    // equal one, above the first smaller one.
    Integer placeFor(Integer points) const;
    // The table with each entry, in turn, where its score belongs (the lowest place drops
    // out); those that no longer enter are left out and added to *outranked.
    Standings withEntries(const QList<ScoreEntry> &entries,
                          QList<ScoreEntry> *outranked = nullptr) const;

    // The one line that a save writes.
    QByteArray line() const;

    // The entries that the file of a game's unsaved entries holds: a score and a name, again
    // and again, as far as they read.
    static QList<ScoreEntry> readEntries(const QByteArray &bytes);
    // That file's line for the entries.
    static QByteArray entriesLine(const QList<ScoreEntry> &entries);

private:
    std::array<ScoreEntry, Places> entries_;
};

// What the start of a table file holds.
struct TableInFile {
    std::optional<Standings> table; // none for bytes that hold no table
    // The file holds more than the table (a fifth place, notes), which a save would drop.
    bool holdsMore = false;
    LineDamage damage; // why there is no table
};

// The name as the table files it, so that it reads back exactly: line breaks become spaces,
// double quotes full-width ones, characters that Shift-JIS cannot hold a question mark (or
// their Shift-JIS twin, such as ～ for 〜), and it is cut at MaxNameLength characters.
QString fileableName(const QString &typed);
