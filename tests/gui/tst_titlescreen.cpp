/*
 * Follows the title screen from its opening until the main window takes its place: OK fires the
 * shot and starts a timer, and the second tick opens the main window and gets rid of the title
 * screen. Two cases call handOverTick() themselves to step through this without waiting, and one
 * lets the timer run in real time. Every case starts from a freshly shown screen, and cleanup()
 * removes whichever of the two windows is left.
 */
#include "gui/controls.h"
#include "gui/mainwindow.h"
#include "gui/messagebox.h"
#include "gui/titlescreen.h"
#include "logic/highscoretable.h"
#include "logic/steadytimer.h"

#include "playfolder.h"
#include "seams.h"
#include "windows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {
// Null as long as the hand-over has not happened; the cases use this to tell the first tick from
// the second.
MainWindow *mainWindow() {
    return openWindow<MainWindow>();
}
} // namespace

class TestTitleScreen : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void theTitleScreenOpensWithTheNormalPortrait();
    void okFiresTheShotAndTheSecondTickHandsOver();
    void aSecondOkOnlyReplaysTheSound();
    void theMainWindowOpensAboutTwoSecondsAfterOk();

private:
    template <class T = QWidget> T *control(const char *name) const {
        return child<T>(form.data(), QLatin1String(name));
    }

    std::unique_ptr<PlayFolder> folder;
    HighScoreTable table;
    ScriptedRandom random;
    RecordedSounds sounds;
    // Turns null by itself when the title screen is deleted, so a case can watch for that and
    // cleanup() can delete it either way.
    QPointer<TitleScreen> form;
};

void TestTitleScreen::init() {
    folder = std::make_unique<PlayFolder>(
        QStringList{QStringLiteral("hyo.txt"), QStringLiteral("bakyun.wav")});
    setMessageHandler([](const Message &) {});
    // One test object serves all cases, so the shots of the case before would still be listed.
    sounds.played.clear();
    form = new TitleScreen(table, random, sounds);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
}

void TestTitleScreen::cleanup() {
    // Either pointer may be null here, which delete ignores. The windows go before the message
    // handler and the folder do.
    delete form;
    delete mainWindow();
    setMessageHandler({});
    folder.reset();
}

void TestTitleScreen::theTitleScreenOpensWithTheNormalPortrait() {
    QVERIFY(form->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(form->windowFlags() & Qt::WindowType_Mask, Qt::Tool); // kept out of the task bar
    QCOMPARE(form->palette().color(QPalette::Window), QColor(0, 255, 0));
    QCOMPARE(form->size(), QSize(419, 190));
    QTRY_VERIFY(!form->windowIcon().isNull()); // set once the first frame is out
    QVERIFY(control("portrait")->isVisible());
    QVERIFY(control("negative")->isHidden());
    QVERIFY(control("bulletHole")->isHidden());
    QVERIFY(!control<SteadyTimer>("handOverTimer")->isEnabled());
    QCOMPARE(control<SteadyTimer>("handOverTimer")->interval(), 1000);
    QCOMPARE(QApplication::focusWidget(), control("okButton"));
    QCOMPARE(control<QLabel>("title")->text(), QStringLiteral("ガルトラン"));
    QCOMPARE(control<QLabel>("version")->text(), QStringLiteral("Ver 1.2"));
}

void TestTitleScreen::okFiresTheShotAndTheSecondTickHandsOver() {
    QTest::mouseClick(control("okButton"), Qt::LeftButton);
    QCOMPARE(sounds.played, QStringList{QStringLiteral("bakyun.wav")});
    QVERIFY(control("negative")->isVisible());
    QVERIFY(control("portrait")->isHidden());
    QVERIFY(control("bulletHole")->isVisible());
    QVERIFY(control<SteadyTimer>("handOverTimer")->isEnabled());

    // The timer is running as well, with an interval of 1000 ms, so the count holds only while
    // these calls come before its own first tick.
    form->handOverTick();
    QVERIFY(mainWindow() == nullptr);
    QVERIFY(form->isVisible());

    form->handOverTick();
    QVERIFY(mainWindow() != nullptr);
    QVERIFY(mainWindow()->isVisible());
    QVERIFY(form->isHidden());
    QVERIFY(!control<SteadyTimer>("handOverTimer")->isEnabled());
    // The screen could still be asked whether it is hidden just above, so its deletion comes
    // later, from the event loop that this line keeps turning.
    QTRY_VERIFY(form.isNull()); // unloaded for good
}

void TestTitleScreen::aSecondOkOnlyReplaysTheSound() {
    QTest::mouseClick(control("okButton"), Qt::LeftButton);
    form->handOverTick();
    QTest::mouseClick(control("okButton"), Qt::LeftButton);
    QCOMPARE(sounds.played, QStringList(2, QStringLiteral("bakyun.wav")));
    // The second OK neither counts as a tick nor sets the count back: one more tick is enough to
    // hand over.
    QCOMPARE(form->ticks(), 1);
    QVERIFY(control("negative")->isVisible() && control("bulletHole")->isVisible());
    QVERIFY(mainWindow() == nullptr);
    form->handOverTick();
    QVERIFY(mainWindow() != nullptr);
}

void TestTitleScreen::theMainWindowOpensAboutTwoSecondsAfterOk() {
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(control("okButton"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(mainWindow() != nullptr, 5000);
    // Two ticks of 1000 ms make about 2000; the bound leaves 100 ms for a timer that fires a
    // little early.
    QVERIFY2(clock.elapsed() >= 1900, qPrintable(QString::number(clock.elapsed())));
    QTRY_VERIFY(form.isNull());
}

QTEST_MAIN(TestTitleScreen)
#include "tst_titlescreen.moc"
