/*
 * Checks the runtime layer that game code stands on: storing numbers into Integer, turning text
 * into numbers and back, Shift-JIS files, random draws, controls measured in twips, timers, fonts
 * and the way an uncaught error ends the program. QTest runs the slots one after another in a
 * single process, so a test that replaces the global random source has to put it back. The last
 * test starts this same executable again with TST_RUNTIME_THROW set; main then runs a small
 * failing program instead of the tests, because the error ends the process it occurs in.
 */
#include "runtime/controls.h"
#include "runtime/fonts.h"
#include "runtime/integer.h"
#include "runtime/msgbox.h"
#include "runtime/random.h"
#include "runtime/runtimeerror.h"
#include "runtime/textfile.h"
#include "runtime/timer.h"

#include "playfolder.h"

#include <QEventLoop>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <limits>

using namespace rt;

// QTest runs the private slots in the order they are declared. A slot ending in _data is no test
// of its own: it fills the rows for the slot of the same name without the ending, which then runs
// once per row and picks up its values with QFETCH.
class TestRuntime : public QObject {
    Q_OBJECT
private slots:
    void storingIntoAnIntegerRoundsHalfToEven_data();
    void storingIntoAnIntegerRoundsHalfToEven();
    void storingOutsideTheIntegerRangeIsAnOverflow_data();
    void storingOutsideTheIntegerRangeIsAnOverflow();
    void floorGoesDownAlsoBelowZero();
    void theNumberAtTheStartOfATextIsRead_data();
    void theNumberAtTheStartOfATextIsRead();
    void scoreTextHasALeadingSpaceFromZeroUp_data();
    void scoreTextHasALeadingSpaceFromZeroUp();
    void randomDrawsStayBelowOne();
    void aRandomSourceReplacesTheGenerator();

    void shiftJisDecodesTwoByteCharactersAndMarksBadBytes_data();
    void shiftJisDecodesTwoByteCharactersAndMarksBadBytes();
    void shiftJisEncodingSaysWhenACharacterCannotBeHeld();
    void aTwoByteCharacterIsReadAsOne();
    void openingAMissingFileIsARuntimeError();

    void aHiddenImageLetsClicksThroughToTheContainer();
    void mouseMovesArriveInTwipsFromTheInnerCorner();
    void aPictureBoxReportsItsInnerSize();
    void aTimerWithoutIntervalOrDisabledStaysSilent();
    void aHandlerThatSwitchesItsTimerOffAndOnKeepsItTicking();
    void aTimerItsHandlerSwitchedOffStaysSilentInTheHandlersMessageBox();
    void theGamesFaceIsAJapaneseProportionalGothic();
    void aFitLabelNarrowsOnlyACaptionTooWideForIt();
    void anUnhandledRuntimeErrorShowsItsMessageAndEndsTheProgram();
};

void TestRuntime::storingIntoAnIntegerRoundsHalfToEven_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("stored");
    QTest::newRow("0.5") << 0.5 << 0;
    QTest::newRow("1.5") << 1.5 << 2;
    QTest::newRow("2.5") << 2.5 << 2;
    QTest::newRow("-0.5") << -0.5 << 0;
    QTest::newRow("-1.5") << -1.5 << -2;
    QTest::newRow("2.4999") << 2.4999 << 2;
    // 1500 - 172.5 is 1327.5, a tie that goes up to the even 1328, while 1515 - 172.5 is 1342.5
    // and goes down to the even 1342. Truncating would give 1327 for the first, rounding halves up
    // 1343 for the second.
    QTest::newRow("mark at 1500") << 1500 - 172.5 << 1328;
    QTest::newRow("mark at 1515") << 1515 - 172.5 << 1342;
    // The range applies after rounding: 32767.4 becomes 32767 and -32768.5 ties to the even
    // -32768, so both are stored although they lie outside -32768 to 32767 as written.
    QTest::newRow("top end") << 32767.4 << 32767;
    QTest::newRow("bottom end, tie to even") << -32768.5 << -32768;
}

void TestRuntime::storingIntoAnIntegerRoundsHalfToEven() {
    QFETCH(double, value);
    QFETCH(int, stored);
    QCOMPARE(int(CInt(value)), stored);
}

void TestRuntime::storingOutsideTheIntegerRangeIsAnOverflow_data() {
    QTest::addColumn<double>("value");
    QTest::newRow("32768") << 32768.0;
    QTest::newRow("32767.5 rounds up to 32768") << 32767.5;
    QTest::newRow("-32769") << -32769.0;
    QTest::newRow("1e9") << 1e9;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    // NaN is false in every ordered comparison, so a range check written as value < -32768 or
    // value > 32767 would let it through.
    QTest::newRow("not a number") << std::nan("");
}

