#include "logic/highscoretable.h"

#include "logic/fields.h"
#include "logic/files.h"
#include "logic/systemfile.h"
#include "logic/textfile.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <utility>

// The table as a file holds it.
struct TableInFile {
    Integer scores[4] = {};
    QByteArray names[4];
    // The file holds more than the table (a fifth place, notes), which a save would drop.
    bool holdsMore = false;
};

namespace {
// Enough for any table the game writes; a larger file is read only this far.
constexpr qsizetype ReadWindow = 1 << 20;

// Characters that code page 932 lacks but holds a twin of, as Japanese input methods type
// them.
constexpr std::pair<char16_t, char16_t> Twins[] = {
    {u'\u301C', u'\uFF5E'}, // 〜 wave dash → ～
    {u'\u2016', u'\u2225'}, // ‖ → ∥
    {u'\u2212', u'\uFF0D'}, // − minus → －
    {u'\u2014', u'\u2015'}, // — → ―
    {u'\u00A2', u'\uFFE0'}, // ¢ → ￠
    {u'\u00A3', u'\uFFE1'}, // £ → ￡
    {u'\u00AC', u'\uFFE2'}, // ¬ → ￢
};

bool holds(QChar character) {
    bool ok = false;
    const QByteArray bytes = toShiftJis(QString(character), &ok);
    return ok && fromShiftJis(bytes) == QString(character);
}

bool isLineBreak(QChar c) {
    return c == u'\r' || c == u'\n' || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator || c == u'\u0085';
}

// A name that the one line of the file holds as it is.
bool writable(const QByteArray &bytes) {
    return !bytes.contains('"') && !bytes.contains('\r') && !bytes.contains('\n');
}

// A field's text for a message: short, and without control characters.
QString shown(const QByteArray &field) {
    QString text = fromShiftJis(field.left(40));
    if (text.size() > 20 || field.size() > 40)
        text = text.left(20) + u'…';
    for (QChar &c : text)
        if (c.category() == QChar::Other_Control)
            c = QChar::ReplacementCharacter;
    return text;
}

// Reads the eight fields; false with the reason for a file that holds no table. A file that an
// editor saved as UTF-8 with its byte order mark is read as UTF-8, each name taken into
// Shift-JIS as if typed, so that the next save writes the table as always.
bool readTable(QByteArray bytes, TableInFile *table, QString *reason) {
    const bool utf8 = bytes.startsWith("\xEF\xBB\xBF");
    if (utf8)
        bytes.remove(0, 3);
    FieldReader reader(bytes);
    for (int i = 0; i < 4; ++i) {
        QByteArray field;
        FieldReader::Status status = reader.readInteger(&table->scores[i], &field);
        if (status == FieldReader::Status::Ok)
            status = reader.readText(&table->names[i]);
        const int number = reader.fieldsRead() + 1;
        // Only the start of a large file is read: a table runs out there only if the file is
        // no table.
        if (bytes.size() >= ReadWindow && (status == FieldReader::Status::PastEnd ||
                                           status == FieldReader::Status::UnclosedQuote)) {
            *reason = HighScoreTable::tr(
                          "ファイルが大きすぎます（最初の %1 バイトに得点表がありません）。")
                          .arg(ReadWindow);
            return false;
        }
        switch (status) {
        case FieldReader::Status::Ok:
            continue;
        case FieldReader::Status::PastEnd:
            *reason = HighScoreTable::tr("項目が 8 つありません（読めたのは %1 つです）。")
                          .arg(reader.fieldsRead());
            break;
        case FieldReader::Status::NotANumber:
            *reason = HighScoreTable::tr("%1 番目の項目「%2」が数ではありません。")
                          .arg(number)
                          .arg(shown(field));
            break;
        case FieldReader::Status::OutOfRange:
            *reason =
                HighScoreTable::tr("%1 番目の項目「%2」が -32768 から 32767 の範囲にありません。")
                    .arg(number)
                    .arg(shown(field));
            break;
        case FieldReader::Status::UnclosedQuote:
            *reason =
                HighScoreTable::tr("%1 番目の項目の名前が「\"」で閉じられていません。").arg(number);
            break;
        }
        return false;
    }
    table->holdsMore = reader.holdsMore() || bytes.size() >= ReadWindow;
    if (utf8)
        for (QByteArray &name : table->names)
            name = toShiftJis(fileableName(QString::fromUtf8(name)));
    return true;
}

QString loadFailed(const QString &reason) {
    return HighScoreTable::tr("得点表のファイル「%1」を読み込めませんでした。\n%2\n\n"
                              "得点表を空にして続けます。このファイルは、次に得点を登録するときに"
                              "「%3」として残します。")
        .arg(TableFile, reason, BackupFile);
}

QString linkRefused(const QString &reason) {
    return HighScoreTable::tr("得点表のファイル「%1」を読み込みませんでした。\n%2。\n\n"
                              "得点表を空にして続けます。このリンクがある間、得点は保存しません。")
        .arg(TableFile, reason);
}

// The entries a file left by an earlier game holds: a score and a name, again and again.
QList<std::pair<Integer, QByteArray>> leftEntries(const QByteArray &bytes) {
    QList<std::pair<Integer, QByteArray>> entries;
    FieldReader reader(bytes);
    Integer points = 0;
    QByteArray name;
    while (reader.readInteger(&points) == FieldReader::Status::Ok &&
           reader.readText(&name) == FieldReader::Status::Ok)
        entries.append({points, name});
    return entries;
}

// What the player is told of entries kept on the board while they could not be saved.
QString keptOnTheBoard() {
    return HighScoreTable::tr("得点は画面の得点表に残し、次に得点を登録するとき、クリアのとき、"
                              "ゲームを終えるときに保存し直します。");
}

QString saveFailedMessage(const QString &reason) {
    return HighScoreTable::tr("得点表をファイル「%1」に保存できませんでした（%2）。\n")
               .arg(TableFile, reason) +
           keptOnTheBoard();
}

QString notKeptMessage(const QString &reason) {
    return HighScoreTable::tr("読めないファイル「%1」をバックアップとして残せなかったので、"
                              "得点表を保存しませんでした（%2）。\n")
               .arg(TableFile, reason) +
           keptOnTheBoard();
}

QString waits() {
    return HighScoreTable::tr("ほかのゲームが得点表を保存しています。終わりしだい、"
                              "この得点を保存します。");
}

// Between the entries of a list in a message.
QString listSeparator() {
    return HighScoreTable::tr("、");
}

QString outranked(const QStringList &entries) {
    return HighScoreTable::tr(
               "得点表のファイル「%1」がほかで書き換えられていて、次の得点は四位までに"
               "入りませんでした: %2")
        .arg(TableFile, entries.join(listSeparator()));
}
} // namespace

