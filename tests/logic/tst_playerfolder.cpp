// The player's folder that the installed game prepares and plays in.
#include "logic/playerfolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
// hyo.txt has to stay first: the later-start test takes Shipped.mid(1) as the files that must
// match the installed copies again, and so leaves out the one whose contents belong to the player.
const QStringList Shipped = {QStringLiteral("hyo.txt"), QStringLiteral("ガルトラン.txt"),
                             QStringLiteral("Garutoran-en.txt"), QStringLiteral("bakyun.wav"),
                             QStringLiteral("po.wav")};

// A file that cannot be opened gives "(unreadable)" instead of empty bytes, so a missing file does
// not compare equal to an empty one.
QByteArray contents(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// WriteOnly truncates what was there, and the file is closed on return, so the bytes are on disk
// before the next start runs. A failed QVERIFY marks the test failed but leaves only this helper;
// the calling test goes on.
void write(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Hidden brings in dot files such as ".po.wav.AbC123", and System brings in FIFOs and broken
// links, so a leftover of either kind shows up in a comparison. The order is by character code:
// dot files, then capitals, then small letters, then Japanese names.
QStringList everything(const QString &folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}
} // namespace

// Runs enterPlayerFolder() against a throwaway tree and checks the folder it fills, the reason it
// gives on refusal and the current directory it leaves behind. init() builds the tree with an
// "installed" folder and a "started" folder, points HOME into it and moves to "started"; a test
// then arranges files or variables, calls enter() and looks at the disk. The current directory and
// the environment belong to the whole process, so init() sets them afresh before each test and
// data row. A start that succeeds moves into the player's folder, while a refused one must stay in
// "started".
class TestPlayerFolder : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void theFolderIsWhereTheXdgRulesPutIt_data();
    void theFolderIsWhereTheXdgRulesPutIt();
    void aLaterStartKeepsTheScoresAndBringsBackTheRest();
    void theScoresAreNeverReplaced_data();
    void theScoresAreNeverReplaced();
    void aFolderThatCannotBeMadeIsRefused_data();
    void aFolderThatCannotBeMadeIsRefused();
    void aMissingInstalledFileIsRefused();
    void aStartWaitsForAnotherPreparingTheFolder();
    void theInstalledFilesAreFoundBesideTheProgramOnly();

private:
    QString path(const QString &name) const { return root->filePath(name); }
    // The default place, which holds only while HOME and XDG_DATA_HOME are as init() left them.
    QString folder() const { return path(QStringLiteral("home/.local/share/garutoran")); }
    // The default wait of 250 ms is what lets the lock test expect a start held up by another to
    // return in under 500 ms.
    Result enter(int waitMs = 250) const {
        return enterPlayerFolder(path(QStringLiteral("installed")), waitMs);
    }
    void expectShippedFiles(const QString &in) const {
        for (const QString &name : Shipped)
            QVERIFY2(contents(QDir(in).filePath(name)) == contents(path(u"installed/"_qs + name)),
                     qPrintable(name));
    }

    // Set only between init() and cleanup(), so path(), folder() and enter() can be used only
    // there. Resetting it removes the tree from the disk.
    std::unique_ptr<QTemporaryDir> root;
    QString original;
    QString previous; // the current directory the game starts in
};

void TestPlayerFolder::init() {
    original = QDir::currentPath();
    root = std::make_unique<QTemporaryDir>();
    // Started in a folder of its own, where a relative path would lead.
    QVERIFY(QDir(root->path()).mkpath(QStringLiteral("started")));
    previous = path(QStringLiteral("started"));
    QVERIFY(QDir::setCurrent(previous));
    QVERIFY(QDir(root->path()).mkpath(QStringLiteral("installed")));
    for (const QString &name : Shipped)
        QVERIFY(QFile::copy(QStringLiteral(GARUTORAN_ASSETS "/") + name,
                            path(u"installed/"_qs + name)));
    // The home folder is named but not made, so a first start has to make the whole chain from
    // home down to garutoran.
    qputenv("HOME", QFile::encodeName(path(QStringLiteral("home"))));
    qunsetenv("XDG_DATA_HOME");
}

void TestPlayerFolder::cleanup() {
    // Moves out before the tree is removed, so the process is not left in a deleted directory.
    QDir::setCurrent(original);
    root.reset();
}

