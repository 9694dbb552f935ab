#include "gui/controls.h"
#include "gui/fonts.h"
#include "gui/helpwindow.h"
#include "gui/mainwindow.h"
#include "gui/messagebox.h"
#include "gui/titlescreen.h"

#include "logic/highscoretable.h"

#include "playfolder.h"
#include "seams.h"
#include "windows.h"

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
const QString HelpFile = QStringLiteral("ガルトラン.txt");

// A help window as the Help menu opens it.
HelpWindow *showHelp() {
    HelpWindow *window = HelpWindow::openHelp();
    if (window)
        window->comeForward();
    return window;
}

QPlainTextEdit *textBox(HelpWindow *window) {
    return child<QPlainTextEdit>(window, "textBox");
}

QList<HelpWindow *> helpWindows() {
    QList<HelpWindow *> found;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *form = qobject_cast<HelpWindow *>(widget))
            found << form;
    return found;
}
} // namespace

class TestHelp : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void theWindowIsLaidOutInTwipsInAJapaneseFont();
    void theBoxShowsTheFileAsItIs_data();
    void theBoxShowsTheFileAsItIs();
    void theShippedHelpTextIsShownWhole();
    void anUnreadableFileIsToldAndOpensNoWindow_data();
    void anUnreadableFileIsToldAndOpensNoWindow();
    void helpFromTheMainWindowLeavesTheGameAsItWas();
    void closingTheMainWindowEndsTheGameWithTheHelpOpen();

private:
    // The main window as the title screen hands it over, two ticks after OK.
    MainWindow *handOver();
    void closeEverything();

    std::unique_ptr<PlayFolder> folder;
    HighScoreTable table;
    ScriptedRandom random;
    RecordedSounds sounds;
    QStringList messages;
};

void TestHelp::initTestCase() {
    installFontSubstitutions();
}

void TestHelp::init() {
    folder = std::make_unique<PlayFolder>(QStringList{QStringLiteral("hyo.txt")});
    messages.clear();
    setMessageHandler([this](const Message &m) { messages << m.text; });
}

void TestHelp::cleanup() {
    closeEverything();
    setMessageHandler({});
    folder.reset();
}

void TestHelp::closeEverything() {
    QList<QPointer<QWidget>> windows;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->isWindow() && !widget->parentWidget())
            windows << widget;
    for (QWidget *widget : windows)
        if (widget)
            widget->close();
    for (const QPointer<QWidget> &widget : windows)
        QTRY_VERIFY(widget.isNull());
}

MainWindow *TestHelp::handOver() {
    auto *title = new TitleScreen(table, random, sounds);
    title->show();
    title->handOverTick();
    title->handOverTick();
    return openWindow<MainWindow>();
}

// The window's controls sit where the game places them, and its texts resolve to an
// installed Japanese Gothic rather than a fallback without kana.
void TestHelp::theWindowIsLaidOutInTwipsInAJapaneseFont() {
    folder->write(HelpFile, "");
    HelpWindow *form = showHelp();
    QVERIFY(form);
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QCOMPARE(form->windowTitle(), QStringLiteral("ガルトラン"));
    QCOMPARE(form->size(), QSize(336, 414));
    QCOMPARE(form->pos(), QPoint(184, 100));
    QCOMPARE(child<QPushButton>(form, "backButton")->text(), QStringLiteral("ゲームに戻る"));
    QCOMPARE(child<QPushButton>(form, "backButton")->geometry(), QRect(0, 0, 335, 19));
    QCOMPARE(textBox(form)->geometry(), QRect(0, 21, 335, 391));
    QCOMPARE(form->focusWidget(), child<QPushButton>(form, "backButton"));
    QVERIFY(!textBox(form)->isReadOnly());
    QCOMPARE(textBox(form)->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(child<QPushButton>(form, "backButton")->font().pointSizeF(), 9.0);
    QCOMPARE(textBox(form)->font().pointSizeF(), 9.75);
    for (QWidget *widget :
         QList<QWidget *>{form, child<QPushButton>(form, "backButton"), textBox(form)})
        QVERIFY2(QFontInfo(widget->font()).family().startsWith(QStringLiteral("IPA")),
                 qPrintable(QFontInfo(widget->font()).family()));
}

void TestHelp::theBoxShowsTheFileAsItIs_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines");

    QTest::newRow("an empty file gives an empty box") << QByteArray() << QString() << 1;
    // ソ and 表 end in the byte of a backslash; ｱ is a one-byte katakana.
    QTest::newRow("Shift-JIS characters stay whole")
        << QByteArray("\x83\x4b\x83\x8b\x83\x67\x83\x89\x83\x93 \x83\x5c\x95\x5c\xb1 HELP!")
        << QStringLiteral("ガルトラン ソ表ｱ HELP!") << 1;
    QTest::newRow("each CR LF is one line break")
        << QByteArray("\x88\xea\r\n\x93\xf1\r\n\r\n\x8e\x4f\r\n")
        << QStringLiteral("一\n二\n\n三\n") << 5;
    QTest::newRow("a lone LF breaks the line too")
        << QByteArray("a\nb\r\nc") << QStringLiteral("a\nb\nc") << 3;
}