HighScoreTable::HighScoreTable(QObject *parent) : QObject(parent) {
    retry_.setSingleShot(true);
    retry_.setInterval(RetryMs);
    connect(&retry_, &QTimer::timeout, this, &HighScoreTable::retry);
}

HighScoreTable::Place HighScoreTable::typed(const QString &name, Integer points) {
    const QString filed = fileableName(name);
    return {points, filed, toShiftJis(filed)};
}

HighScoreTable::Place HighScoreTable::fromFile(Integer points, const QByteArray &filed) {
    // A hand-written name that the one line cannot hold as it is, is filed as if typed, so the
    // board shows what the next save writes.
    if (writable(filed))
        return {points, fromShiftJis(filed), filed};
    return typed(fromShiftJis(filed), points);
}

void HighScoreTable::setBase(const TableInFile *table) {
    for (int i = 0; i < Places; ++i)
        base_[i] = table ? fromFile(table->scores[i], table->names[i]) : Place();
}

void HighScoreTable::clear() {
    setBase(nullptr);
    unsaved_.clear();
    show();
}

Result HighScoreTable::read(const QByteArray &bytes) {
    TableInFile table;
    QString reason;
    if (!readTable(bytes, &table, &reason))
        return Result::failed(Result::Kind::Failed, reason);
    setBase(&table);
    show();
    return {};
}

Result HighScoreTable::load() {
    QByteArray bytes;
    Result read = mayFollowLink(TableFile);
    if (read.isDone())
        read = readFilePrefix(TableFile, ReadWindow, &bytes);
    TableInFile table;
    QString reason;
    if (read.kind() == Result::Kind::NotAFile && QFileInfo(TableFile).isSymLink()) {
        setBase(nullptr);
        read = Result::failed(read.kind(), linkRefused(read.reason()));
    } else if (read.kind() == Result::Kind::Missing) {
        setBase(nullptr); // the first save creates the file
        read = {};
    } else if (!read.isDone()) {
        setBase(nullptr);
        read = Result::failed(read.kind(),
                              loadFailed(tr("ファイルを開けません（%1）。").arg(read.reason())));
    } else if (readTable(bytes, &table, &reason)) {
        setBase(&table);
    } else {
        setBase(nullptr);
        read = Result::failed(Result::Kind::Failed, loadFailed(reason));
    }
    // The board shows the table, the empty one of a damaged file too, before a message says
    // why; entries of this game not saved yet stay on it, and are tried again, as are those
    // an earlier game left unsaved.
    show();
    if (!unsaved_.isEmpty() || !leftUnsavedFiles(TableFile).isEmpty())
        retry();
    return read;
}

