#pragma once

#include "logic/integer.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

inline const QString TableFile = QStringLiteral("hyo.txt");
// Where an unreadable table file is kept before a save replaces it.
inline const QString BackupFile = QStringLiteral("hyo.txt.bak");
// Held by a save from reading the table file to replacing it, so that two games in one folder
// never file over each other's entries.
inline const QString LockFile = QStringLiteral("hyo.txt.lock");

// The four best scores with their names, slot 0 the first place, kept in hyo.txt beside the
// game: one line of Shift-JIS, a score and a quoted name four times. It says when it changed,
// so that the board shows it.
class HighScoreTable : public QObject {
    Q_OBJECT
public:
    static constexpr int Places = 4;
    // The longest name typed in the game that the table files; a longer one is cut. A name read
    // from the file may be longer.
    static constexpr int MaxNameLength = 255;

    Integer points(int slot) const { return points_[slot]; }
    QString name(int slot) const { return names_[slot]; }

    // Reads the table from the file. A missing file gives an empty table; a damaged one an
    // empty table too, and the message that says why, in the player's words (empty when the
    // file was read).
    QString load();
    // Reads a table from the bytes of a table file (its start, if it is large). False, with the
    // reason in the player's words, for bytes that hold no table; the table is then left as it
    // was.
    bool read(const QByteArray &bytes, QString *reason);
    // Four places of 0 with empty names.
    void clear();

    // A score enters only above the fourth place: a tie does not.
    bool enters(Integer points) const { return points > points_[Places - 1]; }
    // The slot a score that enters takes: below every equal score, above the first smaller one.
    Integer placeFor(Integer points) const;
    // Inserts a name with a score at a slot (0 to 3; any other slot changes nothing); the old
    // fourth drops out. The name is filed as fileableName() gives it.
    void insert(const QString &name, Integer points, Integer slot);

    // Files a new entry: under the folder's lock, reads the table as the file holds it now
    // (another game may have saved since), inserts the entry where its score belongs, below
    // every equal one, and saves. A file there that holds no table, or more than the table, is
    // first kept as the backup file. False with the message that says why where the entry was
    // not saved; the table then shows it all the same, unless it no longer enters.
    bool enter(const QString &name, Integer points, QString *failure);
    // The one line that a save writes.
    QByteArray line() const;

    // Removes what a save killed half-way left behind; for the start of the game.
    void removeStaleTemporaryFiles();

signals:
    void changed();

private:
    void setName(int slot, const QString &name);
    // A place as read from the file, the name in its bytes there.
    void setPlace(int slot, Integer points, const QByteArray &filed);
    void empty();
    QList<Integer> scores() const;

    Integer points_[Places] = {};
    QString names_[Places];
    // The bytes each name has in the file, moved along with it, so that a name read from the
    // file is saved back byte for byte, even bytes that are no Shift-JIS and show as U+FFFD.
    QByteArray filed_[Places];
};

// The name as the table files it, so that it reads back exactly: line breaks become spaces,
// double quotes full-width ones, characters that Shift-JIS cannot hold a question mark (or
// their Shift-JIS twin, such as ～ for 〜), and it is cut at MaxNameLength characters.
QString fileableName(const QString &typed);