// The help file is read character by character into the box, every Shift-JIS character
// intact and every line break of the file a line of the box.
void TestHelp::theBoxShowsTheFileAsItIs() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(int, lines);

    folder->write(HelpFile, bytes);
    HelpWindow *form = showHelp();
    QVERIFY(form);
    QCOMPARE(textBox(form)->toPlainText(), text);
    QCOMPARE(textBox(form)->document()->blockCount(), lines);
    QVERIFY(messages.isEmpty());
}

// The help text shipped with the game opens whole: its first and last lines are there and
// no byte was left undecoded.
void TestHelp::theShippedHelpTextIsShownWhole() {
    QVERIFY(QFile::copy(QStringLiteral(GARUTORAN_ASSETS "/") + HelpFile, HelpFile));
    const QByteArray bytes = folder->read(HelpFile);
    QVERIFY(!bytes.isEmpty());
    HelpWindow *form = showHelp();
    QVERIFY(form);
    const QString text = textBox(form)->toPlainText();
    QVERIFY(text.startsWith(QStringLiteral("ガルトラン　遊び方\n")));
    QVERIFY(text.contains(QStringLiteral("「クリア」を押してから「はじめ」を押してください。")));
    QVERIFY(!text.contains(QChar::ReplacementCharacter));
    QVERIFY(!text.contains(u'\r'));
    QCOMPARE(textBox(form)->document()->blockCount(), bytes.count("\r\n") + 1);
}

void TestHelp::anUnreadableFileIsToldAndOpensNoWindow_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing" << QStringLiteral("ありません");
    QTest::newRow("a folder of that name") << "folder" << QStringLiteral("フォルダー");
    QTest::newRow("not readable") << "locked" << QStringLiteral("許可がありません");
    QTest::newRow("a named pipe of that name")
        << "pipe" << QStringLiteral("普通のファイルではありません");
    QTest::newRow("larger than any help text")
        << "large"
        << QStringLiteral("ファイルが大きすぎて表示できません（4194304 バイトまでです）。");
}

// A help file that cannot be read is told in a message naming it and saying why; no help
// window opens.
void TestHelp::anUnreadableFileIsToldAndOpensNoWindow() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    if (kind == "folder") {
        QVERIFY(QDir().mkdir(HelpFile));
    } else if (kind == "large") {
        QFile file(HelpFile);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize((4 << 20) + 1));
    } else if (kind == "locked") {
        folder->write(HelpFile, "text");
        QFile::setPermissions(HelpFile, {});
        if (QFileInfo(HelpFile).isReadable())
            QSKIP("this user reads every file");
    }
    std::atomic<bool> answered = false;
    std::thread writer;
    if (kind == "pipe") {
        const QByteArray path = QFile::encodeName(QDir::current().filePath(HelpFile));
        QVERIFY(::mkfifo(path.constData(), 0600) == 0);
        // Should the reader wait for a writer, one comes after five seconds: the test then
        // fails instead of hanging.
        writer = std::thread([path, &answered] {
            for (int i = 0; i < 50 && !answered; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (answered)
                return;
            if (const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK); fd >= 0)
                ::close(fd);
        });
    }

    HelpWindow *shown = showHelp();
    answered = true;
    if (writer.joinable())
        writer.join();
    QCOMPARE(shown, nullptr);
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].contains(QStringLiteral("「ガルトラン.txt」を読み込めませんでした。")),
             qPrintable(messages[0]));
    QVERIFY2(messages[0].contains(reason), qPrintable(messages[0]));
    QVERIFY(helpWindows().isEmpty());
}

