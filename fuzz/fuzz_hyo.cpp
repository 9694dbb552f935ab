// Feeds arbitrary bytes to the high-score reader. Bytes that hold no table must say why and
// leave the table alone; a table that loads must save to one line that loads back to the same
// table and saves again to the same bytes.
#include "logic/highscoretable.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
struct Table {
    int scores[Standings::Places];
    QString names[Standings::Places];
    bool operator==(const Table &) const = default;
};

Table shown(const HighScoreTable &table) {
    Table t;
    for (int i = 0; i < Standings::Places; ++i) {
        t.scores[i] = table.board().entry(i).points;
        t.names[i] = table.board().entry(i).name;
    }
    return t;
}

[[noreturn]] void fail(const char *what, const QString &detail = {}) {
    std::fprintf(stderr, "fuzz_hyo: %s %s\n", what, qPrintable(detail));
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    // A table no file gives, to see that a failed read leaves it alone.
    HighScoreTable table;
    const Result first =
        table.read("-1000,\"before\",-1001,\"before\",-1002,\"before\",-1003,\"before\"");
    if (!first.isDone())
        fail("the table before does not read:", first.reason());
    const Table before = shown(table);
    if (const Result read = table.read(bytes); !read.isDone()) {
        if (read.reason().isEmpty())
            fail("bytes that hold no table gave no reason");
        if (shown(table) != before)
            fail("a failed read changed the table:", read.reason());
        return 0;
    }

    const Table read = shown(table);
    const QByteArray line = table.board().line();
    if (!line.endsWith("\r\n") || line.count('\r') != 1 || line.count('\n') != 1)
        fail("the saved table is not one line:", QString::fromLatin1(line.toPercentEncoding()));
    if (shown(table) != read)
        fail("saving changed what the board shows");

    HighScoreTable again;
    if (const Result readBack = again.read(line); !readBack.isDone())
        fail("the saved line does not load:", readBack.reason());
    if (shown(again) != read)
        fail("the saved line loads to another table:",
             QString::fromLatin1(line.toPercentEncoding()));
    if (again.board().line() != line)
        fail("saving the table read back gives other bytes");
    return 0;
}
