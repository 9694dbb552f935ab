#include "logic/highscoretable.h"

#include "logic/fields.h"
#include "logic/textfile.h"

#include <QLockFile>
#include <utility>

namespace {
// Enough for any table the game writes; a larger file is read only this far.
constexpr qsizetype ReadWindow = 1 << 20;

// A save takes milliseconds: a lock this old was left by a game that was killed, even on
// another machine sharing the folder, whose processes cannot be looked up.
constexpr int StaleLockMs = 10000;
// Longer than a lock stays fresh, so that a stale one never stops a save.
constexpr int LockWaitMs = 12000;

struct Table {
    Integer scores[4] = {};
    QByteArray names[4];
    // The file holds more than the table (a fifth place, notes), which a save would drop.
    bool holdsMore = false;
};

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

// Reads the eight fields; false with the reason for a file that holds no table.
bool readTable(const QByteArray &bytes, Table *table, QString *reason) {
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
            *reason =
                QStringLiteral("ファイルが大きすぎます（最初の %1 バイトに得点表がありません）。")
                    .arg(ReadWindow);
            return false;
        }
        switch (status) {
        case FieldReader::Status::Ok:
            continue;
        case FieldReader::Status::PastEnd:
            *reason = QStringLiteral("項目が 8 つありません（読めたのは %1 つです）。")
                          .arg(reader.fieldsRead());
            break;
        case FieldReader::Status::NotANumber:
            *reason = QStringLiteral("%1 番目の項目「%2」が数ではありません。")
                          .arg(number)
                          .arg(shown(field));
            break;
        case FieldReader::Status::OutOfRange:
            *reason = QStringLiteral("%1 番目の項目「%2」が -32768 から 32767 の範囲にありません。")
                          .arg(number)
                          .arg(shown(field));
            break;
        case FieldReader::Status::UnclosedQuote:
            *reason =
                QStringLiteral("%1 番目の項目の名前が「\"」で閉じられていません。").arg(number);
            break;
        }
        return false;
    }
    table->holdsMore = reader.holdsMore() || bytes.size() >= ReadWindow;
    return true;
}

// Where a new score goes among scores, slot 0 first: below every equal one, above the first
// smaller one; 4 below them all.
Integer placeAmong(Integer points, const QList<Integer> &shown) {
    // Only a smaller score stops the search, so a tie goes below.
    int i = 0;
    for (; i < shown.size(); ++i)
        if (shown[i] < points)
            break;
    return toInteger(i);
}

QString loadFailed(const QString &reason) {
    return QStringLiteral("得点表のファイル「%1」を読み込めませんでした。\n%2\n\n"
                          "得点表を空にして続けます。このファイルは、次に得点を登録するときに"
                          "「%3」として残します。")
        .arg(TableFile, reason, BackupFile);
}

QString saveFailed(const QString &reason) {
    return QStringLiteral("得点表をファイル「%1」に保存できませんでした（%2）。\n"
                          "得点表は画面のまま続けます。")
        .arg(TableFile, reason);
}

QString notKept(const QString &reason) {
    return QStringLiteral("読めないファイル「%1」を「%2」として残せなかったので、"
                          "得点表を保存しませんでした（%3）。\n"
                          "得点表は画面のまま続けます。")
        .arg(TableFile, BackupFile, reason);
}
} // namespace

void HighScoreTable::setName(int slot, const QString &name) {
    names_[slot] = name;
    filed_[slot] = toShiftJis(name);
}

void HighScoreTable::empty() {
    for (int i = 0; i < Places; ++i) {
        points_[i] = 0;
        setName(i, QString());
    }
}

void HighScoreTable::clear() {
    empty();
    emit changed();
}

void HighScoreTable::setPlace(int slot, Integer points, const QByteArray &filed) {
    points_[slot] = points;
    // A hand-written name that the one line cannot hold as it is, is filed as if typed, so the
    // board shows what the next save writes.
    if (writable(filed)) {
        names_[slot] = fromShiftJis(filed);
        filed_[slot] = filed;
    } else {
        setName(slot, fileableName(fromShiftJis(filed)));
    }
}

QList<Integer> HighScoreTable::scores() const {
    return QList<Integer>(std::begin(points_), std::end(points_));
}

