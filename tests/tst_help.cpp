#include "game/form1.h"
#include "runtime/fonts.h"
#include "runtime/msgbox.h"
#include "runtime/random.h"
#include "shell/form2.h"
#include "shell/form4.h"

#include "playfolder.h"

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
const QString HelpFile = QStringLiteral("ガルトラン.txt");

QList<Form4 *> helpWindows() {
    QList<Form4 *> found;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *form = qobject_cast<Form4 *>(widget))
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

private:
    // The main window as the title screen hands it over, two ticks after OK.
    Form1 *handOver();
    void closeEverything();

    std::unique_ptr<PlayFolder> folder;
    QStringList messages;
};

void TestHelp::initTestCase() {
    rt::installFontSubstitutions();
}

void TestHelp::init() {
    folder = std::make_unique<PlayFolder>(QStringList{QStringLiteral("hyo.txt")});
    messages.clear();
    rt::setMsgBoxHandler([this](const rt::Message &m) { messages << m.text; });
    rt::setRandomSource([] { return 0.5f; });
}

void TestHelp::cleanup() {
    closeEverything();
    rt::setMsgBoxHandler({});
    rt::setRandomSource({});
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

Form1 *TestHelp::handOver() {
    auto *form2 = new Form2;
    form2->show();
    form2->Timer1_Timer();
    form2->Timer1_Timer();
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *form1 = qobject_cast<Form1 *>(widget))
            return form1;
    return nullptr;
}

// The window's controls sit where the game places them, and its texts resolve to an
// installed Japanese Gothic rather than a fallback without kana.
void TestHelp::theWindowIsLaidOutInTwipsInAJapaneseFont() {
    folder->write(HelpFile, "");
    Form4 *form = Form4::Show();
    QVERIFY(form);
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QCOMPARE(form->windowTitle(), QStringLiteral("ガルトラン"));
    QCOMPARE(form->size(), QSize(336, 414));
    QCOMPARE(form->pos(), QPoint(184, 100));
    QCOMPARE(form->Command1->text(), QStringLiteral("ゲームに戻る"));
    QCOMPARE(form->Command1->geometry(), QRect(0, 0, 335, 19));
    QCOMPARE(form->Text1->geometry(), QRect(0, 21, 335, 391));
    QCOMPARE(form->focusWidget(), form->Command1);
    QVERIFY(!form->Text1->isReadOnly());
    QCOMPARE(form->Text1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(form->Command1->font().pointSizeF(), 9.0);
    QCOMPARE(form->Text1->font().pointSizeF(), 9.75);
    for (QWidget *widget : QList<QWidget *>{form, form->Command1, form->Text1})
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
    Form4 *form = Form4::Show();
    QVERIFY(form);
    QCOMPARE(form->Text1->toPlainText(), text);
    QCOMPARE(form->Text1->document()->blockCount(), lines);
    QVERIFY(messages.isEmpty());
}

// The help text shipped with the game opens whole: its first and last lines are there and
// no byte was left undecoded.
void TestHelp::theShippedHelpTextIsShownWhole() {
    QVERIFY(QFile::copy(QStringLiteral(GARUTORAN_ASSETS "/") + HelpFile, HelpFile));
    const QByteArray bytes = folder->read(HelpFile);
    QVERIFY(!bytes.isEmpty());
    Form4 *form = Form4::Show();
    QVERIFY(form);
    const QString text = form->Text1->toPlainText();
    QVERIFY(text.startsWith(QStringLiteral("ガルトラン　遊び方\n")));
    QVERIFY(text.contains(QStringLiteral("「クリア」を押してから「はじめ」を押してください。")));
    QVERIFY(!text.contains(QChar::ReplacementCharacter));
    QVERIFY(!text.contains(u'\r'));
    QCOMPARE(form->Text1->document()->blockCount(), bytes.count("\r\n") + 1);
}

void TestHelp::anUnreadableFileIsToldAndOpensNoWindow_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing" << QStringLiteral("ありません");
    QTest::newRow("a folder of that name") << "folder" << QStringLiteral("フォルダー");
    QTest::newRow("not readable") << "locked" << QStringLiteral("許可がありません");
    QTest::newRow("a named pipe of that name")
        << "pipe" << QStringLiteral("普通のファイルではありません");
}

// A help file that cannot be read is told in a message naming it and saying why; no help
// window opens.
void TestHelp::anUnreadableFileIsToldAndOpensNoWindow() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    if (kind == "folder") {
        QVERIFY(QDir().mkdir(HelpFile));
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

    Form4 *shown = Form4::Show();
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
    Form1 *form1 = handOver();
    QVERIFY(form1);
    QVERIFY(QTest::qWaitForWindowExposed(form1));
    QTest::mouseClick(form1->Command1, Qt::LeftButton);
    form1->Timer1_Timer();
    const QPoint civilian(form1->Image3->Left(), form1->Image3->Top());

    form1->mnusetumei->trigger();
    QCOMPARE(messages.size(), 1);
    QVERIFY(helpWindows().isEmpty());
    QCOMPARE(form1->started, rt::Integer(1));
    QCOMPARE(form1->pops, rt::Integer(1));
    QVERIFY(form1->Timer1->Enabled());
    QVERIFY(!form1->Image3->isHidden());
    QCOMPARE(QPoint(form1->Image3->Left(), form1->Image3->Top()), civilian);

    folder->write(HelpFile, "\x88\xea");
    form1->mnusetumei->trigger();
    QCOMPARE(helpWindows().size(), 1);
    QPointer<Form4> help = helpWindows().first();
    QVERIFY(QTest::qWaitForWindowActive(help));
    QCOMPARE(help->Text1->toPlainText(), QStringLiteral("一"));

    help->Text1->setPlainText(QStringLiteral("typed"));
    folder->write(HelpFile, "\x93\xf1");
    form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form1));
    form1->mnusetumei->trigger();
    QCOMPARE(helpWindows(), QList<Form4 *>{help});
    QVERIFY(QTest::qWaitForWindowActive(help));
    QCOMPARE(help->Text1->toPlainText(), QStringLiteral("typed"));

    QTest::mouseClick(help->Command1, Qt::LeftButton);
    QTRY_VERIFY(help.isNull());
    form1->mnusetumei->trigger();
    QCOMPARE(helpWindows().size(), 1);
    QCOMPARE(helpWindows().first()->Text1->toPlainText(), QStringLiteral("二"));
    QCOMPARE(messages.size(), 1);
    QCOMPARE(form1->started, rt::Integer(1));
}

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
