#include "scores/table.h"

#include "runtime/fields.h"
#include "runtime/msgbox.h"
#include "runtime/textfile.h"
#include "scores/form3.h"
#include "scores/gamestate.h"

#include <utility>

using namespace rt;

namespace scores {

namespace {
// The bytes each name has in the file, moved along with it, so that a name read from the file
// is saved back byte for byte, even bytes that are no Shift-JIS and show as U+FFFD.
QByteArray filedBytes[4];

// Enough for any table the game writes; a larger file is read only this far.
constexpr qsizetype ReadWindow = 1 << 20;

struct Table {
    Integer scores[4] = {};
    QByteArray names[4];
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
            status = reader.readText(&table->names[i], MaxNameLength);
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
        case FieldReader::Status::TooLong:
            *reason = QStringLiteral("%1 番目の項目の名前が %2 文字を超えています。")
                          .arg(number)
                          .arg(MaxNameLength);
            break;
        }
        return false;
    }
    return true;
}

void setName(int slot, const QString &text) {
    hiname[slot] = text;
    filedBytes[slot] = toShiftJis(text);
}

QString loadFailed(const QString &reason) {
    return QStringLiteral("得点表のファイル「%1」を読み込めませんでした。\n%2\n\n"
                          "得点表を空にして続けます。このファイルは、次に得点を登録するときに"
                          "「%3」として残します。")
        .arg(TableFile, reason, BackupFile);
}
} // namespace

void emptytable() {
    for (int i = 0; i < 4; ++i) {
        hiscore[i] = 0;
        setName(i, QString());
    }
}

bool readtable(const QByteArray &bytes, QString *reason) {
    Table table;
    if (!readTable(bytes, &table, reason))
        return false;
    for (int i = 0; i < 4; ++i) {
        hiscore[i] = table.scores[i];
        // A hand-written name that the one line cannot hold as it is, is filed as if typed,
        // so the board shows what the next save writes.
        if (writable(table.names[i])) {
            hiname[i] = fromShiftJis(table.names[i]);
            filedBytes[i] = table.names[i];
        } else {
            setName(i, fileable(fromShiftJis(table.names[i])));
        }
    }
    return true;
}

void loadtable(const Board &board) {
    QByteArray bytes;
    QString reason;
    QString failure;
    switch (readFilePrefix(TableFile, ReadWindow, &bytes, &reason)) {
    case ReadResult::Missing:
        emptytable(); // the first save creates the file
        break;
    case ReadResult::Failed:
        emptytable();
        failure = loadFailed(QStringLiteral("ファイルを開けません（%1）。").arg(reason));
        break;
    case ReadResult::Ok:
        if (!readtable(bytes, &reason)) {
            emptytable();
            failure = loadFailed(reason);
        }
        break;
    }
    // The board shows the empty table before the message tells why.
    showtable(board);
    if (!failure.isEmpty())
        MsgBox(failure);
}

void showtable(const Board &board) {
    for (int i = 0; i < 4; ++i) {
        if (board.Label4[i])
            board.Label4[i]->setText(Str(hiscore[i]));
        if (board.Label5[i])
            board.Label5[i]->setText(hiname[i]);
    }
}

void checkentry(const Board &board) {
    // A tie with the fourth place does not enter.
    if (score <= hiscore[3])
        return;
    // The place is searched on the board; only a smaller score stops it, so a tie goes below.
    int i = 0;
    for (; i < 4; ++i)
        if (board.Label4[i] && CInt(Val(board.Label4[i]->text())) < score)
            break;
    rank = CInt(i);
    MsgBox(QStringLiteral("第") + Str(CInt(i + 1)) +
           QStringLiteral("位です。名前を入力して下さい。"));
    Form3::showEntry(board, score, rank);
}

void putentry(const QString &name, Integer points, Integer slot) {
    if (slot < 0 || slot > 3)
        return;
    // From the bottom up, so that no place is overwritten before it moved down.
    for (int k = 3; k > slot; --k) {
        hiscore[k] = hiscore[k - 1];
        hiname[k] = hiname[k - 1];
        filedBytes[k] = filedBytes[k - 1];
    }
    hiscore[slot] = points;
    setName(slot, fileable(name));
}

void putentry(const QString &name) {
    putentry(name, score, rank);
}

QByteArray tableline() {
    FieldWriter writer;
    for (int i = 0; i < 4; ++i) {
        // A name set from outside the table's own operations is filed here.
        if (!writable(filedBytes[i]) || fromShiftJis(filedBytes[i]) != hiname[i])
            setName(i, fileable(hiname[i]));
        writer.writeInteger(hiscore[i]);
        writer.writeText(filedBytes[i]);
    }
    return writer.line();
}

bool savetable() {
    const QByteArray line = tableline();

    // A file there that holds no table is kept before it is replaced.
    QByteArray current;
    QString reason;
    Table table;
    const ReadResult found = readFilePrefix(TableFile, ReadWindow, &current, &reason);
    if (found == ReadResult::Failed ||
        (found == ReadResult::Ok && !readTable(current, &table, &reason))) {
        if (!copyFile(TableFile, BackupFile, &reason)) {
            MsgBox(QStringLiteral("読めないファイル「%1」を「%2」として残せなかったので、"
                                  "得点表を保存しませんでした（%3）。\n"
                                  "得点表は画面のまま続けます。")
                       .arg(TableFile, BackupFile, reason));
            return false;
        }
    }

    if (!saveFile(TableFile, line, &reason)) {
        MsgBox(QStringLiteral("得点表をファイル「%1」に保存できませんでした（%2）。\n"
                              "得点表は画面のまま続けます。")
                   .arg(TableFile, reason));
        return false;
    }
    return true;
}

QString fileable(const QString &typed) {
    QString name;
    for (qsizetype i = 0; i < typed.size() && name.size() < MaxNameLength; ++i) {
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

} // namespace scores