bool HighScoreTable::read(const QByteArray &bytes, QString *reason) {
    Table table;
    if (!readTable(bytes, &table, reason))
        return false;
    for (int i = 0; i < Places; ++i)
        setPlace(i, table.scores[i], table.names[i]);
    emit changed();
    return true;
}

QString HighScoreTable::load() {
    QByteArray bytes;
    QString reason;
    QString failure;
    switch (readFilePrefix(TableFile, ReadWindow, &bytes, &reason)) {
    case ReadResult::Missing:
        empty(); // the first save creates the file
        break;
    case ReadResult::NotAFile:
    case ReadResult::Failed:
        empty();
        failure = loadFailed(QStringLiteral("ファイルを開けません（%1）。").arg(reason));
        break;
    case ReadResult::Ok:
        if (read(bytes, &reason))
            return {};
        empty();
        failure = loadFailed(reason);
        break;
    }
    // The board shows the empty table before the message tells why.
    emit changed();
    return failure;
}

void HighScoreTable::insert(const QString &name, Integer points, Integer slot) {
    if (slot < 0 || slot >= Places)
        return;
    // From the bottom up, so that no place is overwritten before it moved down.
    for (int k = Places - 1; k > slot; --k) {
        points_[k] = points_[k - 1];
        names_[k] = names_[k - 1];
        filed_[k] = filed_[k - 1];
    }
    points_[slot] = points;
    setName(slot, fileableName(name));
    emit changed();
}

Integer HighScoreTable::placeFor(Integer points) const {
    return placeAmong(points, scores());
}

QByteArray HighScoreTable::line() const {
    FieldWriter writer;
    for (int i = 0; i < Places; ++i) {
        writer.writeInteger(points_[i]);
        writer.writeText(filed_[i]);
    }
    return writer.line();
}

bool HighScoreTable::enter(const QString &name, Integer points, QString *failure) {
    QLockFile lock(LockFile);
    lock.setStaleLockTime(StaleLockMs);
    // A lock that cannot be made at all (a full disk, a folder that may not be written) cannot
    // be made by another game either: the save goes on and says what fails.
    if (!lock.tryLock(LockWaitMs) && lock.error() == QLockFile::LockFailedError) {
        insert(name, points, placeAmong(points, scores()));
        *failure = saveFailed(QStringLiteral("ほかのゲームが得点表を保存しています"));
        return false;
    }

    // Another game in the folder may have filed entries since this table was read: the entry
    // goes where its score belongs in the table as the file holds it now.
    QByteArray bytes;
    QString reason;
    Table table;
    const ReadResult found = readFilePrefix(TableFile, ReadWindow, &bytes, &reason);
    const bool holdsTable = found == ReadResult::Ok && readTable(bytes, &table, &reason);
    if (holdsTable)
        for (int i = 0; i < Places; ++i)
            setPlace(i, table.scores[i], table.names[i]);
    const Integer slot = placeAmong(points, scores());
    if (slot >= Places) {
        emit changed();
        *failure = QStringLiteral("得点表のファイル「%1」がほかで書き換えられていて、"
                                  "この得点は四位までに入りませんでした。")
                       .arg(TableFile);
        return false;
    }
    insert(name, points, slot);
    if (found == ReadResult::NotAFile) {
        *failure = notKept(reason);
        return false;
    }

    // A file that holds no table, or more than the table, is kept before it is replaced.
    const bool keepOld = found == ReadResult::Failed ||
                         (found == ReadResult::Ok && (!holdsTable || table.holdsMore));
    switch (replaceFile(TableFile, line(), keepOld ? BackupFile : QString(), &reason)) {
    case SaveResult::Saved:
        return true;
    case SaveResult::NotKept:
        *failure = notKept(reason);
        return false;
    case SaveResult::Failed:
        break;
    }
    *failure = saveFailed(reason);
    return false;
}

void HighScoreTable::removeStaleTemporaryFiles() {
    QLockFile lock(LockFile);
    lock.setStaleLockTime(StaleLockMs);
    // A game saving now holds the lock, and its temporary file is not stale.
    if (lock.tryLock(0))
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