void TestPlayerFolder::theFolderIsWhereTheXdgRulesPutIt_data() {
    QTest::addColumn<QByteArray>("home");     // "-" for unset
    QTest::addColumn<QByteArray>("dataHome"); // "-" for unset
    QTest::addColumn<QString>("expected");    // under the temporary root; empty: refused
    QTest::newRow("XDG_DATA_HOME")
        << QByteArray("home") << QByteArray("data") << QStringLiteral("data/garutoran");
    // The slash must not be doubled: the expected path is data/garutoran, not data//garutoran.
    QTest::newRow("XDG_DATA_HOME with a slash at the end")
        << QByteArray("home") << QByteArray("data/") << QStringLiteral("data/garutoran");
    QTest::newRow("no XDG_DATA_HOME")
        << QByteArray("home") << QByteArray("-") << QStringLiteral("home/.local/share/garutoran");
    QTest::newRow("an empty XDG_DATA_HOME")
        << QByteArray("home") << QByteArray("") << QStringLiteral("home/.local/share/garutoran");
    // The "=" is cut off, so the variable holds the bare word "data". It must be passed over for
    // the default place, not taken from the current directory.
    QTest::newRow("a relative XDG_DATA_HOME") << QByteArray("home") << QByteArray("=data")
                                              << QStringLiteral("home/.local/share/garutoran");
    // HOME is needed only for the default place, so its absence does not matter here.
    QTest::newRow("no HOME, XDG_DATA_HOME")
        << QByteArray("-") << QByteArray("data") << QStringLiteral("data/garutoran");
    QTest::newRow("no HOME nor XDG_DATA_HOME") << QByteArray("-") << QByteArray("-") << QString();
    QTest::newRow("a relative HOME") << QByteArray("=home") << QByteArray("-") << QString();
}

// A first start makes the folder with every shipped file in it, and plays there.
void TestPlayerFolder::theFolderIsWhereTheXdgRulesPutIt() {
    QFETCH(QByteArray, home);
    QFETCH(QByteArray, dataHome);
    QFETCH(QString, expected);
    // "=name" stands for the relative name itself, any other name for its place under the root.
    auto set = [this](const char *variable, const QByteArray &value) {
        // "-" is tested first because it means no variable at all. An empty value takes the next
        // branch, where mid(1) of nothing is still nothing, and the variable is set but empty.
        if (value == "-")
            qunsetenv(variable);
        else if (value.startsWith('=') || value.isEmpty())
            qputenv(variable, value.mid(1));
        else
            qputenv(variable, QFile::encodeName(path(QString::fromUtf8(value))));
    };
    set("HOME", home);
    set("XDG_DATA_HOME", dataHome);

    const Result entered = enter();
    // With no usable home there is no full path to show, so the reason has to give the place with
    // "~" and name HOME as what is lacking.
    if (expected.isEmpty()) {
        QVERIFY(!entered.isDone());
        QVERIFY2(entered.reason().contains(QStringLiteral("「~/.local/share/garutoran」")),
                 qPrintable(entered.reason()));
        QVERIFY2(entered.reason().contains(u"HOME"), qPrintable(entered.reason()));
        QCOMPARE(QDir::currentPath(), previous);
        return;
    }
    QCOMPARE(entered.reason(), QString());
    QCOMPARE(QDir::currentPath(), path(expected));
    expectShippedFiles(path(expected));
    // Every folder the start made is the player's alone, as the XDG rules ask.
    for (QString made = path(expected); made != root->path(); made = QFileInfo(made).path()) {
        struct stat status;
        QCOMPARE(::stat(QFile::encodeName(made).constData(), &status), 0);
        QVERIFY2((status.st_mode & 07777) == 0700, qPrintable(made));
    }
    // The full listing, hidden files included, shows that the start left no working file of its
    // own behind.
    QCOMPARE(everything(path(expected)),
             (QStringList{QStringLiteral("Garutoran-en.txt"), QStringLiteral("bakyun.wav"),
                          QStringLiteral("hyo.txt"), QStringLiteral("po.wav"),
                          QStringLiteral("ガルトラン.txt")}));
}

