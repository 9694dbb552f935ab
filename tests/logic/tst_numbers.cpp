// The 16-bit number rules and the random generator.
#include "logic/integer.h"
#include "logic/randomsource.h"
#include "logic/runtimeerror.h"

#include <QTest>
#include <cmath>
#include <limits>

// Checks the conversions between floating-point values, text and 16-bit integers, and the range of
// the random draws. Apart from the random test, each slot is paired with a _data function whose
// rows Qt Test feeds to it one by one, fetched by column name. Rounding and overflow are two
// halves of one rule: a value is rounded first and then held against -32768 to 32767, so the rows
// at both ends decide which half applies.
class TestNumbers : public QObject {
    Q_OBJECT
private slots:
    void storingIntoAnIntegerRoundsHalfToEven_data();
    void storingIntoAnIntegerRoundsHalfToEven();
    void storingOutsideTheIntegerRangeIsAnOverflow_data();
    void storingOutsideTheIntegerRangeIsAnOverflow();
    void theNumberAtTheStartOfATextIsRead_data();
    void theNumberAtTheStartOfATextIsRead();
    void scoreTextHasALeadingSpaceFromZeroUp_data();
    void scoreTextHasALeadingSpaceFromZeroUp();
    void randomDrawsStayBelowOne();
};

void TestNumbers::storingIntoAnIntegerRoundsHalfToEven_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("stored");
    QTest::newRow("0.5") << 0.5 << 0;
    QTest::newRow("1.5") << 1.5 << 2;
    QTest::newRow("2.5") << 2.5 << 2;
    QTest::newRow("-0.5") << -0.5 << 0;
    QTest::newRow("-1.5") << -1.5 << -2;
    QTest::newRow("2.4999") << 2.4999 << 2;
    // 1327.5 and, in the next row, 1342.5 are both ties; one goes up to 1328 and the other down to
    // 1342, so always rounding halves one way fails a row.
    QTest::newRow("mark at 1500") << 1500 - 172.5 << 1328;
    QTest::newRow("mark at 1515") << 1515 - 172.5 << 1342;
    QTest::newRow("top end") << 32767.4 << 32767;
    // The tie lies between -32769 and -32768; the even one is still in range, so this is no
    // overflow.
    QTest::newRow("bottom end, tie to even") << -32768.5 << -32768;
}

void TestNumbers::storingIntoAnIntegerRoundsHalfToEven() {
    QFETCH(double, value);
    QFETCH(int, stored);
    QCOMPARE(int(toInteger(value)), stored);
}

void TestNumbers::storingOutsideTheIntegerRangeIsAnOverflow_data() {
    QTest::addColumn<double>("value");
    QTest::newRow("32768") << 32768.0;
    // The value itself is below 32768, but the tie goes to the even 32768, so the range has to be
    // tested after rounding.
    QTest::newRow("32767.5 rounds up to 32768") << 32767.5;
    QTest::newRow("-32769") << -32769.0;
    QTest::newRow("1e9") << 1e9;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    // NaN compares false with every bound, so a plain "too small or too large" test would let it
    // through.
    QTest::newRow("not a number") << std::nan("");
}

void TestNumbers::storingOutsideTheIntegerRangeIsAnOverflow() {
    QFETCH(double, value);
    try {
        toInteger(value);
        QFAIL("no overflow raised");
    } catch (const RuntimeError &error) {
        QCOMPARE(error.code(), RuntimeError::Overflow);
    }
}

void TestNumbers::theNumberAtTheStartOfATextIsRead_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("number");
    QTest::newRow("score text") << " 96" << 96.0;
    QTest::newRow("negative") << "-5" << -5.0;
    QTest::newRow("plus sign") << "+7" << 7.0;
    QTest::newRow("trailing text") << "  42abc" << 42.0;
    QTest::newRow("decimal") << "3.5" << 3.5;
    QTest::newRow("exponent") << "1e3x" << 1000.0;
    // An "e" belongs to the number only when digits follow it; otherwise reading stops before it
    // and gives 1.
    QTest::newRow("exponent without digits") << "1e" << 1.0;
    QTest::newRow("no number") << "abc" << 0.0;
    QTest::newRow("lone point") << "." << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    // Unicode classes these characters as digits too, so the reader has to accept ASCII digits
    // only.
    QTest::newRow("full-width digits are no number") << "９６" << 0.0;
}

void TestNumbers::theNumberAtTheStartOfATextIsRead() {
    QFETCH(QString, text);
    QFETCH(double, number);
    QCOMPARE(leadingNumber(text), number);
}

void TestNumbers::scoreTextHasALeadingSpaceFromZeroUp_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0 << " 0";
    QTest::newRow("96") << 96 << " 96";
    QTest::newRow("-5") << -5 << "-5";
    QTest::newRow("lowest") << -32768 << "-32768";
    QTest::newRow("highest") << 32767 << " 32767";
}

void TestNumbers::scoreTextHasALeadingSpaceFromZeroUp() {
    QFETCH(int, value);
    QFETCH(QString, text);
    QCOMPARE(scoreText(Integer(value)), text);
}

void TestNumbers::randomDrawsStayBelowOne() {
    // Every pop-up reseeds from the clock; no seed may ever give r = 1, or floor(r * 10)
    // would make an eleventh pop-up.
    float lowest = 1, highest = 0;
    ClockSeededRandom random;
    for (int seeding = 0; seeding < 50; ++seeding) {
        random.reseed();
        for (int i = 0; i < 2000; ++i) {
            const float r = random.draw();
            lowest = std::min(lowest, r);
            highest = std::max(highest, r);
            // A double just below 1 can become exactly 1 when narrowed to float, so the bound is
            // tested on the float itself.
            QVERIFY(r >= 0.0f && r < 1.0f);
        }
    }
    // With 100,000 draws in all, an even spread comes this close to both ends; a stuck or narrow
    // generator does not.
    QVERIFY(lowest < 0.01f);
    QVERIFY(highest > 0.99f);
}

QTEST_GUILESS_MAIN(TestNumbers)
#include "tst_numbers.moc"
