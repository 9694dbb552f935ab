// A round of play without a window: the deal from the draws, the reaction count and the score.
#include "logic/round.h"

#include "scriptedrandom.h"

#include <QTest>

namespace {
// The range's inner area and the two figures, in twips.
const QSize RangeSize(8715, 5070), GunmanSize(570, 1035), CivilianSize(585, 1035);
} // namespace

// Each test builds a Round over scripted draws, so the same numbers come out on every run. Qt Test
// runs the private slots in turn, and a slot ending in _data fills the table for the slot it is
// named after.
class TestRound : public QObject {
    Q_OBJECT
private slots:
    void theDealDrawsThePopUpAndThePlaceFromAFreshSeed();
    void theScoreIsFullMarksLessTwoATick_data();
    void theScoreIsFullMarksLessTwoATick();
    void theRangeTakesAShotOnlyAfterStartAndEachGameOne();
};

// The draws are used in a fixed order: pop-up, gunman's top, gunman's left, then the civilian's
// top and left. 0.95 gives floor(9.5) + 1 = 10 for the pop-up. The points compared below are
// (left, top), the reverse of the draw order.
void TestRound::theDealDrawsThePopUpAndThePlaceFromAFreshSeed() {
    ScriptedRandom random;
    random.draws = {0.95f, 0.5f, 0.25f, 0.2f, 0.8f};
    Round round(random);
    round.clearCount();
    round.deal(RangeSize, GunmanSize, CivilianSize);
    QCOMPARE(random.use, (QStringList{"reseed", "draw", "draw", "draw"}));
    QCOMPARE(round.gunmanMaxTop(), 4035);
    QCOMPARE(round.gunmanMaxLeft(), 8145);
    QCOMPARE(round.civilianMaxTop(), 4035);
    QCOMPARE(round.civilianMaxLeft(), 8130);
    QCOMPARE(round.gunmanPopUp(), 10);
    QCOMPARE(round.gunmanPlace(), QPoint(2036, 2017)); // floor(0.25 * 8145), floor(0.5 * 4035)

    // With the log emptied, the next comparison sees just what placing the civilian used: a seed
    // of its own and two draws.
    random.use.clear();
    round.countPopUp();
    QCOMPARE(round.placeCivilian(), QPoint(6504, 807)); // floor(0.8 * 8130), floor(0.2 * 4035)
    QCOMPARE(random.use, (QStringList{"reseed", "draw", "draw"}));
    QCOMPARE(round.popUps(), 1);
    // One pop-up has been counted and the gunman is due at the tenth.
    QVERIFY(!round.isGunmansTurn());
}

void TestRound::theScoreIsFullMarksLessTwoATick_data() {
    QTest::addColumn<float>("popUpDraw");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QString>("target"); // gunman, civilian, range, or none: the count runs out
    QTest::addColumn<int>("points");
    QTest::newRow("a hit before any tick") << 0.0f << 0 << "gunman" << 100;
    // A draw of 0.4 gives pop-up 5, the last that costs nothing, and 0.5 gives pop-up 6, the first
    // late one.
    QTest::newRow("a hit after 2 ticks") << 0.4f << 2 << "gunman" << 96;
    QTest::newRow("a late gunman costs a point") << 0.5f << 0 << "gunman" << 99;
    // 49 ticks cost 98 and the late gunman one more, which leaves 1, the lowest score a hit can
    // get.
    QTest::newRow("a late gunman after 49 ticks") << 0.9f << 49 << "gunman" << 1;
    QTest::newRow("the count run out") << 0.0f << 50 << "none" << 0;
    QTest::newRow("the count run out, late gunman") << 0.9f << 50 << "none" << 0;
    QTest::newRow("the civilian shot, late gunman") << 0.9f << 0 << "civilian" << 0;
    QTest::newRow("the range shot, late gunman") << 0.9f << 3 << "range" << 0;
}

// 100 less 2 for every tick, one less for a gunman after the fifth pop-up, never below 0.
void TestRound::theScoreIsFullMarksLessTwoATick() {
    QFETCH(float, popUpDraw);
    QFETCH(int, ticks);
    QFETCH(QString, target);
    QFETCH(int, points);
    ScriptedRandom random;
    // Just the pop-up is chosen here. The gunman's place takes the source's fallback of 0.5, which
    // has no bearing on the score.
    random.draws = {popUpDraw};
    Round round(random);
    round.clearCount();
    round.deal(RangeSize, GunmanSize, CivilianSize);
    round.start();
    bool ranOut = false;
    for (int i = 0; i < ticks; ++i)
        ranOut = round.tick();
    // tick() tells that the count ran out at the fiftieth tick. With no ticks the loop is skipped
    // and ranOut stays false.
    QCOMPARE(ranOut, ticks == 50);
    // The target "none" matches no branch, so the round is settled without a shot.
    if (target == "gunman")
        round.shootGunman();
    else if (target == "civilian")
        round.shootCivilian();
    else if (target == "range")
        round.shootRange();
    QCOMPARE(round.settle(), points);
    QCOMPARE(round.points(), points);
}

void TestRound::theRangeTakesAShotOnlyAfterStartAndEachGameOne() {
    ScriptedRandom random;
    Round round(random);
    round.clearCount();
    round.deal(RangeSize, GunmanSize, CivilianSize);
    // A shot at a figure is open as soon as the round is dealt, while the range also needs the
    // start.
    QVERIFY(round.canShoot());
    QVERIFY(!round.canShootRange());
    QVERIFY(round.canStart());
    round.start();
    QVERIFY(round.canShootRange());
    round.shootRange();
    QVERIFY(!round.canShoot());
    QVERIFY(!round.canShootRange());
    QVERIFY(!round.canStart());
    // The round is settled before it is stopped, and after stop() started() is back to 0.
    round.settle();
    round.stop();
    QCOMPARE(round.started(), 0);
    // The next deal gives a new game.
    round.deal(RangeSize, GunmanSize, CivilianSize);
    // No clearCount() comes before this deal: the deal alone lifts the block that the earlier shot
    // left.
    QVERIFY(round.canStart() && round.canShoot());
}

QTEST_GUILESS_MAIN(TestRound)
#include "tst_round.moc"
