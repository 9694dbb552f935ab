#pragma once

#include "logic/integer.h"
#include "logic/result.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

struct TableInFile;

inline const QString TableFile = QStringLiteral("hyo.txt");
// Where an unreadable table file is first kept before a save replaces it; later ones are kept
// beside it, numbered.
inline const QString BackupFile = QStringLiteral("hyo.txt.bak");

// The four best scores with their names, slot 0 the first place, kept in hyo.txt beside the
// game: one line of Shift-JIS, a score and a quoted name four times. It says when it changed,
// so that the board shows it. An entry once on the board is kept there until it is saved, or
// the player is told why it is not.
class HighScoreTable : public QObject {
    Q_OBJECT
public:
    static constexpr int Places = 4;
    // The longest name typed in the game that the table files; a longer one is cut. A name read
    // from the file may be longer.
    static constexpr int MaxNameLength = 255;
    // How soon a save that found another game saving tries again.
    static constexpr int RetryMs = 250;

    explicit HighScoreTable(QObject *parent = nullptr);

    Integer points(int slot) const { return shown_[slot].points; }
    QString name(int slot) const { return shown_[slot].name; }

    // Reads the table from the file; the entries of this game not saved yet are put back on it
    // and tried again. A missing file gives an empty table; a damaged one an empty table too,
    // and a failure with the message that says why, in the player's words.
    Result load();
    // Reads a table from the bytes of a table file (its start, if it is large); for bytes that
    // hold no table a failure with the reason, and the table is left as it was.
    Result read(const QByteArray &bytes);
    // Four places of 0 with empty names.
    void clear();

    // A score enters only above the lowest score of the table: a tie does not.
    bool enters(Integer points) const;
    // The slot a score that enters takes among the scores in descending order: below every
    // equal one, above the first smaller one.
    Integer placeFor(Integer points) const;
    // Inserts a name with a score at a slot (0 to 3; any other slot changes nothing); the old
    // fourth drops out. The name is filed as fileableName() gives it.
    void insert(const QString &name, Integer points, Integer slot);

    // Files a new entry: on the board at once where its score belongs among the four, then
    // saved, under the folder's lock, into the table as the file holds it now (another game may
    // have saved since). A file there that holds no table, or more than the table, is first kept
    // as a backup. Done once saved. Busy while another game holds the lock: it is saved as soon
    // as that game is done. Any other failure comes with the message that says why; the entry
    // stays on the board and is saved at the next chance: the next entry, a load, saveUnsaved.
    Result enter(const QString &name, Integer points);
    // How long the end of the game waits for another game that holds the lock: long enough for
    // any save, short enough for a logout.
    static constexpr int EndWaitMs = 1500;

    // Saves what is not saved yet; for the end of the game, however it ends. While another game
    // holds the lock it tries again for up to waitMs. What still cannot be saved is written to a
    // file of its own beside the table, which the next game to save merges in. Done when
    // nothing is left unsaved, else the message that names the entries, why, and where they
    // wait, if anywhere.
    Result saveUnsaved(int waitMs = EndWaitMs);
    bool hasUnsaved() const { return !unsaved_.isEmpty(); }
    // The one line that a save writes.
    QByteArray line() const;

    // Removes what a save killed half-way left behind; for the start of the game.
    void removeStaleTemporaryFiles();

signals:
    void changed();
    // A save tried again later failed in a way the player was not told yet.
    void saveFailed(const QString &message);
    // Entries an earlier game could not save were merged into the file.
    void unsavedRecovered(const QString &message);

private:
    // A place: its score, its name and the name's bytes in the file, moved along with it, so
    // that a name read from the file is saved back byte for byte, even bytes that are no
    // Shift-JIS and show as U+FFFD.
    struct Place {
        Integer points = 0;
        QString name;
        QByteArray filed;
        // Read from a file an earlier game left, during the save that merges it.
        bool leftByEarlierGame = false;
    };

    static Place typed(const QString &name, Integer points);
    static Place fromFile(Integer points, const QByteArray &filed);
    static bool enters(const Place (&table)[4], Integer points);
    static QString describe(const Place &entry);
    // The table without this game's unsaved entries: as read, or none (an empty one).
    void setBase(const TableInFile *table);
    // The board: the base with every unsaved entry where its score belongs. Returns the
    // entries that no longer enter.
    QStringList show();
    Result save();
    // Puts the entries of the files earlier games left on the table to be saved; the files.
    QStringList takeLeftUnsaved();
    void retry();

    Place base_[Places];
    Place shown_[Places];
    QList<Place> unsaved_;
    QTimer retry_;
    // The last failure the player was told of, so that a retry that fails alike says nothing.
    QString told_;
};

// The name as the table files it, so that it reads back exactly: line breaks become spaces,
// double quotes full-width ones, characters that Shift-JIS cannot hold a question mark (or
// their Shift-JIS twin, such as ～ for 〜), and it is cut at MaxNameLength characters.
QString fileableName(const QString &typed);
