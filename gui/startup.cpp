/*
 * Does the start-up work that needs no display: it answers or refuses the command line, enters the
 * player's folder, and hands free memory back. The command line is parsed without an application
 * object, and Qt's own options are declared to the parser only so that they pass. The functions
 * share no state, and each reports through its return value or the standard streams.
 */
#include "gui/startup.h"

#include "logic/playerfolder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {
// The options of Qt's application, of X11 and of Qt Widgets that take a value; the others that
// it takes stand alone.
const char *const QtOptionsWithValue[] = {
    "platform",        "platformpluginpath", "platformtheme", "plugin",
    "qwindowgeometry", "qwindowicon",        "qwindowtitle",  "session",
    "display",         "geometry",           "style",         "stylesheet"};
const char *const QtSwitches[] = {"reverse", "widgetcount"};

void print(std::FILE *to, const QString &text) {
    std::fputs(text.toUtf8().constData(), to);
}
} // namespace

std::optional<int> answerCommandLine(int argc, char **argv) {
    QStringList arguments;
    // The program's own name stays in as the first entry, because parse() takes that entry for the
    // name and not for an argument.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    // As Qt writes its own: -platform, not -p -l -a ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral(
        "ガルトラン (Garutoran), a quick-draw reaction game: shoot the gunman, spare the "
        "civilians.\nQt's own options (-platform, -display, -geometry, -style, -reverse and "
        "the like) are taken as well."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and ends."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the version and ends."));
    parser.addOption(help);
    parser.addOption(version);
    for (const char *name : QtOptionsWithValue) {
        // The value name is what makes the option take a value: without it, "-style fusion" would
        // leave "fusion" as a stray argument and be refused.
        QCommandLineOption option(QString::fromLatin1(name), {}, QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char *name : QtSwitches) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    // parse() only reports, where process() would print and end the program itself. It fails on an
    // unknown option or a missing value.
    const bool parsed = parser.parse(arguments);
    const QStringList extra = parsed ? parser.positionalArguments() : QStringList();
    if (parsed && extra.isEmpty() && !parser.isSet(help) && !parser.isSet(version))
        return std::nullopt;
    // Version wins over help and over stray arguments: "--version x" prints the version with
    // status 0, while "--help x" is refused with status 2.
    if (parsed && parser.isSet(version)) {
        print(stdout, QStringLiteral("garutoran %1\n").arg(QCoreApplication::applicationVersion()));
        return 0;
    }
    // The usage names the command as it was typed, which the parser learns from an
    // application; one of Qt Core alone opens no window system.
    int count = argc;
    // The application may change the count it is given, hence the copy. It exists only on paths
    // that end in an exit status, so a normal start can still create its own.
    const QCoreApplication core(count, argv);
    if (parsed && extra.isEmpty()) {
        print(stdout, parser.helpText());
        return 0;
    }
    // A successful parse gets here only with a stray argument, so first() has an element to
    // return.
    const QString error = parsed ? QStringLiteral("Unexpected argument '%1'.").arg(extra.first())
                                 : parser.errorText();
    print(stderr, QStringLiteral("garutoran: %1\n%2").arg(error, parser.helpText()));
    return 2;
}

QString enterInstalledPlayerFolder(const QString &shippedFromProgram) {
    // The link names the running executable, whatever the current directory or the typed command.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const QString shipped = shippedFilesBeside(program, shippedFromProgram);
    if (shipped.isEmpty())
        return {};
    const Result entered = enterPlayerFolder(shipped);
    if (entered.isDone())
        return {};
    const QString message = entered.reason();
    // The terminal gets the message on one line; the returned one keeps its line breaks.
    print(stderr, QStringLiteral("garutoran: %1\n").arg(QString(message).replace(u'\n', u' ')));
    return message;
}

void releaseFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}
