// Feeds arbitrary bytes to the high-score reader. Bytes that hold no table must say why and
// leave the table alone; a table that loads must save to one line that loads back to the same
// table and saves again to the same bytes.
#include "scores/gamestate.h"
#include "scores/table.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
struct Table {
    int scores[4];
    QString names[4];
    bool operator==(const Table &) const = default;
};

Table shared() {
    Table t;
    for (int i = 0; i < 4; ++i) {
        t.scores[i] = scores::hiscore[i];
        t.names[i] = scores::hiname[i];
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
    for (int i = 0; i < 4; ++i) {
        scores::hiscore[i] = rt::Integer(-1000 - i);
        scores::hiname[i] = QStringLiteral("before");
    }
    const Table before = shared();
    QString reason;
    if (!scores::readtable(bytes, &reason)) {
        if (reason.isEmpty())
            fail("bytes that hold no table gave no reason");
        if (shared() != before)
            fail("a failed read changed the table:", reason);
        return 0;
    }

    const Table read = shared();
    const QByteArray line = scores::tableline();
    if (!line.endsWith("\r\n") || line.count('\r') != 1 || line.count('\n') != 1)
        fail("the saved table is not one line:", QString::fromLatin1(line.toPercentEncoding()));
    if (shared() != read)
        fail("saving changed what the board shows");

    scores::emptytable();
    if (!scores::readtable(line, &reason))
        fail("the saved line does not load:", reason);
    if (shared() != read)
        fail("the saved line loads to another table:",
             QString::fromLatin1(line.toPercentEncoding()));
    if (scores::tableline() != line)
        fail("saving the table read back gives other bytes");
    return 0;
}