// Help from the running game's menu: a missing file is told and the game runs on untouched;
// a second Help brings the open window forward without reading again; after the window is
// closed, Help reads the file afresh.
void TestHelp::helpFromTheMainWindowLeavesTheGameAsItWas() {
    MainWindow *mainWindow = handOver();
    QVERIFY(mainWindow);
    QVERIFY(QTest::qWaitForWindowExposed(mainWindow));
    QTest::mouseClick(child(mainWindow, "startButton"), Qt::LeftButton);
    mainWindow->game().popUp();
    const QPoint civilian(child<Picture>(mainWindow, "civilian")->leftTwips(),
                          child<Picture>(mainWindow, "civilian")->topTwips());

    child<QAction>(mainWindow, "helpAction")->trigger();
    QCOMPARE(messages.size(), 1);
    QVERIFY(helpWindows().isEmpty());
    QCOMPARE(mainWindow->game().state(), Game::State::Running);
    QCOMPARE(mainWindow->game().popUps(), Integer(1));
    QVERIFY(mainWindow->game().popUpTimer().isEnabled());
    QVERIFY(!child<Picture>(mainWindow, "civilian")->isHidden());
    QCOMPARE(QPoint(child<Picture>(mainWindow, "civilian")->leftTwips(),
                    child<Picture>(mainWindow, "civilian")->topTwips()),
             civilian);

    folder->write(HelpFile, "\x88\xea");
    child<QAction>(mainWindow, "helpAction")->trigger();
    QCOMPARE(helpWindows().size(), 1);
    QPointer<HelpWindow> help = helpWindows().first();
    QVERIFY(QTest::qWaitForWindowActive(help));
    QCOMPARE(textBox(help)->toPlainText(), QStringLiteral("一"));

    textBox(help)->setPlainText(QStringLiteral("typed"));
    folder->write(HelpFile, "\x93\xf1");
    mainWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(mainWindow));
    child<QAction>(mainWindow, "helpAction")->trigger();
    QCOMPARE(helpWindows(), QList<HelpWindow *>{help});
    QVERIFY(QTest::qWaitForWindowActive(help));
    QCOMPARE(textBox(help)->toPlainText(), QStringLiteral("typed"));

    QTest::mouseClick(child<QPushButton>(help, "backButton"), Qt::LeftButton);
    QTRY_VERIFY(help.isNull());
    child<QAction>(mainWindow, "helpAction")->trigger();
    QCOMPARE(helpWindows().size(), 1);
    QCOMPARE(textBox(helpWindows().first())->toPlainText(), QStringLiteral("二"));
    QCOMPARE(messages.size(), 1);
    QCOMPARE(mainWindow->game().state(), Game::State::Running);
}

// The help window's button says "back to the game": without the game it must not linger.
void TestHelp::closingTheMainWindowEndsTheGameWithTheHelpOpen() {
    MainWindow *mainWindow = handOver();
    QVERIFY(mainWindow);
    folder->write(HelpFile, "\x88\xea");
    child<QAction>(mainWindow, "helpAction")->trigger();
    QCOMPARE(helpWindows().size(), 1);
    QTimer::singleShot(0, mainWindow, &QWidget::close);
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
    QCOMPARE(QCoreApplication::exec(), 0);
}

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
