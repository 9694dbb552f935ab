// Feeds arbitrary bytes to the help window as its help file. Whatever the file holds, the
// window reads it without a message, and the box holds no more characters than the file has
// bytes: a two-byte character is one character, never more.
#include "gui/helpwindow.h"
#include "gui/messagebox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {
QStringList messages;
QTemporaryDir *folder;
QString fuzzerFolder;

[[noreturn]] void fail(const char *what, const QString &detail = {}) {
    QDir::setCurrent(fuzzerFolder); // where the fuzzer writes the input that failed
    std::fprintf(stderr, "fuzz_help: %s %s\n", what, qPrintable(detail));
    std::abort();
}

// The help file is read by name in the current folder; the fuzzer's own paths are relative
// to its folder.
struct InHelpFolder {
    InHelpFolder() { QDir::setCurrent(folder->path()); }
    ~InHelpFolder() { QDir::setCurrent(fuzzerFolder); }
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv) {
    // The application gets its own arguments: it would take some of the fuzzer's away.
    static int argc = 1;
    static char *args[] = {(*argv)[0], nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, args);
    fuzzerFolder = QDir::currentPath();
    folder = new QTemporaryDir;
    if (!folder->isValid())
        fail("no folder for the help file");
    setMessageHandler([](const Message &m) { messages << m.text; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const InHelpFolder in;
    QFile file(QStringLiteral("ガルトラン.txt"));
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        fail("cannot write the help file:", file.errorString());
    file.close();

    messages.clear();
    const std::unique_ptr<HelpWindow> window(HelpWindow::openHelp());
    if (!window)
        fail("the help file was not read:", messages.join(u'\n'));
    if (!messages.isEmpty())
        fail("a message while reading the help file:", messages.join(u'\n'));
    const qsizetype shown =
        window->findChild<QPlainTextEdit *>(QStringLiteral("textBox"))->toPlainText().size();
    if (shown > qsizetype(size))
        fail("the box holds more characters than the file has bytes:",
             QStringLiteral("%1 > %2").arg(shown).arg(size));
    return 0;
}