bool HighScoreTable::enters(Integer points) const {
    return enters(shown_, points);
}

bool HighScoreTable::enters(const Place (&table)[Places], Integer points) {
    return std::any_of(std::begin(table), std::end(table),
                       [points](const Place &place) { return place.points < points; });
}

Integer HighScoreTable::placeFor(Integer points) const {
    // Among the scores in descending order, below every equal one.
    return toInteger(
        std::count_if(std::begin(shown_), std::end(shown_),
                      [points](const Place &place) { return place.points >= points; }));
}

void HighScoreTable::insert(const QString &name, Integer points, Integer slot) {
    if (slot < 0 || slot >= Places)
        return;
    // From the bottom up, so that no place is overwritten before it moved down.
    for (int k = Places - 1; k > slot; --k)
        base_[k] = base_[k - 1];
    base_[slot] = typed(name, points);
    show();
}

QStringList HighScoreTable::show() {
    std::copy(std::begin(base_), std::end(base_), shown_);
    QStringList outranked;
    for (const Place &entry : std::as_const(unsaved_)) {
        if (!enters(shown_, entry.points)) {
            outranked << describe(entry);
            continue;
        }
        // In order of score first, whatever order the file held them in, so that the lowest
        // score is the one that leaves.
        std::stable_sort(std::begin(shown_), std::end(shown_),
                         [](const Place &a, const Place &b) { return a.points > b.points; });
        const int slot = placeFor(entry.points);
        std::move_backward(shown_ + slot, shown_ + Places - 1, shown_ + Places);
        shown_[slot] = entry;
    }
    emit changed();
    return outranked;
}

QByteArray HighScoreTable::line() const {
    FieldWriter writer;
    for (const Place &place : shown_) {
        writer.writeInteger(place.points);
        writer.writeText(place.filed);
    }
    return writer.line();
}

Result HighScoreTable::enter(const QString &name, Integer points) {
    // The place announced was found on the board; another game may have filed entries since,
    // which a Clear brought onto it.
    const Place entry = typed(name, points);
    if (!enters(entry.points)) {
        const Result why = Result::failed(Result::Kind::Outranked, outranked({describe(entry)}));
        told_ = why.reason();
        return why;
    }
    // On the board at once, saved or not.
    unsaved_ << entry;
    show();
    const Result saved = save();
    if (saved.kind() == Result::Kind::Busy) {
        told_ = waits();
        return Result::failed(Result::Kind::Busy, waits());
    }
    if (!saved.isDone())
        told_ = saved.reason();
    return saved;
}

QStringList HighScoreTable::takeLeftUnsaved() {
    QStringList taken;
    for (const QString &path : leftUnsavedFiles(TableFile)) {
        QByteArray bytes;
        if (!readFilePrefix(path, ReadWindow, &bytes).isDone())
            continue;
        for (const auto &[points, name] : leftEntries(bytes)) {
            Place entry = fromFile(points, name);
            entry.leftByEarlierGame = true;
            unsaved_ << entry;
        }
        taken << path;
    }
    return taken;
}

