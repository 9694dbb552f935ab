#include "logic/highscoretable.h"

#include "logic/files.h"
#include "logic/systemfile.h"
#include "logic/tablemessages.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>

namespace {
// Enough for any table the game writes; a larger file is read only this far.
constexpr qsizetype ReadWindow = 1 << 20;

bool sameEntry(const ScoreEntry &a, const ScoreEntry &b) {
    return a.points == b.points && a.name == b.name;
}
} // namespace

HighScoreTable::HighScoreTable(QObject *parent) : QObject(parent) {
    retry_.setSingleShot(true);
    retry_.setInterval(RetryMs);
    connect(&retry_, &QTimer::timeout, this, &HighScoreTable::retry);
}

void HighScoreTable::clear() {
    saved_ = {};
    unsaved_.clear();
    emit changed();
}

Result HighScoreTable::read(const QByteArray &bytes) {
    const TableInFile held = Standings::read(bytes, ReadWindow);
    if (!held.table)
        return Result::failed(Result::Kind::Failed, TableMessages::damage(held.damage, ReadWindow));
    saved_ = *held.table;
    emit changed();
    return {};
}

Result HighScoreTable::load() {
    QByteArray bytes;
    Result read = mayFollowLink(TableFile);
    if (read.isDone())
        read = readFilePrefix(TableFile, ReadWindow, &bytes);
    saved_ = {};
    if (read.kind() == Result::Kind::NotAFile && QFileInfo(TableFile).isSymLink()) {
        read = Result::failed(read.kind(), TableMessages::linkRefused(read.reason()));
    } else if (read.kind() == Result::Kind::Missing) {
        read = {}; // the first save creates the file
    } else if (!read.isDone()) {
        read = Result::failed(read.kind(),
                              TableMessages::loadFailed(TableMessages::cannotOpen(read.reason())));
    } else if (const TableInFile held = Standings::read(bytes, ReadWindow); held.table) {
        saved_ = *held.table;
    } else {
        read = Result::failed(Result::Kind::Failed, TableMessages::loadFailed(TableMessages::damage(
                                                        held.damage, ReadWindow)));
    }
    // The board shows the table, the empty one of a damaged file too, before a message says
    // why; entries of this game not saved yet stay on it, and are tried again, as are those
    // an earlier game left unsaved.
    emit changed();
    if (!unsaved_.isEmpty() || !leftUnsavedFiles(TableFile).isEmpty())
        retry();
    return read;
}

Result HighScoreTable::enter(const QString &name, Integer points) {
    // The place announced was found on the board; another game may have filed entries since,
    // which a Clear brought onto it.
    const ScoreEntry entry = ScoreEntry::typed(name, points);
    if (!board().enters(entry.points)) {
        const Result why =
            Result::failed(Result::Kind::Outranked, TableMessages::outranked({entry}));
        told_ = why.reason();
        return why;
    }
    // On the board at once, saved or not.
    unsaved_ << entry;
    emit changed();
    const Result saved = save();
    if (saved.kind() == Result::Kind::Busy) {
        told_ = TableMessages::waits();
        return Result::failed(Result::Kind::Busy, TableMessages::waits());
    }
    if (!saved.isDone())
        told_ = saved.reason();
    return saved;
}

