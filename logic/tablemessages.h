#pragma once

#include "logic/standings.h"

#include <QCoreApplication>
#include <QList>
#include <QString>

// The player's words for every outcome of reading and saving the high-score table, in one
// place. Each says which file, what happened, and what becomes of the entries.
class TableMessages {
    Q_DECLARE_TR_FUNCTIONS(TableMessages)
public:
    // An entry as a message names it: 75点（E）.
    static QString entry(const ScoreEntry &entry);
    static QString entries(const QList<ScoreEntry> &entries);

    // Why the start of a file read up to window bytes holds no table.
    static QString damage(const LineDamage &damage, qsizetype window);
    // The file could not be opened for the load, for the reason given.
    static QString cannotOpen(const QString &reason);
    // The load found no table, for the reason given: the board starts empty.
    static QString loadFailed(const QString &reason);
    // The file is a link that is not followed.
    static QString linkRefused(const QString &reason);

    // Another game saves now: this entry waits for it.
    static QString waits();
    static QString saveFailed(const QString &reason);
    // A damaged file could not be kept as a backup, so nothing was saved.
    static QString notKept(const QString &reason);
    // Entries another game filed meanwhile left no place for these.
    static QString outranked(const QList<ScoreEntry> &entries);
    // Entries an earlier game left unsaved are in the file now.
    static QString recovered(const QList<ScoreEntry> &entries);

    // At the end of the game: the entries could not be saved, why, and where they wait (in the
    // file named, or nowhere, for the reason given).
    static QString anotherGameSaves();
    static QString notSaved(const QList<ScoreEntry> &entries, const QString &why);
    static QString leftIn(const QString &fileName);
    static QString notLeft(const QString &reason);
};
