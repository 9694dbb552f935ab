#include "gui/mainwindow.h"
#include "gui/messagebox.h"
#include "gui/sound.h"
#include "gui/titlescreen.h"

#include "logic/highscoretable.h"

#include "playfolder.h"
#include "scriptedrandom.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {
MainWindow *mainWindow() {
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<MainWindow *>(widget))
            return window;
    return nullptr;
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
    std::unique_ptr<PlayFolder> folder;
    HighScoreTable table;
    ScriptedRandom random;
    QPointer<TitleScreen> form;
};

void TestTitleScreen::init() {
    folder = std::make_unique<PlayFolder>(
        QStringList{QStringLiteral("hyo.txt"), QStringLiteral("bakyun.wav")});
    setMessageHandler([](const Message &) {});
    form = new TitleScreen(table, random);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
}

void TestTitleScreen::cleanup() {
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
    QVERIFY(!form->windowIcon().isNull());
    QVERIFY(form->portrait->isVisible());
    QVERIFY(form->negative->isHidden());
    QVERIFY(form->bulletHole->isHidden());
    QVERIFY(!form->handOverTimer->isEnabled());
    QCOMPARE(form->handOverTimer->interval(), 1000);
    QCOMPARE(QApplication::focusWidget(), form->okButton);
    QCOMPARE(form->title->text(), QStringLiteral("ガルトラン"));
    QCOMPARE(form->version->text(), QStringLiteral("Ver 1.2"));
}

void TestTitleScreen::okFiresTheShotAndTheSecondTickHandsOver() {
    QTest::mouseClick(form->okButton, Qt::LeftButton);
    QCOMPARE(lastSoundRequested(), QStringLiteral("bakyun.wav"));
    QVERIFY(form->negative->isVisible());
    QVERIFY(form->portrait->isHidden());
    QVERIFY(form->bulletHole->isVisible());
    QVERIFY(form->handOverTimer->isEnabled());

    form->handOverTick();
    QVERIFY(mainWindow() == nullptr);
    QVERIFY(form->isVisible());

    form->handOverTick();
    QVERIFY(mainWindow() != nullptr);
    QVERIFY(mainWindow()->isVisible());
    QVERIFY(form->isHidden());
    QVERIFY(!form->handOverTimer->isEnabled());
    QTRY_VERIFY(form.isNull()); // unloaded for good
}

void TestTitleScreen::aSecondOkOnlyReplaysTheSound() {
    QTest::mouseClick(form->okButton, Qt::LeftButton);
    form->handOverTick();
    playSound(QStringLiteral("other.wav"));
    QTest::mouseClick(form->okButton, Qt::LeftButton);
    QCOMPARE(lastSoundRequested(), QStringLiteral("bakyun.wav"));
    QCOMPARE(form->ticks(), 1);
    QVERIFY(form->negative->isVisible() && form->bulletHole->isVisible());
    QVERIFY(mainWindow() == nullptr);
    form->handOverTick();
    QVERIFY(mainWindow() != nullptr);
}

void TestTitleScreen::theMainWindowOpensAboutTwoSecondsAfterOk() {
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(form->okButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(mainWindow() != nullptr, 5000);
    QVERIFY2(clock.elapsed() >= 1900, qPrintable(QString::number(clock.elapsed())));
    QTRY_VERIFY(form.isNull());
}

QTEST_MAIN(TestTitleScreen)
#include "tst_titlescreen.moc"
