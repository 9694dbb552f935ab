#pragma once

#include "logic/integer.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

inline const QString TableFile = QStringLiteral("hyo.txt");
// Where an unreadable table file is kept before a save replaces it.
inline const QString BackupFile = QStringLiteral("hyo.txt.bak");

// The four best scores with their names, slot 0 the first place, kept in hyo.txt beside the
// game: one line of Shift-JIS, a score and a quoted name four times. It says when it changed,
// so that the board shows it.
class HighScoreTable : public QObject {
    Q_OBJECT
public:
    static constexpr int Places = 4;
    // The longest name the table files; a longer one is cut here, and a file holding one is
    // damaged.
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
    // Inserts a name with a score at a slot (0 to 3; any other slot changes nothing); the old
    // fourth drops out. The name is filed as fileableName() gives it.
    void insert(const QString &name, Integer points, Integer slot);

    // The one line that save() writes.
    QByteArray line() const;
    // Saves the table to the file. A damaged file there is first kept as the backup file. On
    // failure returns false with the message that says why; the table stays as it is.
    bool save(QString *failure) const;

signals:
    void changed();

private:
    void setName(int slot, const QString &name);
    void empty();

    Integer points_[Places] = {};
    QString names_[Places];
    // The bytes each name has in the file, moved along with it, so that a name read from the
    // file is saved back byte for byte, even bytes that are no Shift-JIS and show as U+FFFD.
    QByteArray filed_[Places];
};

// Where a new score goes among the scores a board shows, slot 0 first: below every equal one,
// above the first smaller one; 4 below them all.
Integer placeAmong(Integer points, const QList<Integer> &shown);

// The name as the table files it, so that it reads back exactly: line breaks become spaces,
// double quotes full-width ones, characters that Shift-JIS cannot hold a question mark (or
// their Shift-JIS twin, such as ～ for 〜), and it is cut at MaxNameLength characters.
QString fileableName(const QString &typed);