Result HighScoreTable::save() {
    if (unsaved_.isEmpty() && leftUnsavedFiles(TableFile).isEmpty())
        return {};
    retry_.stop();
    if (const Result followed = mayFollowLink(TableFile); !followed.isDone())
        return Result::failed(Result::Kind::Failed, saveFailedMessage(followed.reason()));
    const FolderLock lock(TableFile);
    if (lock.result().kind() == Result::Kind::Busy) {
        // Another game saves now, or was stopped while it saved: try again shortly, never wait.
        retry_.start();
        return lock.result();
    }
    if (!lock.result().isDone())
        return Result::failed(Result::Kind::Failed, saveFailedMessage(lock.result().reason()));

    // Under the lock, the table as the file holds it now: another game in the folder may have
    // filed entries since this one was read. Without a table there, the board's is saved.
    QByteArray bytes;
    QString reason;
    TableInFile table;
    const Result found = readFilePrefix(TableFile, ReadWindow, &bytes);
    // A read that failed says nothing of what the file holds: writing over it could drop the
    // entries another game saved. Only a file the player may not read at all (which the load
    // said) is kept and replaced.
    const bool unread = !found.isDone() && found.kind() != Result::Kind::Missing &&
                        found.kind() != Result::Kind::Denied;
    if (unread && found.kind() != Result::Kind::NotAFile)
        return Result::failed(Result::Kind::Failed, saveFailedMessage(found.reason()));
    const bool holdsTable = found.isDone() && readTable(bytes, &table, &reason);
    if (holdsTable)
        setBase(&table);
    const QStringList leftFiles = takeLeftUnsaved();
    QStringList recovered;
    for (const Place &entry : std::as_const(unsaved_))
        if (entry.leftByEarlierGame)
            recovered << describe(entry);
    // Entries of earlier games stay in their files until a save takes them in.
    const auto putBackLeft = [this] {
        unsaved_.removeIf([](const Place &entry) { return entry.leftByEarlierGame; });
        show();
    };
    const QStringList outranked = show();
    unsaved_.removeIf(
        [&outranked](const Place &entry) { return outranked.contains(describe(entry)); });
    if (found.kind() == Result::Kind::NotAFile) {
        putBackLeft();
        return Result::failed(Result::Kind::NotKept, notKeptMessage(found.reason()));
    }

    // A file that holds no table, or more than the table, is kept before it is replaced.
    const bool keepOld = found.kind() == Result::Kind::Denied ||
                         (found.isDone() && (!holdsTable || table.holdsMore));
    const Result replaced = unsaved_.isEmpty() ? Result() : replaceFile(TableFile, line(), keepOld);
    if (!replaced.isDone()) {
        putBackLeft();
        return replaced.kind() == Result::Kind::NotKept
                   ? Result::failed(Result::Kind::NotKept, notKeptMessage(replaced.reason()))
                   : Result::failed(Result::Kind::Failed, saveFailedMessage(replaced.reason()));
    }
    std::copy(std::begin(shown_), std::end(shown_), base_);
    unsaved_.clear();
    for (const QString &path : leftFiles)
        QFile::remove(path);
    if (!leftFiles.isEmpty())
        syncFolder(QFileInfo(TableFile).path());
    if (!recovered.isEmpty())
        emit unsavedRecovered(
            tr("前回のゲームが保存できなかった次の得点を、得点表のファイル「%1」に"
               "入れました: %2")
                .arg(TableFile, recovered.join(listSeparator())));
    if (!outranked.isEmpty())
        return Result::failed(Result::Kind::Outranked, ::outranked(outranked));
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
    QStringList entries;
    for (const Place &entry : std::as_const(unsaved_))
        entries << describe(entry);
    const QDeadlineTimer deadline(waitMs);
    Result saved = save();
    while (saved.kind() == Result::Kind::Busy && !deadline.hasExpired()) {
        QThread::msleep(50);
        saved = save();
    }
    retry_.stop();
    if (saved.isDone() || saved.kind() == Result::Kind::Outranked)
        return saved;
    FieldWriter writer;
    for (const Place &entry : std::as_const(unsaved_)) {
        writer.writeInteger(entry.points);
        writer.writeText(entry.filed);
    }
    QString leftIn;
    const Result left = writeLeftUnsaved(TableFile, writer.line(), &leftIn);
    const QString why = saved.kind() == Result::Kind::Busy
                            ? tr("ほかのゲームが得点表を保存しています。")
                            : saved.reason();
    const QString where =
        left.isDone()
            ? tr("\n\nこの得点はファイル「%1」に残し、次にゲームを始めたときに得点表に入れます。")
                  .arg(QFileInfo(leftIn).fileName())
            : tr("\n\n別のファイルにも残せませんでした（%1）。").arg(left.reason());
    if (left.isDone())
        unsaved_.clear();
    return Result::failed(saved.kind(),
                          tr("次の得点は得点表のファイル「%1」に保存できません"
                             "でした: %2\n%3")
                                  .arg(TableFile, entries.join(listSeparator()), why) +
                              where);
}

QString HighScoreTable::describe(const Place &entry) {
    return tr("%1点（%2）").arg(entry.points).arg(entry.name);
}

void HighScoreTable::removeStaleTemporaryFiles() {
    // A game saving now holds the lock, and its temporary file is not stale.
    const FolderLock lock(TableFile);
    if (lock.result().isDone())
        ::removeStaleTemporaryFiles(TableFile);
}

QString fileableName(const QString &typed) {
    QString name;
    for (qsizetype i = 0; i < typed.size() && name.size() < HighScoreTable::MaxNameLength; ++i) {
        const QChar c = typed[i];
        if (isLineBreak(c)) {
            if (c == u'\r' && i + 1 < typed.size() && typed[i + 1] == u'\n')
                ++i; // CR LF is one line break
            name += u' ';
        } else if (c == u'"') {
            name += u'＂'; // the file has no escape for the quote itself
        } else if (c.isHighSurrogate() && i + 1 < typed.size() && typed[i + 1].isLowSurrogate()) {
            ++i; // Shift-JIS holds nothing beyond the first plane
            name += u'?';
        } else if (holds(c)) {
            name += c;
        } else {
            QChar twin = u'?';
            for (const auto &[from, to] : Twins)
                if (c == QChar(from))
                    twin = QChar(to);
            name += twin;
        }
    }
    return name;
}
