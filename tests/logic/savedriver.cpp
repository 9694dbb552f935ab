// The game's save alone, for a test that watches or kills it at its system calls: in the
// current directory, loads hyo.txt and files one entry, as ＯＫ in the name window does.
// Usage: savedriver [--no-hard-links] NAME POINTS    files the entry; prints the result
//        savedriver --start                          a start: the clean-up, then the load
#include "logic/highscoretable.h"
#include "logic/systemfile.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <optional>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    HighScoreTable table;
    if (argc == 2 && std::strcmp(argv[1], "--start") == 0) {
        table.removeStaleTemporaryFiles();
        const Result loaded = table.load();
        std::printf("%s\n", loaded.isDone() ? "loaded" : qPrintable(loaded.reason()));
        return 0;
    }
    std::optional<NoHardLinks> fat;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--no-hard-links") == 0) {
        fat.emplace();
        first = 2;
    }
    if (argc != first + 2)
        return 2;
    table.load();
    const Result entered =
        table.enter(QString::fromLocal8Bit(argv[first]), Integer(std::atoi(argv[first + 1])));
    std::printf("%s\n", entered.isDone() ? "saved" : qPrintable(entered.reason()));
    return entered.isDone() ? 0 : 1;
}
