// The outside check's rules: which reports of drawing are samples of a release, and the
// quantiles and the bootstrap interval it prints.
#include "tools/outside-check/measure.h"

#include <QTest>

using measure::Report;

class TestOutsideMeasure : public QObject {
    Q_OBJECT
private slots:
    void aReportCountsOnlyWithPixelsChangedOnceTheReleaseWasTaken_data() {
        QTest::addColumn<bool>("changed");
        QTest::addColumn<qulonglong>("reportSerial");
        QTest::addColumn<qulonglong>("releaseSerial");
        QTest::addColumn<int>("report");
        QTest::newRow("drawn after the release") << true << 41ull << 40ull << int(Report::Counted);
        QTest::newRow("the release the last request read")
            << true << 40ull << 40ull << int(Report::Counted);
        QTest::newRow("drawn before the release arrived, read after it")
            << true << 39ull << 40ull << int(Report::BeforeRelease);
        QTest::newRow("nothing changed") << false << 41ull << 40ull << int(Report::NoPixelChanged);
        // Unchanged pixels are told first: such a report is never a change, early or not.
        QTest::newRow("nothing changed, early")
            << false << 39ull << 40ull << int(Report::NoPixelChanged);
    }
    void aReportCountsOnlyWithPixelsChangedOnceTheReleaseWasTaken() {
        QFETCH(bool, changed);
        QFETCH(qulonglong, reportSerial);
        QFETCH(qulonglong, releaseSerial);
        QFETCH(int, report);
        QCOMPARE(int(measure::judge(changed, reportSerial, releaseSerial)), report);
    }

    void quantilesLieBetweenTheNearestValues_data() {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<double>("q");
        QTest::addColumn<double>("expected");
        QTest::newRow("median of an odd count") << QList<double>{5, 1, 3} << 0.5 << 3.0;
        QTest::newRow("median of an even count") << QList<double>{4, 1, 3, 2} << 0.5 << 2.5;
        QTest::newRow("p10 of eleven")
            << QList<double>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0} << 0.1 << 1.0;
        QTest::newRow("p90 between two") << QList<double>{0, 10} << 0.9 << 9.0;
        QTest::newRow("the least") << QList<double>{2, 7, 1} << 0.0 << 1.0;
        QTest::newRow("the greatest") << QList<double>{2, 7, 1} << 1.0 << 7.0;
    }
    void quantilesLieBetweenTheNearestValues() {
        QFETCH(QList<double>, values);
        QFETCH(double, q);
        QFETCH(double, expected);
        QCOMPARE(measure::quantile({values.begin(), values.end()}, q), expected);
    }

    void noValuesHaveNoMedianNorInterval() {
        QVERIFY(std::isnan(measure::median({})));
        QVERIFY(std::isnan(measure::bootstrapRatio({}, {1.0}).low));
    }

    // Twice as slow with the same spread: the interval holds 2 and is ordered; the same samples
    // against themselves hold 1; a spread out sample gives a wider interval than a tight one.
    void theBootstrapIntervalHoldsTheRatioOfTheMedians() {
        std::vector<double> label, game, tight;
        for (int i = 0; i < 40; ++i) {
            label.push_back(0.7 + 0.01 * (i % 10));
            game.push_back(2 * label.back());
            tight.push_back(0.745 + 0.001 * (i % 10));
        }
        const measure::Interval twice = measure::bootstrapRatio(game, label);
        QVERIFY(twice.low <= 2.0 && 2.0 <= twice.high);
        QVERIFY(twice.low < twice.high);
        QVERIFY(twice.low > 1.8 && twice.high < 2.2);
        const measure::Interval same = measure::bootstrapRatio(label, label);
        QVERIFY(same.low <= 1.0 && 1.0 <= same.high);
        const measure::Interval narrow = measure::bootstrapRatio(tight, tight);
        QVERIFY(narrow.high - narrow.low < same.high - same.low);
    }
};

QTEST_APPLESS_MAIN(TestOutsideMeasure)
#include "tst_outsidemeasure.moc"
