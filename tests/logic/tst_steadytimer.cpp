#include "logic/steadytimer.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

class TestSteadyTimer : public QObject {
    Q_OBJECT
private slots:
    void aTimerWithoutIntervalOrDisabledStaysSilent();
    void aHandlerThatSwitchesItsTimerOffAndOnKeepsItTicking();
    void aSlowHandlerDoesNotPushBackTheTicksAfterIt();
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

void TestSteadyTimer::aSlowHandlerDoesNotPushBackTheTicksAfterIt() {
    // A handler that takes a while before it switches its timer off and on again: the next
    // tick is due one interval after this one was, not after the handler is done. Only a
    // handler that ends a whole interval late starts the timer afresh.
    constexpr qint64 IntervalNs = 50'000'000;
    QObject owner;
    SteadyTimer timer(&owner, 50);
    QList<qint64> due, done;
    connect(&timer, &SteadyTimer::timeout, [&] {
        due << timer.dueAt();
        QThread::msleep(10);
        timer.setEnabled(false);
        if (due.size() < 8)
            timer.setEnabled(true);
        done << QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs();
    });
    timer.setEnabled(true);
    QTRY_COMPARE_WITH_TIMEOUT(due.size(), 8, 10000);
    int onTime = 0;
    for (int i = 0; i + 1 < due.size(); ++i) {
        if (done[i] >= due[i] + IntervalNs)
            continue;
        ++onTime;
        QCOMPARE(due[i + 1] - due[i], IntervalNs);
    }
    QVERIFY(onTime > 0);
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
