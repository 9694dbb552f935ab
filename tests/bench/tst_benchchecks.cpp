// The benchmark's own rules for what it counts: when the loaded phase was loaded, when a run
// fails, the order the programs start in, and the memory's slope against the label's.
#include "bench/checks.h"
#include "bench/figures.h"

#include <QTest>
#include <algorithm>
#include <random>

using checks::Verdict;

namespace {
// A resident set over 1000 games, in KiB: a start, a steady creep a game, and noise of whole
// 4 KiB pages up and down, as the kernel counts them; the same seed gives the same series.
std::vector<double> residentSet(double creepPerGame, int pagesOfNoise, unsigned seed) {
    std::mt19937 random{seed};
    std::uniform_int_distribution<int> pages(-pagesOfNoise, pagesOfNoise);
    std::vector<double> rss;
    for (int game = 1; game <= 1000; ++game)
        rss.push_back(60000 + creepPerGame * game + 4.0 * pages(random));
    return rss;
}
} // namespace

class TestBenchChecks : public QObject {
    Q_OBJECT
private slots:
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
    void theSlopeOfAStraightLineIsItsStepWithNoError() {
        std::vector<double> line;
        for (int game = 1; game <= 1000; ++game)
            line.push_back(game <= 99 ? 0 : 100 + 0.5 * game); // the first games do not count
        const checks::Slope s = checks::leastSquaresSlope(line, 100, 1000);
        QCOMPARE(s.perStep, 0.5);
        QVERIFY(s.standardError < 1e-9);
        // Too few games to say anything, or more asked for than were played.
        QVERIFY(std::isnan(checks::leastSquaresSlope(line, 100, 101).perStep));
        QVERIFY(std::isnan(checks::leastSquaresSlope(line, 100, 1001).perStep));
    }

    void aGameGrowsOnlyBeyondTheLabelsNoise_data() {
        QTest::addColumn<double>("gameCreep");
        QTest::addColumn<int>("gameNoise");
        QTest::addColumn<double>("labelCreep");
        QTest::addColumn<int>("labelNoise");
        QTest::addColumn<bool>("within");
        QTest::newRow("both flat, with noise") << 0.0 << 4 << 0.0 << 2 << true;
        QTest::newRow("flat game beside a label that never moves") << 0.0 << 4 << 0.0 << 0 << true;
        // What an outside reader measured over 500 games: 0.28 KiB a game.
        QTest::newRow("steady creep beside a flat label") << 0.28 << 4 << 0.0 << 2 << false;
        QTest::newRow("a creep of a page every 100 games") << 0.04 << 1 << 0.0 << 1 << false;
        QTest::newRow("label creeps alike") << 0.28 << 4 << 0.28 << 4 << true;
        QTest::newRow("game shrinks") << -0.3 << 4 << 0.0 << 2 << true;
    }
    void aGameGrowsOnlyBeyondTheLabelsNoise() {
        QFETCH(double, gameCreep);
        QFETCH(int, gameNoise);
        QFETCH(double, labelCreep);
        QFETCH(int, labelNoise);
        QFETCH(bool, within);
        const checks::Slope game =
            checks::leastSquaresSlope(residentSet(gameCreep, gameNoise, 3), 100, 1000);
        const checks::Slope label =
            checks::leastSquaresSlope(residentSet(labelCreep, labelNoise, 4), 100, 1000);
        QVERIFY(std::fabs(game.perStep - gameCreep) < 0.05);
        QCOMPARE(checks::slopeWithinReferenceNoise(game, label), within);
        // Without the label's slope there is nothing to be within.
        QVERIFY(!checks::slopeWithinReferenceNoise(game, checks::Slope{}));
    }

    // Twice the standard error, one-sided: two flat series differ by more about one time in
    // forty by chance alone (seeds 1 and 2 make one such pair), and a creep as slow
    // as the one measured from outside is never mistaken for noise.
    void theNoiseRuleFailsAFlatGameRarelyAndACreepAlways() {
        int flatWithin = 0, creepWithin = 0;
        const int pairs = 400;
        for (int seed = 0; seed < pairs; ++seed) {
            const checks::Slope label =
                checks::leastSquaresSlope(residentSet(0, 2, unsigned(2 * seed + 1000)), 100, 1000);
            flatWithin += checks::slopeWithinReferenceNoise(
                checks::leastSquaresSlope(residentSet(0, 4, unsigned(2 * seed)), 100, 1000), label);
            creepWithin += checks::slopeWithinReferenceNoise(
                checks::leastSquaresSlope(residentSet(0.28, 4, unsigned(2 * seed)), 100, 1000),
                label);
        }
        QVERIFY2(flatWithin >= pairs * 95 / 100, qPrintable(QString::number(flatWithin)));
        QVERIFY2(flatWithin < pairs, "a rule that never fails flat noise is too wide");
        QCOMPARE(creepWithin, 0);
    }
};

QTEST_GUILESS_MAIN(TestBenchChecks)
#include "tst_benchchecks.moc"