Result HighScoreTable::save() {
    if (unsaved_.isEmpty() && leftUnsavedFiles(TableFile).isEmpty())
        return {};
    retry_.stop();
    if (const Result followed = mayFollowLink(TableFile); !followed.isDone())
        return Result::failed(Result::Kind::Failed, TableMessages::saveFailed(followed.reason()));
    const FolderLock lock(TableFile);
    if (lock.result().kind() == Result::Kind::Busy) {
        // Another game saves now, or was stopped while it saved: try again shortly, never wait.
        retry_.start();
        return lock.result();
    }
    if (!lock.result().isDone())
        return Result::failed(Result::Kind::Failed,
                              TableMessages::saveFailed(lock.result().reason()));

    // Under the lock, the table as the file holds it now: another game in the folder may have
    // filed entries since this one was read. Without a table there, the board's is saved.
    QByteArray bytes;
    const Result found = readFilePrefix(TableFile, ReadWindow, &bytes);
    // A read that failed says nothing of what the file holds: writing over it could drop the
    // entries another game saved. Only a file the player may not read at all (which the load
    // said) is kept and replaced.
    const bool unread = !found.isDone() && found.kind() != Result::Kind::Missing &&
                        found.kind() != Result::Kind::Denied;
    if (unread && found.kind() != Result::Kind::NotAFile)
        return Result::failed(Result::Kind::Failed, TableMessages::saveFailed(found.reason()));
    const TableInFile held = found.isDone() ? Standings::read(bytes, ReadWindow) : TableInFile{};
    if (held.table)
        saved_ = *held.table;

    // The entries of the files earlier games left go in with this game's; they stay in their
    // files until a save takes them in.
    QList<ScoreEntry> left;
    QStringList leftFiles;
    for (const QString &path : leftUnsavedFiles(TableFile)) {
        if (!readFilePrefix(path, ReadWindow, &bytes).isDone())
            continue;
        left << Standings::readEntries(bytes);
        leftFiles << path;
    }
    const QList<ScoreEntry> recovered = left;
    QList<ScoreEntry> outranked;
    const Standings merged = saved_.withEntries(unsaved_ + left, &outranked);
    const auto isOutranked = [&outranked](const ScoreEntry &entry) {
        return std::any_of(outranked.begin(), outranked.end(),
                           [&entry](const ScoreEntry &out) { return sameEntry(out, entry); });
    };
    unsaved_.removeIf(isOutranked);
    left.removeIf(isOutranked);
    if (found.kind() == Result::Kind::NotAFile) {
        emit changed();
        return Result::failed(Result::Kind::NotKept, TableMessages::notKept(found.reason()));
    }

    // A file that holds no table, or more than the table, is kept before it is replaced.
    const bool keepOld =
        found.kind() == Result::Kind::Denied || (found.isDone() && (!held.table || held.holdsMore));
    const bool nothingToWrite = unsaved_.isEmpty() && left.isEmpty();
    const Result replaced =
        nothingToWrite ? Result() : replaceFile(TableFile, merged.line(), keepOld);
    if (!replaced.isDone()) {
        emit changed();
        return replaced.kind() == Result::Kind::NotKept
                   ? Result::failed(Result::Kind::NotKept,
                                    TableMessages::notKept(replaced.reason()))
                   : Result::failed(Result::Kind::Failed,
                                    TableMessages::saveFailed(replaced.reason()));
    }
    saved_ = merged;
    unsaved_.clear();
    emit changed();
    for (const QString &path : leftFiles)
        QFile::remove(path);
    if (!leftFiles.isEmpty())
        syncFolder(QFileInfo(TableFile).path());
    if (!recovered.isEmpty())
        emit unsavedRecovered(TableMessages::recovered(recovered));
    if (!outranked.isEmpty())
        return Result::failed(Result::Kind::Outranked, TableMessages::outranked(outranked));
    return {};
}

void HighScoreTable::retry() {
    const Result saved = save();
    // Said once: a save that still waits, or fails as it did, is not told again.
    if (saved.isDone() || saved.kind() == Result::Kind::Busy || saved.reason() == told_)
        return;
    told_ = saved.reason();
    emit saveFailed(saved.reason());
}

Result HighScoreTable::saveUnsaved(int waitMs) {
    if (unsaved_.isEmpty())
        return {};
    const QList<ScoreEntry> entries = unsaved_;
    const QDeadlineTimer deadline(waitMs);
    Result saved = save();
    while (saved.kind() == Result::Kind::Busy && !deadline.hasExpired()) {
        QThread::msleep(50);
        saved = save();
    }
    retry_.stop();
    if (saved.isDone() || saved.kind() == Result::Kind::Outranked)
        return saved;
    QString leftIn;
    const Result left = writeLeftUnsaved(TableFile, Standings::entriesLine(unsaved_), &leftIn);
    const QString why =
        saved.kind() == Result::Kind::Busy ? TableMessages::anotherGameSaves() : saved.reason();
    const QString where = left.isDone() ? TableMessages::leftIn(QFileInfo(leftIn).fileName())
                                        : TableMessages::notLeft(left.reason());
    if (left.isDone())
        unsaved_.clear();
    return Result::failed(saved.kind(), TableMessages::notSaved(entries, why) + where);
}

void HighScoreTable::removeStaleTemporaryFiles() {
    // A game saving now holds the lock, and its temporary file is not stale.
    const FolderLock lock(TableFile);
    if (lock.result().isDone())
        ::removeStaleTemporaryFiles(TableFile);
}