// The help text and the sounds follow the installed game, whatever the player's folder holds in
// their place; what a start killed half-way left goes, but not a saving game's file.
void TestPlayerFolder::aLaterStartKeepsTheScoresAndBringsBackTheRest() {
    QCOMPARE(enter().reason(), QString());
    const QDir here(folder());
    write(here.filePath(QStringLiteral("hyo.txt")), "0,\"player\",0,\"\",0,\"\",0,\"\"\r\n");
    write(here.filePath(QStringLiteral("ガルトラン.txt")), "changed");
    QVERIFY(QFile::remove(here.filePath(QStringLiteral("po.wav"))));
    QVERIFY(QFile::remove(here.filePath(QStringLiteral("bakyun.wav"))));
    // Opening a FIFO to read blocks until someone writes to it, so a start that simply read the
    // old sound to compare it would hang here.
    QCOMPARE(mkfifo(QFile::encodeName(here.filePath(QStringLiteral("bakyun.wav"))), 0600), 0);
    write(path(QStringLiteral("mine.wav")), "the player's own");
    // A start that wrote through this link would overwrite mine.wav, which lies outside the
    // folder. The link itself has to be replaced, and mine.wav is compared further down.
    QVERIFY(QFile::link(path(QStringLiteral("mine.wav")), here.filePath(QStringLiteral("po.wav"))));
    // Two leftovers with the same shape of name: the one for po.wav must go, while the one for
    // hyo.txt must stay, since a running game may still be about to rename it into place.
    write(here.filePath(QStringLiteral(".po.wav.AbC123")), "killed half-way");
    write(here.filePath(QStringLiteral(".hyo.txt.XyZ789")), "a game saving now");

    QCOMPARE(enter().reason(), QString());
    QCOMPARE(contents(here.filePath(QStringLiteral("hyo.txt"))),
             QByteArray("0,\"player\",0,\"\",0,\"\",0,\"\"\r\n"));
    // isFile() follows links, so isSymLink() is asked as well. isFile() also comes first so that a
    // FIFO still in place fails the check before contents() could block on it.
    for (const QString &name : Shipped.mid(1))
        QVERIFY2(QFileInfo(here.filePath(name)).isFile() &&
                     !QFileInfo(here.filePath(name)).isSymLink() &&
                     contents(here.filePath(name)) == contents(path(u"installed/"_qs + name)),
                 qPrintable(name));
    QCOMPARE(contents(path(QStringLiteral("mine.wav"))), QByteArray("the player's own"));
    QCOMPARE(everything(folder()),
             (QStringList{QStringLiteral(".hyo.txt.XyZ789"), QStringLiteral("Garutoran-en.txt"),
                          QStringLiteral("bakyun.wav"), QStringLiteral("hyo.txt"),
                          QStringLiteral("po.wav"), QStringLiteral("ガルトラン.txt")}));
}

void TestPlayerFolder::theScoresAreNeverReplaced_data() {
    QTest::addColumn<QString>("linkTo"); // empty: a file of the player's
    QTest::addColumn<bool>("targetThere");
    QTest::newRow("the player's file") << QString() << false;
    QTest::newRow("a link to a file elsewhere") << QStringLiteral("elsewhere/hyo.txt") << true;
    // The link dangles, as targetThere is false: the start must neither take the scores for
    // missing nor make a file at the far end.
    QTest::newRow("a link to a drive not mounted now")
        << QStringLiteral("unmounted/hyo.txt") << false;
}

void TestPlayerFolder::theScoresAreNeverReplaced() {
    QFETCH(QString, linkTo);
    QFETCH(bool, targetThere);
    const QByteArray scores = "77,\"mine\",0,\"\",0,\"\",0,\"\"\r\n";
    // The folder exists before the first start and holds nothing but the score table, so the start
    // has to fill in the rest around it.
    QVERIFY(QDir().mkpath(folder()));
    const QString table = QDir(folder()).filePath(QStringLiteral("hyo.txt"));
    if (linkTo.isEmpty()) {
        write(table, scores);
    } else {
        if (targetThere) {
            QVERIFY(QDir(root->path()).mkpath(QFileInfo(linkTo).path()));
            write(path(linkTo), scores);
        }
        QVERIFY(QFile::link(path(linkTo), table));
    }

    QCOMPARE(enter().reason(), QString());
    if (linkTo.isEmpty()) {
        QCOMPARE(contents(table), scores);
    } else {
        // The link must still be a link to the same place. A table saved over it would leave a
        // plain file with no target.
        QCOMPARE(QFileInfo(table).symLinkTarget(), path(linkTo));
        // Asks about the target itself: for the drive not mounted it must still be absent after
        // the start.
        QCOMPARE(QFileInfo::exists(path(linkTo)), targetThere);
        if (targetThere)
            QCOMPARE(contents(path(linkTo)), scores);
    }
}

void TestPlayerFolder::aFolderThatCannotBeMadeIsRefused_data() {
    QTest::addColumn<QString>("file"); // a file where a folder belongs
    QTest::addColumn<QString>("dataHome");
    QTest::newRow("a file in place of XDG_DATA_HOME")
        << QStringLiteral("data") << QStringLiteral("data");
    QTest::newRow("a file in place of the game's folder")
        << QStringLiteral("data/garutoran") << QStringLiteral("data");
}

