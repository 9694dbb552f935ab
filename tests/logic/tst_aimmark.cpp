// Where the shot mark goes, without a window.
#include "logic/aim.h"

#include <QTest>

class TestAimMark : public QObject {
    Q_OBJECT
private slots:
    void overAFigureTheMarkIsCentredUnderThePointer();
    void overTheRangeTheMarkTrailsOneMovement();
};

// Half the 345-twip mark is 172.5: every place is a tie, which goes to the even neighbour.
void TestAimMark::overAFigureTheMarkIsCentredUnderThePointer() {
    Aim aim(345, 345);
    QCOMPARE(aim.over(Target::Gunman, 300, 450, {2036, 1008}), (Aim::Spot{2164, 1286}));
    QCOMPARE(aim.over(Target::Civilian, 1500, 1515, {0, 0}), (Aim::Spot{1328, 1342}));
    QCOMPARE(aim.stored(Target::Gunman), (Aim::Spot{2164, 1286}));
    QCOMPARE(aim.stored(Target::Civilian), (Aim::Spot{1328, 1342}));
    QCOMPARE(aim.stored(Target::Range), (Aim::Spot{0, 0}));
}

void TestAimMark::overTheRangeTheMarkTrailsOneMovement() {
    Aim aim(345, 345);
    QCOMPARE(aim.over(Target::Range, 1500, 900), (Aim::Spot{0, 0}));
    QCOMPARE(aim.over(Target::Range, 1515, 915), (Aim::Spot{1328, 728}));
    QCOMPARE(aim.stored(Target::Range), (Aim::Spot{1342, 742}));
    // A figure in between leaves the range's place alone.
    aim.over(Target::Gunman, 0, 0, {0, 0});
    QCOMPARE(aim.over(Target::Range, 15, 0), (Aim::Spot{1342, 742}));
    QCOMPARE(aim.stored(Target::Range), (Aim::Spot{-158, -172}));
}

QTEST_GUILESS_MAIN(TestAimMark)
#include "tst_aimmark.moc"
