#pragma once

#include "logic/integer.h"
#include "logic/result.h"
#include "logic/standings.h"
#include "logic/tablefile.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

// The high-score table the game plays with, kept in hyo.txt beside the game: it loads the
// file, files the entries under the folder's lock, keeps a damaged file as a backup, tries
// again when another game saves, and says when the board changed. An entry once on the board
// is kept there until it is saved, or the player is told why it is not.
class HighScoreTable : public QObject {
    Q_OBJECT
public:
    // How soon a save that found another game saving tries again.
    static constexpr int RetryMs = 250;

    explicit HighScoreTable(QObject *parent = nullptr);

    // The board: the table as last read or saved, with this game's entries not saved yet
    // where their scores belong.
    Standings board() const { return saved_.withEntries(unsaved_); }

    // Reads the table from the file; the entries of this game not saved yet are put back on it
    // and tried again. A missing file gives an empty table; a damaged one an empty table too,
    // and a failure with the message that says why, in the player's words.
    Result load();
    // Reads a table from the bytes of a table file (its start, if it is large); for bytes that
    // hold no table a failure with the reason, and the table is left as it was.
    Result read(const QByteArray &bytes);
    // Four places of 0 with empty names, nothing unsaved.
    void clear();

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

    // Removes what a save killed half-way left behind; for the start of the game.
    void removeStaleTemporaryFiles();

signals:
    void changed();
    // A save tried again later failed in a way the player was not told yet.
    void saveFailed(const QString &message);
    // Entries an earlier game could not save were merged into the file.
    void unsavedRecovered(const QString &message);

private:
    Result save();
    void retry();

    // The table as the file held it at the last load or save (an empty one for none).
    Standings saved_;
    // This game's entries not saved yet, in the order they were filed.
    QList<ScoreEntry> unsaved_;
    QTimer retry_;
    // The last failure the player was told of, so that a retry that fails alike says nothing.
    QString told_;
};