void TestPlayerFolder::aFolderThatCannotBeMadeIsRefused() {
    QFETCH(QString, file);
    QFETCH(QString, dataHome);
    // Makes only what lies above the blocking file: nothing new for "data", the data folder for
    // "data/garutoran".
    QVERIFY(QDir(root->path()).mkpath(QFileInfo(path(file)).path()));
    write(path(file), "not a folder");
    qputenv("XDG_DATA_HOME", QFile::encodeName(path(dataHome)));

    const Result entered = enter();
    QVERIFY(!entered.isDone());
    // Both rows expect the full path of the game's folder, even where the file in the way is its
    // parent.
    QVERIFY2(entered.reason().contains(u'「' + path(dataHome + u"/garutoran"_qs) + u'」'),
             qPrintable(entered.reason()));
    // Told as something in the way, not as a folder the system would not make.
    QVERIFY2(entered.reason().contains(QStringLiteral("フォルダーでないものがあります（") +
                                       qt_error_string(ENOTDIR)),
             qPrintable(entered.reason()));
    QCOMPARE(contents(path(file)), QByteArray("not a folder"));
    QCOMPARE(QDir::currentPath(), previous);
}

void TestPlayerFolder::aMissingInstalledFileIsRefused() {
    // Removed before any start, so no earlier copy in the player's folder could stand in for it.
    QVERIFY(QFile::remove(path(QStringLiteral("installed/po.wav"))));
    const Result entered = enter();
    QVERIFY(!entered.isDone());
    QVERIFY2(entered.reason().contains(path(QStringLiteral("installed/po.wav"))),
             qPrintable(entered.reason()));
    QCOMPARE(QDir::currentPath(), previous);
}

// Two starts at once prepare the folder one after the other: the lock another start holds is
// waited for a moment. One held for long (a game stopped in its save) does not hold the start
// up: the folder is prepared without the clean-up, which the next start with the lock does.
void TestPlayerFolder::aStartWaitsForAnotherPreparingTheFolder() {
    QVERIFY(QDir().mkpath(folder()));
    const QString stale = QDir(folder()).filePath(QStringLiteral(".po.wav.AbC123"));
    write(stale, "half a sound");
    // flock() locks belong to the open file description, not to the process, so this separate open
    // shuts out the start even though both run in this test.
    const int other = ::open(QFile::encodeName(folder()).constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(other >= 0);
    QCOMPARE(::flock(other, LOCK_EX), 0);

    QElapsedTimer started;
    started.start();
    const Result held = enter();
    QVERIFY2(started.elapsed() < 500, qPrintable(QString::number(started.elapsed())));
    QCOMPARE(held.reason(), QString());
    expectShippedFiles(folder());
    // The clean-up belongs to the holder of the lock, so the stale file must outlast a start that
    // never got it.
    QVERIFY(QFileInfo::exists(stale));

    // The first start moved into the player's folder although the lock was held; this puts the
    // process back where a start begins.
    QVERIFY(QDir::setCurrent(previous));
    // Closing the only descriptor releases the lock after about 100 ms, well inside the 2000 ms
    // the second start may wait, so that start gets the lock and cleans up.
    std::thread otherEnds([other] {
        ::usleep(100 * 1000);
        ::close(other);
    });
    const Result afterWaiting = enter(2000);
    // Joined before the checks, because a failing check returns at once and destroying a thread
    // not yet joined would end the whole program.
    otherEnds.join();
    QCOMPARE(afterWaiting.reason(), QString());
    expectShippedFiles(folder());
    QVERIFY(!QFileInfo::exists(stale));
}

void TestPlayerFolder::theInstalledFilesAreFoundBesideTheProgramOnly() {
    QVERIFY(QDir(root->path()).mkpath(QStringLiteral("prefix/games")));
    QVERIFY(QDir(root->path()).mkpath(QStringLiteral("prefix/share/garutoran")));
    // The relative path is taken from the program's folder: prefix/games/../share/garutoran comes
    // out as prefix/share/garutoran. Only the folders exist here, not the program file.
    QCOMPARE(shippedFilesBeside(path(QStringLiteral("prefix/games/garutoran")),
                                QStringLiteral("../share/garutoran")),
             path(QStringLiteral("prefix/share/garutoran")));
    // From build the same path leads to share/garutoran under the root, which was not made, so the
    // answer is empty.
    QCOMPARE(shippedFilesBeside(path(QStringLiteral("build/garutoran")),
                                QStringLiteral("../share/garutoran")),
             QString());
}

QTEST_GUILESS_MAIN(TestPlayerFolder)
#include "tst_playerfolder.moc"
