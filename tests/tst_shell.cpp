/*
 * Drives the title screen through its hand-over to the main window. A click on Command1 starts
 * Timer1, whose first tick changes no window and whose second opens Form1 and hides Form2, which
 * is then destroyed. Two tests call the tick handler directly, and the last lets the real timer
 * run. init and cleanup give each test a new folder and title form.
 */
#include "game/form1.h"
#include "runtime/msgbox.h"
#include "runtime/sound.h"
#include "shell/form2.h"

#include "playfolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {
// Searches the application's top-level widgets because the tests hold no pointer to the main
// window; null means it has not been opened.
Form1 *mainWindow() {
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *form1 = qobject_cast<Form1 *>(widget))
            return form1;
    return nullptr;
}
} // namespace

class TestShell : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void theTitleScreenOpensWithTheNormalPortrait();
    void okFiresTheShotAndTheSecondTickHandsOver();
    void aSecondOkOnlyReplaysTheSound();
    void theMainWindowOpensAboutTwoSecondsAfterOk();

private:
    std::unique_ptr<PlayFolder> folder;
    // Becomes null by itself when the form is destroyed, which is how the tests see the unload.
    QPointer<Form2> form;
};

void TestShell::init() {
    folder = std::make_unique<PlayFolder>(
        QStringList{QStringLiteral("hyo.txt"), QStringLiteral("bakyun.wav")});
    rt::setMsgBoxHandler([](const QString &) {});
    form = new Form2;
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
}

void TestShell::cleanup() {
    // Deleting is harmless in either case: both pointers are null when that window is already gone
    // or was never opened.
    delete form;
    delete mainWindow();
    rt::setMsgBoxHandler({});
    folder.reset();
}

void TestShell::theTitleScreenOpensWithTheNormalPortrait() {
    QVERIFY(form->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(form->windowFlags() & Qt::WindowType_Mask, Qt::Tool); // kept out of the task bar
    QCOMPARE(form->palette().color(QPalette::Window), QColor(0, 255, 0));
    QCOMPARE(form->size(), QSize(419, 190));
    QVERIFY(!form->windowIcon().isNull());
    QVERIFY(form->Image1[0]->isVisible());
    QVERIFY(form->Image1[1]->isHidden());
    QVERIFY(form->Image2->isHidden());
    QVERIFY(!form->Timer1->Enabled());
    QCOMPARE(form->Timer1->Interval(), 1000);
    QCOMPARE(QApplication::focusWidget(), form->Command1);
    QCOMPARE(form->Label1->text(), QStringLiteral("ガルトラン"));
    QCOMPARE(form->Label2->text(), QStringLiteral("Ver 1.2"));
}

void TestShell::okFiresTheShotAndTheSecondTickHandsOver() {
    QTest::mouseClick(form->Command1, Qt::LeftButton);
    QCOMPARE(rt::lastSoundRequested(), QStringLiteral("bakyun.wav"));
    QVERIFY(form->Image1[1]->isVisible());
    QVERIFY(form->Image1[0]->isHidden());
    QVERIFY(form->Image2->isVisible());
    QVERIFY(form->Timer1->Enabled());

    form->Timer1_Timer();
    QVERIFY(mainWindow() == nullptr);
    QVERIFY(form->isVisible());

    form->Timer1_Timer();
    QVERIFY(mainWindow() != nullptr);
    QVERIFY(mainWindow()->isVisible());
    QVERIFY(form->isHidden());
    QVERIFY(!form->Timer1->Enabled());
    // The form was still readable just above, so its deletion comes later; this waits with the
    // event loop running.
    QTRY_VERIFY(form.isNull()); // unloaded for good
}

void TestShell::aSecondOkOnlyReplaysTheSound() {
    QTest::mouseClick(form->Command1, Qt::LeftButton);
    form->Timer1_Timer();
    // Overwrites the last requested sound, so the comparison below passes only if the second click
    // requests bakyun.wav again.
    rt::playSound(QStringLiteral("other.wav"));
    QTest::mouseClick(form->Command1, Qt::LeftButton);
    QCOMPARE(rt::lastSoundRequested(), QStringLiteral("bakyun.wav"));
    // The count stays at 1 after the second click, so the next tick is still the one that opens
    // the main window.
    QCOMPARE(form->ticks, 1);
    QVERIFY(form->Image1[1]->isVisible() && form->Image2->isVisible());
    QVERIFY(mainWindow() == nullptr);
    form->Timer1_Timer();
    QVERIFY(mainWindow() != nullptr);
}

void TestShell::theMainWindowOpensAboutTwoSecondsAfterOk() {
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(form->Command1, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(mainWindow() != nullptr, 5000);
    // Two 1000 ms intervals make 2000 ms; the bound leaves 100 ms for ticks that fire early.
    QVERIFY2(clock.elapsed() >= 1900, qPrintable(QString::number(clock.elapsed())));
    QTRY_VERIFY(form.isNull());
}

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
