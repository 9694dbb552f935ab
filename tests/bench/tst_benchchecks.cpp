// The benchmark's own rules for what it counts: which screen changes are samples of a release,
// when the loaded phase was loaded, when a run fails, and the order the programs start in.
#include "bench/checks.h"
#include "bench/figures.h"

#include <QTest>
#include <algorithm>

using checks::Verdict;

class TestBenchChecks : public QObject {
    Q_OBJECT
private slots:
    void aChangeSoonerThanARoundTripIsNoSample_data() {
        QTest::addColumn<double>("changedAfter");
        QTest::addColumn<double>("roundTrip");
        QTest::addColumn<bool>("kept");
        // The artefact seen under load: reported 1.3 µs after the release.
        QTest::newRow("drawn before the release") << 0.0013 << 0.08 << false;
        QTest::newRow("just under a round trip") << 0.079 << 0.08 << false;
        QTest::newRow("one round trip") << 0.08 << 0.08 << true;
        QTest::newRow("a real frame") << 1.57 << 0.08 << true;
        QTest::newRow("a slow server's frame") << 3.0 << 2.5 << true;
    }
    void aChangeSoonerThanARoundTripIsNoSample() {
        QFETCH(double, changedAfter);
        QFETCH(double, roundTrip);
        QFETCH(bool, kept);
        QCOMPARE(checks::possibleAfterRelease(changedAfter, roundTrip), kept);
    }

    void theLoadedPhaseCountsOnlyWithNinetyPercentOfEveryCore_data() {
        QTest::addColumn<double>("busyCores");
        QTest::addColumn<int>("cores");
        QTest::addColumn<bool>("busy");
        // What an outside reader saw the spinners get: 4.5 of 15.
        QTest::newRow("a third of the machine") << 4.5 << 15 << false;
        QTest::newRow("just short") << 13.4 << 15 << false;
        QTest::newRow("ninety percent") << 13.5 << 15 << true;
        QTest::newRow("all of them") << 14.9 << 15 << true;
        QTest::newRow("not measured") << NaN << 15 << false;
        QTest::newRow("no cores said") << 2.0 << 0 << false;
    }
    void theLoadedPhaseCountsOnlyWithNinetyPercentOfEveryCore() {
        QFETCH(double, busyCores);
        QFETCH(int, cores);
        QFETCH(bool, busy);
        QCOMPARE(checks::everyCoreBusy(busyCores, cores), busy);
        // The figures say the same, and only for a phase that was run.
        QCOMPARE((LoadFigures{true, busyCores}.busy(cores)), busy);
        QVERIFY(!(LoadFigures{false, busyCores}.busy(cores)));
    }

    void aRunFailsOnAMissedGoalAsOnMissingSamples_data() {
        QTest::addColumn<std::vector<Verdict>>("verdicts");
        QTest::addColumn<int>("code");
        QTest::newRow("nothing judged") << std::vector<Verdict>{Verdict::None} << 0;
        QTest::newRow("all met") << std::vector<Verdict>{Verdict::Met, Verdict::None, Verdict::Met}
                                 << 0;
        QTest::newRow("one missed") << std::vector<Verdict>{Verdict::Met, Verdict::Missed} << 1;
        QTest::newRow("one incomplete")
            << std::vector<Verdict>{Verdict::Incomplete, Verdict::Met} << 1;
        QTest::newRow("empty run") << std::vector<Verdict>{} << 0;
    }
    void aRunFailsOnAMissedGoalAsOnMissingSamples() {
        QFETCH(std::vector<Verdict>, verdicts);
        QFETCH(int, code);
        QCOMPARE(checks::exitCode(verdicts), code);
    }

    void aFigureIsCompleteOnlyWithItsReferencesSamples() {
        QVERIFY(Count::of(20, 20).complete());
        QVERIFY(!Count::of(19, 20).complete());
        QVERIFY(Count::of(20, 20).against(Count::of(25, 25)).complete());
        QVERIFY(!Count::of(20, 20).against(Count::of(24, 25)).complete());
        // A phase that gave nothing has nothing to be complete with.
        QVERIFY(!Count::of(0, 8).complete());
    }

    void everyProgramTakesEveryPlaceInTheOrderEquallyOften() {
        const std::size_t programs = 4, rounds = 8;
        std::vector<std::vector<int>> at(programs, std::vector<int>(programs, 0));
        for (std::size_t round = 0; round < rounds; ++round) {
            const std::vector<std::size_t> order = checks::rotatedOrder(round, programs);
            std::vector<std::size_t> sorted = order;
            std::sort(sorted.begin(), sorted.end());
            QCOMPARE(sorted, (std::vector<std::size_t>{0, 1, 2, 3})); // each once a round
            for (std::size_t place = 0; place < programs; ++place)
                ++at[order[place]][place];
        }
        for (std::size_t p = 0; p < programs; ++p)
            QCOMPARE(at[p], std::vector<int>(programs, int(rounds / programs)));
    }
};

QTEST_GUILESS_MAIN(TestBenchChecks)
#include "tst_benchchecks.moc"