void TestRuntime::storingOutsideTheIntegerRangeIsAnOverflow() {
    QFETCH(double, value);
    try {
        CInt(value);
        // Reached only if CInt returns without throwing; without this line such a return would
        // pass the test.
        QFAIL("no overflow raised");
    } catch (const RuntimeError &error) {
        QCOMPARE(error.code(), RuntimeError::Overflow);
    }
}

void TestRuntime::floorGoesDownAlsoBelowZero() {
    QCOMPARE(Int(2.9), 2.0);
    // Cutting off the fraction would give 0 here, the floor is -1. The next value is just under 10
    // and must stay 9, the highest number a draw below 1 may lead to.
    QCOMPARE(Int(-0.5), -1.0);
    QCOMPARE(Int(0.999999f * 10), 9.0);
}

void TestRuntime::theNumberAtTheStartOfATextIsRead_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("number");
    QTest::newRow("score text") << " 96" << 96.0;
    QTest::newRow("negative") << "-5" << -5.0;
    QTest::newRow("plus sign") << "+7" << 7.0;
    QTest::newRow("trailing text") << "  42abc" << 42.0;
    QTest::newRow("decimal") << "3.5" << 3.5;
    QTest::newRow("exponent") << "1e3x" << 1000.0;
    // An e belongs to the number only when digits follow it. Here the reading falls back to the 1
    // in front, whereas 1e3x takes the exponent and stops at the x.
    QTest::newRow("exponent without digits") << "1e" << 1.0;
    QTest::newRow("no number") << "abc" << 0.0;
    QTest::newRow("lone point") << "." << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("full-width digits are no number") << "９６" << 0.0;
}

void TestRuntime::theNumberAtTheStartOfATextIsRead() {
    QFETCH(QString, text);
    QFETCH(double, number);
    QCOMPARE(Val(text), number);
}

void TestRuntime::scoreTextHasALeadingSpaceFromZeroUp_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0 << " 0";
    QTest::newRow("96") << 96 << " 96";
    QTest::newRow("-5") << -5 << "-5";
    QTest::newRow("lowest") << -32768 << "-32768";
    QTest::newRow("highest") << 32767 << " 32767";
}

void TestRuntime::scoreTextHasALeadingSpaceFromZeroUp() {
    QFETCH(int, value);
    QFETCH(QString, text);
    QCOMPARE(Str(Integer(value)), text);
}

void TestRuntime::randomDrawsStayBelowOne() {
    // Every pop-up reseeds from the clock; no seed may ever give r = 1, or floor(r * 10)
    // would make an eleventh pop-up.
    float lowest = 1, highest = 0;
    // 50 seedings of 2000 draws give 100000 values. With an even spread some of them fall below
    // 0.01 and above 0.99 practically for certain, so the checks after the loop catch a generator
    // that is stuck in a part of the range.
    for (int seeding = 0; seeding < 50; ++seeding) {
        Randomize();
        for (int i = 0; i < 2000; ++i) {
            const float r = Rnd();
            lowest = std::min(lowest, r);
            highest = std::max(highest, r);
            QVERIFY(r >= 0.0f && r < 1.0f);
        }
    }
    QVERIFY(lowest < 0.01f);
    QVERIFY(highest > 0.99f);
}

void TestRuntime::aRandomSourceReplacesTheGenerator() {
    setRandomSource([] { return 0.25f; });
    const float r = Rnd();
    // A failing QCOMPARE returns from the test at once, so the generator is restored before the
    // comparison. The other way round, a failure would leave later tests drawing 0.25.
    setRandomSource({});
    QCOMPARE(r, 0.25f);
}

void TestRuntime::shiftJisDecodesTwoByteCharactersAndMarksBadBytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("katakana") << QByteArray("\x83\x4b\x83\x8b\x83\x67\x83\x89\x83\x93")
                              << QStringLiteral("ガルトラン");
    QTest::newRow("half-width kana and ascii") << QByteArray("A\xb1\xb2") << QStringLiteral("Aｱｲ");
    QTest::newRow("CR LF kept") << QByteArray("a\r\nb") << QStringLiteral("a\r\nb");
    QTest::newRow("lone lead byte at the end") << QByteArray("a\x81") << QStringLiteral("a\uFFFD");
    // A space cannot be the second byte of a pair, so only 0x81 is marked and the space is read
    // again as a character of its own. Consuming both would lose it, just as it could swallow a
    // comma or a quote in a file.
    QTest::newRow("lead byte before a space") << QByteArray("\x81 b") << QStringLiteral("\uFFFD b");
    QTest::newRow("byte outside the code page") << QByteArray("\xff") << QStringLiteral("\uFFFD");
    // The length is given because the constructor without it stops at the first NUL and would hold
    // just the a.
    QTest::newRow("NUL") << QByteArray("a\0b", 3) << QString(QStringLiteral("a") + QChar(0) + u'b');
}

