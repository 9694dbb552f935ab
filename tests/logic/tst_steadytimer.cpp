#include "logic/steadytimer.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

class TestSteadyTimer : public QObject {
    Q_OBJECT
private slots:
    void aTimerWithoutIntervalOrDisabledStaysSilent();
    void aHandlerThatSwitchesItsTimerOffAndOnKeepsItTicking();
    void aTimerItsHandlerSwitchedOffStaysSilentInTheHandlersMessageBox();
};

void TestSteadyTimer::aTimerWithoutIntervalOrDisabledStaysSilent() {
    QObject owner;
    SteadyTimer timer(&owner);
    QSignalSpy ticks(&timer, &SteadyTimer::timeout);
    timer.setEnabled(true);
    QTest::qWait(60);
    QCOMPARE(ticks.count(), 0);
    timer.setInterval(10);
    QVERIFY(ticks.wait(1000));
    timer.setEnabled(false);
    ticks.clear();
    QTest::qWait(60);
    QCOMPARE(ticks.count(), 0);
}

void TestSteadyTimer::aHandlerThatSwitchesItsTimerOffAndOnKeepsItTicking() {
    // The game's handlers switch their own timer off and on again at every tick: it goes on
    // ticking, and stops once a handler leaves it off.
    QObject owner;
    SteadyTimer timer(&owner, 10);
    int ticks = 0;
    connect(&timer, &SteadyTimer::timeout, [&] {
        timer.setEnabled(false);
        if (++ticks < 3)
            timer.setEnabled(true);
    });
    timer.setEnabled(true);
    QTRY_COMPARE(ticks, 3);
    QVERIFY(!timer.isEnabled());
    QTest::qWait(60);
    QCOMPARE(ticks, 3);
}

void TestSteadyTimer::aTimerItsHandlerSwitchedOffStaysSilentInTheHandlersMessageBox() {
    // A handler that switches its timer off and then waits in a message box gets no further
    // tick while the box is up, nor after.
    QObject owner;
    SteadyTimer timer(&owner, 10);
    int ticks = 0;
    connect(&timer, &SteadyTimer::timeout, [&] {
        ++ticks;
        timer.setEnabled(false);
        QEventLoop box; // the message box's own loop
        QTimer::singleShot(100, &box, &QEventLoop::quit);
        box.exec();
    });
    timer.setEnabled(true);
    QTRY_COMPARE(ticks, 1);
    QTest::qWait(60);
    QCOMPARE(ticks, 1);
}

QTEST_GUILESS_MAIN(TestSteadyTimer)
#include "tst_steadytimer.moc"
