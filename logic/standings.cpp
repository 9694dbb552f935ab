/*
 * Parses the score table out of raw bytes, ranks new scores into it and writes it back as one
 * line. read() collects all eight fields before it builds a table, so a failure yields only the
 * damage. Names pass through ScoreEntry::fromFile() or typed(), which keep the text shown and the
 * bytes filed in step; entriesLine() writes those bytes without encoding again. withEntries()
 * changes a copy, so the caller has to keep the table it returns.
 */
#include "logic/standings.h"

#include "logic/fields.h"
#include "logic/textfile.h"

#include <algorithm>
#include <utility>

namespace {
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
} // namespace

ScoreEntry ScoreEntry::typed(const QString &name, Integer points) {
    const QString filed = fileableName(name);
    return {points, filed, toShiftJis(filed)};
}

ScoreEntry ScoreEntry::fromFile(Integer points, const QByteArray &filed) {
    if (writable(filed))
        return {points, fromShiftJis(filed), filed};
    // Decoding and encoding again gives a name with a quote or line break in it new filed bytes,
    // which differ from those in the file.
    return typed(fromShiftJis(filed), points);
}

TableInFile Standings::read(QByteArray bytes, qsizetype window) {
    TableInFile read;
    const bool utf8 = bytes.startsWith("\xEF\xBB\xBF");
    if (utf8)
        bytes.remove(0, 3);
    FieldReader reader(bytes);
    Integer scores[Places] = {};
    QByteArray names[Places];
    for (int i = 0; i < Places; ++i) {
        QByteArray field;
        FieldReader::Status status = reader.readInteger(&scores[i], &field);
        if (status == FieldReader::Status::Ok)
            status = reader.readText(&names[i]);
        if (status == FieldReader::Status::Ok)
            continue;
        LineDamage &damage = read.damage;
        damage.fieldsRead = reader.fieldsRead();
        damage.field = reader.fieldsRead() + 1;
        damage.text = field;
        // Only the start of a large file is read: a table runs out there only if the file is
        // no table.
        const bool runsOut =
            status == FieldReader::Status::PastEnd || status == FieldReader::Status::UnclosedQuote;
        // Tested first, since a table cut off by the window would otherwise be reported as too few
        // fields or an unclosed quote.
        if (bytes.size() >= window && runsOut)
            damage.kind = LineDamage::Kind::PastWindow;
        else if (status == FieldReader::Status::PastEnd)
            damage.kind = LineDamage::Kind::TooFewFields;
        else if (status == FieldReader::Status::NotANumber)
            damage.kind = LineDamage::Kind::NotANumber;
        else if (status == FieldReader::Status::OutOfRange)
            damage.kind = LineDamage::Kind::OutOfRange;
        else
            damage.kind = LineDamage::Kind::UnclosedQuote;
        return read;
    }
    read.holdsMore = reader.holdsMore() || bytes.size() >= window;
    Standings &table = read.table.emplace();
    for (int i = 0; i < Places; ++i) {
        // Taken into Shift-JIS before fromFile(), which decodes its bytes as Shift-JIS; quotes and
        // line breaks are already replaced by then.
        if (utf8)
            names[i] = toShiftJis(fileableName(QString::fromUtf8(names[i])));
        table.entries_[i] = ScoreEntry::fromFile(scores[i], names[i]);
    }
    return read;
}

// Needs no sorted table. Unfilled places hold 0 points, so on an empty table a score of 0 or less
// does not enter.
bool Standings::enters(Integer points) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [points](const ScoreEntry &entry) { return entry.points < points; });
}

// Counts from 0: with 90, 70, 70, 50 a score of 70 gets 3. A 40, which does not enter, gets 4, one
// past the last index, so enters() has to be asked first.
Integer Standings::placeFor(Integer points) const {
    // Among the scores in descending order, below every equal one.
    return toInteger(
        std::count_if(entries_.begin(), entries_.end(),
                      [points](const ScoreEntry &entry) { return entry.points >= points; }));
}

Standings Standings::withEntries(const QList<ScoreEntry> &entries,
                                 QList<ScoreEntry> *outranked) const {
    Standings table = *this;
    auto &places = table.entries_;
    for (const ScoreEntry &entry : entries) {
        // Checked before the sort: if no entry gets in, the places keep the order the file had.
        if (!table.enters(entry.points)) {
            if (outranked)
                *outranked << entry;
            continue;
        }
        // In order of score first, whatever order the file held them in, so that the lowest
        // score is the one that leaves.
        std::stable_sort(
            places.begin(), places.end(),
            [](const ScoreEntry &a, const ScoreEntry &b) { return a.points > b.points; });
        const int place = table.placeFor(entry.points);
        // With 90, 70, 50, 30 and a new 60, place is 2: the 50 moves over the 30 into the last
        // place, and the 60 takes index 2.
        std::move_backward(places.begin() + place, places.end() - 1, places.end());
        places[place] = entry;
    }
    return table;
}

QByteArray Standings::line() const {
    return entriesLine({entries_.begin(), entries_.end()});
}

QList<ScoreEntry> Standings::readEntries(const QByteArray &bytes) {
    QList<ScoreEntry> entries;
    FieldReader reader(bytes);
    Integer points = 0;
    QByteArray name;
    // Both reads must succeed before an entry is added, so a score whose name is missing or
    // damaged is dropped and ends the list.
    while (reader.readInteger(&points) == FieldReader::Status::Ok &&
           reader.readText(&name) == FieldReader::Status::Ok)
        entries << ScoreEntry::fromFile(points, name);
    return entries;
}

QByteArray Standings::entriesLine(const QList<ScoreEntry> &entries) {
    FieldWriter writer;
    for (const ScoreEntry &entry : entries) {
        writer.writeInteger(entry.points);
        writer.writeText(entry.filed);
    }
    return writer.line();
}

QString fileableName(const QString &typed) {
    QString name;
    // Each pass adds exactly one UTF-16 unit, which keeps this length test exact. Line breaks and
    // quotes are caught before holds(), which would accept them as ASCII.
    for (qsizetype i = 0; i < typed.size() && name.size() < Standings::MaxNameLength; ++i) {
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
            // Stays a question mark unless Twins has a match; a lone surrogate ends here too.
            QChar twin = u'?';
            for (const auto &[from, to] : Twins)
                if (c == QChar(from))
                    twin = QChar(to);
            name += twin;
        }
    }
    return name;
}