void TestRuntime::shiftJisDecodesTwoByteCharactersAndMarksBadBytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(fromShiftJis(bytes), text);
}

void TestRuntime::shiftJisEncodingSaysWhenACharacterCannotBeHeld() {
    bool ok = false;
    QCOMPARE(toShiftJis(QStringLiteral("髙ｱ,"), &ok), QByteArray("\xfb\xfc\xb1,"));
    QVERIFY(ok);
    // ok is still true from the call before, so the check also shows that toShiftJis sets it to
    // false rather than leaving it alone.
    toShiftJis(QStringLiteral("a😀"), &ok);
    QVERIFY(!ok);
}

void TestRuntime::aTwoByteCharacterIsReadAsOne() {
    PlayFolder folder;
    // The literal is split after \x7b because a hex escape takes in every hex digit that follows,
    // and the letter a is one. The seven bytes must come out as five characters: two pairs, then
    // a, CR and LF singly.
    folder.write(QStringLiteral("t.txt"), QByteArray("\x93\xfa\x96\x7b"
                                                     "a\r\n"));
    InputFile file(QStringLiteral("t.txt"));
    QStringList characters;
    while (!file.atEnd())
        characters << file.readChar();
    QCOMPARE(characters,
             (QStringList{QStringLiteral("日"), QStringLiteral("本"), "a", "\r", "\n"}));
}

void TestRuntime::openingAMissingFileIsARuntimeError() {
    PlayFolder folder;
    try {
        InputFile file(QStringLiteral("missing.txt"));
        QFAIL("no error raised");
    } catch (const RuntimeError &error) {
        QCOMPARE(error.code(), RuntimeError::FileNotFound);
        QVERIFY(error.message().contains(QStringLiteral("missing.txt")));
    }
}

void TestRuntime::aHiddenImageLetsClicksThroughToTheContainer() {
    QWidget window;
    PictureBox box(&window);
    box.setGeometryTwips(90, 765, 8745, 5100);
    Image image(&box, QPixmap(10, 10));
    image.setGeometryTwips(1500, 1500, 570, 1035);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy boxClicks(&box, &Control::Click), imageClicks(&image, &Control::Click);

    // Clicks go where a player's would: to the widget under the point.
    const QPoint onImage = box.mapTo(&window, image.geometry().center());
    // The target is looked up afresh at each click because childAt skips hidden widgets: first it
    // finds the image, after hide() the box beneath. The box stands at pixel (6, 51) and the image
    // at (101, 101) inside it, 38 by 69 large, so the point is (125, 186) in the window.
    auto clickAt = [&] {
        QWidget *target = window.childAt(onImage);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&window, onImage));
    };
    clickAt();
    QCOMPARE(imageClicks.count(), 1);
    QCOMPARE(boxClicks.count(), 0);

    image.hide();
    clickAt();
    QCOMPARE(boxClicks.count(), 1);
    QCOMPARE(imageClicks.count(), 1);
}

void TestRuntime::mouseMovesArriveInTwipsFromTheInnerCorner() {
    QWidget window;
    PictureBox box(&window);
    box.setGeometryTwips(90, 765, 8745, 5100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy moves(&box, &Control::MouseMove);
    // One pixel of border: the pixel at (101, 51) of the box is (100, 50) of its inner area.
    QMouseEvent move(QEvent::MouseMove, QPointF(101, 51), box.mapToGlobal(QPointF(101, 51)),
                     Qt::NoButton, Qt::NoButton, Qt::ShiftModifier);
    QApplication::sendEvent(&box, &move);
    QCOMPARE(moves.count(), 1);
    const QList<QVariant> args = moves.takeFirst();
    // The arguments are button, shift state, X and Y. A pixel is 15 twips, so inner pixel (100,
    // 50) arrives as 1500 and 750. No button is down, hence 0, and the Shift key gives 1.
    QCOMPARE(args[0].toInt(), 0);
    QCOMPARE(args[1].toInt(), 1);
    QCOMPARE(args[2].toFloat(), 1500.0f);
    QCOMPARE(args[3].toFloat(), 750.0f);
}

void TestRuntime::aPictureBoxReportsItsInnerSize() {
    QWidget window;
    PictureBox box(&window);
    box.setGeometryTwips(90, 765, 8745, 5100);
    QCOMPARE(box.geometry(), QRect(6, 51, 583, 340));
    // The border takes one pixel, or 15 twips, on each side, hence 30 less than the outer size.
    // Children are placed from the inner corner, so the image at 0, 0 sits at pixel (1, 1) of the
    // box.
    QCOMPARE(box.ScaleWidth(), 8745 - 30);
    QCOMPARE(box.ScaleHeight(), 5100 - 30);
    Image image(&box, QPixmap(1, 1));
    image.setGeometryTwips(0, 0, 570, 1035);
    QCOMPARE(image.geometry(), QRect(1, 1, 38, 69));
}

void TestRuntime::aTimerWithoutIntervalOrDisabledStaysSilent() {
    QObject owner;
    rt::Timer timer(&owner);
    QSignalSpy ticks(&timer, &rt::Timer::timeout);
    // Enabling alone must not start the ticking; a plain QTimer with an interval of 0 would fire
    // at each pass of the event loop. Giving the enabled timer an interval is then enough to start
    // it.
    timer.setEnabled(true);
    QTest::qWait(60);
    QCOMPARE(ticks.count(), 0);
    timer.setInterval(10);
    QVERIFY(ticks.wait(1000));
    timer.setEnabled(false);
    // Cleared after the timer is off, so the count covers just the 60 ms that follow, in which
    // about six ticks of 10 ms would fit.
    ticks.clear();
    QTest::qWait(60);
    QCOMPARE(ticks.count(), 0);
}

void TestRuntime::aHandlerThatSwitchesItsTimerOffAndOnKeepsItTicking() {
    // The game's handlers switch their own timer off and on again at every tick: it goes on
    // ticking, and stops once a handler leaves it off.
    QObject owner;
    rt::Timer timer(&owner, 10);
    int ticks = 0;
    connect(&timer, &rt::Timer::timeout, [&] {
        timer.setEnabled(false);
        // Ticks 1 and 2 switch the timer on again and tick 3 leaves it off, so the count has to
        // stop at exactly 3.
        if (++ticks < 3)
            timer.setEnabled(true);
    });
    timer.setEnabled(true);
    QTRY_COMPARE(ticks, 3);
    QVERIFY(!timer.Enabled());
    QTest::qWait(60);
    QCOMPARE(ticks, 3);
}

void TestRuntime::aTimerItsHandlerSwitchedOffStaysSilentInTheHandlersMessageBox() {
    // A handler that switches its timer off and then waits in a message box gets no further
    // tick while the box is up, nor after.
    QObject owner;
    rt::Timer timer(&owner, 10);
    int ticks = 0;
    connect(&timer, &rt::Timer::timeout, [&] {
        ++ticks;
        // This has to come before the loop: box.exec() delivers timer events too, and with the
        // timer still on, its 100 ms would have room for further, nested ticks.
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

void TestRuntime::theGamesFaceIsAJapaneseProportionalGothic() {
    installFontSubstitutions();
    QCOMPARE(QFontInfo(gameFont(12, true)).family(), QStringLiteral("IPAPGothic"));
}

void TestRuntime::aFitLabelNarrowsOnlyACaptionTooWideForIt() {
    // A board score box is 420 twips wide: " 100" in the Gothic here needs more than that.
    installFontSubstitutions();
    QWidget window;
    auto *box =
        label<FitLabel>(&window, QStringLiteral(" 100"), gameFont(12, true), 0, 0, 420, 240);
    // 420 twips are 28 pixels. This check proves that the caption is wider than that in the
    // unfitted font; without it the next one could hold with no narrowing at all. Narrowing may
    // not go below half the normal width, and a caption that fits keeps the font unchanged.
    QVERIFY(QFontMetrics(box->font()).horizontalAdvance(box->text()) > box->width());
    QVERIFY(QFontMetrics(box->fittedFont()).horizontalAdvance(box->text()) <= box->width());
    QVERIFY(box->fittedFont().stretch() >= 50);
    box->setText(QStringLiteral(" 99"));
    QCOMPARE(box->fittedFont(), box->font());
}

void TestRuntime::anUnhandledRuntimeErrorShowsItsMessageAndEndsTheProgram() {
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child keeps the whole environment, such as display settings Qt may need, and gets in
    // addition the variable that main looks for.
    env.insert(QStringLiteral("TST_RUNTIME_THROW"), QStringLiteral("1"));
    probe.setProcessEnvironment(env);
    probe.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(probe.waitForFinished(20000));
    // A crash would also end the process, so the normal exit is checked before the code 1.
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 1);
    const QString shown = QString::fromUtf8(probe.readAllStandardError());
    QVERIFY2(shown.contains(QStringLiteral("オーバーフローしました。")), qPrintable(shown));
}

int main(int argc, char *argv[]) {
    if (qEnvironmentVariableIsSet("TST_RUNTIME_THROW")) {
        // The probe of the last test: a handler fails with nothing to catch it.
        Application app(argc, argv);
        setMsgBoxHandler([](const QString &prompt) { fputs(qPrintable(prompt), stderr); });
        // With a delay of 0 the lambda runs once exec() handles events, so the error comes out of
        // an event handler. 40000 is above 32767 and overflows; the message goes to stderr, where
        // the parent process reads it.
        QTimer::singleShot(0, [] { CInt(40000); });
        return app.exec();
    }
    QApplication app(argc, argv);
    TestRuntime test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_runtime.moc"
