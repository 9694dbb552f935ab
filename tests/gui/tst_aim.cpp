#include "gui/controls.h"
#include "gui/mainwindow.h"
#include "gui/messagebox.h"
#include "logic/highscoretable.h"

#include "playfolder.h"
#include "seams.h"
#include "windows.h"

#include <QPushButton>
#include <QTest>
#include <deque>
#include <memory>

namespace {
// A pointer position in twips over one of the three surfaces the mark follows.
struct Move {
    enum Surface { Range, Gunman, Civilian } surface;
    float x, y;
};
Move range(float x, float y) {
    return {Move::Range, x, y};
}
Move gunman(float x, float y) {
    return {Move::Gunman, x, y};
}
Move civilian(float x, float y) {
    return {Move::Civilian, x, y};
}

// the places stored over the gunman, the civilian and the range: left, top of each
using Pairs = QList<int>;
} // namespace

Q_DECLARE_METATYPE(Move)
Q_DECLARE_METATYPE(QList<Move>)

class TestAim : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void theMarkFollowsThePointer_data();
    void theMarkFollowsThePointer();
    void aShotLeavesTheHoleWhereItWasAimed_data();
    void aShotLeavesTheHoleWhereItWasAimed();
    void theMarkStaysPutAfterAShotAndThePairsOutliveClear();

private:
    // A game whose first pop-up shows the gunman (the gunman's pop-up 1) or else the civilian; the
    // gunman lies at 2036, 1008 and the civilian at 4065, 2017.
    void openAtFirstPopUp(bool gunmanFirst);
    TwipsControl *surface(Move::Surface which) const;
    QPoint windowPoint(const Move &move) const;
    void moveTo(const Move &move);
    void clickAt(const Move &move);
    Pairs pairs() const;
    TwipsControl *gunmanControl() const { return child<TwipsControl>(form.get(), "gunman"); }
    TwipsControl *civilianControl() const { return child<TwipsControl>(form.get(), "civilian"); }
    ShotMark *shotMark() const { return child<ShotMark>(form.get(), "shotMark"); }

    std::unique_ptr<PlayFolder> folder;
    std::unique_ptr<Seams> seams;
    HighScoreTable table;
    std::unique_ptr<MainWindow> form;
};

void TestAim::init() {
    folder = std::make_unique<PlayFolder>();
    // A full board, so that no score here asks for a name.
    folder->write(QStringLiteral("hyo.txt"), "100,\"A\",100,\"B\",100,\"C\",100,\"D\"\r\n");
    seams = std::make_unique<Seams>();
}

void TestAim::cleanup() {
    form.reset();
    seams.reset();
    folder.reset();
}

void TestAim::openAtFirstPopUp(bool gunmanFirst) {
    // The reset draws the gunman's pop-up, then the gunman's Top and Left: floor(0.25 * 4035) and
    // floor(0.25 * 8145). The pop-up draws the civilian's: floor(0.5 * 4035), 0.5 * 8130.
    seams->random.draws = {gunmanFirst ? 0.05f : 0.15f, 0.25f, 0.25f, 0.5f, 0.5f};
    form = std::make_unique<MainWindow>(table, seams->random, seams->sounds);
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // The pointer starts off the range: a movement to where it already is would be no movement.
    QTest::mouseMove(form->windowHandle(),
                     child(form.get(), "startButton")->mapTo(form.get(), QPoint(2, 2)));
    QTest::mouseClick(child(form.get(), "startButton"), Qt::LeftButton);
    form->game().popUp();
    QCOMPARE(gunmanControl()->leftTwips(), 2036);
    QCOMPARE(gunmanControl()->topTwips(), 1008);
    QCOMPARE(civilianControl()->leftTwips(), 4065);
    QCOMPARE(civilianControl()->topTwips(), 2017);
    QCOMPARE(gunmanControl()->isHidden(), !gunmanFirst);
    QCOMPARE(civilianControl()->isHidden(), gunmanFirst);
}

TwipsControl *TestAim::surface(Move::Surface which) const {
    switch (which) {
    case Move::Gunman:
        return gunmanControl();
    case Move::Civilian:
        return civilianControl();
    case Move::Range:
        break;
    }
    return child<TwipsControl>(form.get(), "range");
}

// Twips are whole pixels here, counted from the surface's inner top-left corner.
QPoint TestAim::windowPoint(const Move &move) const {
    TwipsControl *control = surface(move.surface);
    const QPoint inner(qRound(move.x / 15), qRound(move.y / 15));
    return control->mapTo(form.get(), control->contentsRect().topLeft() + inner);
}

// Moves the real pointer: the window routes the movement to whatever visible control lies
// under it, as the desktop does.
void TestAim::moveTo(const Move &move) {
    QTest::mouseMove(form->windowHandle(), windowPoint(move));
}

void TestAim::clickAt(const Move &move) {
    QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, windowPoint(move));
}

Pairs TestAim::pairs() const {
    const Game &game = form->game();
    Pairs stored;
    for (Target surface : {Target::Gunman, Target::Civilian, Target::Range})
        stored << game.storedAim(surface).left << game.storedAim(surface).top;
    return stored;
}

void TestAim::theMarkFollowsThePointer_data() {
    QTest::addColumn<bool>("gunmanFirst");
    QTest::addColumn<QList<Move>>("moves");
    QTest::addColumn<QPoint>("mark");
    QTest::addColumn<Pairs>("stored");

    // Half the mark is 172.5 twips, so every value is a tie: 1327.5 gives 1328, 1342.5 1342.
    QTest::newRow("the first movement over the range puts the mark at 0, 0")
        << false << QList<Move>{range(1500, 900)} << QPoint(0, 0) << Pairs{0, 0, 0, 0, 1328, 728};
    QTest::newRow("over the range the mark trails one movement")
        << false << QList<Move>{range(1500, 900), range(1515, 915)} << QPoint(1328, 728)
        << Pairs{0, 0, 0, 0, 1342, 742};
    QTest::newRow("near the range's corner the stored pair goes negative")
        << false << QList<Move>{range(15, 0), range(0, 15)} << QPoint(-158, -172)
        << Pairs{0, 0, 0, 0, -172, -158};
    QTest::newRow("over the gunman the mark lies under the pointer")
        << true << QList<Move>{gunman(300, 450)} << QPoint(2164, 1286)
        << Pairs{2164, 1286, 0, 0, 0, 0};
    QTest::newRow("over the civilian the mark lies under the pointer")
        << false << QList<Move>{civilian(300, 450)} << QPoint(4192, 2294)
        << Pairs{0, 0, 4192, 2294, 0, 0};
    QTest::newRow("from a figure onto the range the mark takes the range's old pair")
        << true
        << QList<Move>{range(1500, 900), range(1515, 915), gunman(300, 450), range(1530, 930)}
        << QPoint(1342, 742) << Pairs{2164, 1286, 0, 0, 1358, 758};
    QTest::newRow("movement where the hidden gunman lies reaches the range")
        << false << QList<Move>{range(2340, 1500)} << QPoint(0, 0) << Pairs{0, 0, 0, 0, 2168, 1328};
}

// The hidden mark follows real pointer movements over each surface, in twips with ties to
// the even neighbour, and each surface keeps its own pair.
void TestAim::theMarkFollowsThePointer() {
    QFETCH(bool, gunmanFirst);
    QFETCH(QList<Move>, moves);
    QFETCH(QPoint, mark);
    QFETCH(Pairs, stored);

    openAtFirstPopUp(gunmanFirst);
    for (const Move &move : moves)
        moveTo(move);

    QVERIFY(!shotMark()->isShown());
    QCOMPARE(QPoint(shotMark()->leftTwips(), shotMark()->topTwips()), mark);
    QCOMPARE(pairs(), stored);
}

void TestAim::aShotLeavesTheHoleWhereItWasAimed_data() {
    QTest::addColumn<bool>("gunmanFirst");
    QTest::addColumn<QList<Move>>("moves");
    QTest::addColumn<Move>("aimedAt");
    QTest::addColumn<QPoint>("mark");
    QTest::addColumn<Move>("afterwards");

    QTest::newRow("on the gunman, under the pointer")
        << true << QList<Move>{gunman(300, 450)} << gunman(300, 450) << QPoint(2164, 1286)
        << gunman(150, 150);
    QTest::newRow("on the range, where the pointer was one movement before")
        << false << QList<Move>{range(1500, 900), range(3000, 2000)} << range(1500, 900)
        << QPoint(1328, 728) << range(600, 600);
}

// The shot, fired where the pointer rests, shows the hole centred on the aim, and later
// movement over the same surface no longer moves it.
void TestAim::aShotLeavesTheHoleWhereItWasAimed() {
    QFETCH(bool, gunmanFirst);
    QFETCH(QList<Move>, moves);
    QFETCH(Move, aimedAt);
    QFETCH(QPoint, mark);
    QFETCH(Move, afterwards);

    openAtFirstPopUp(gunmanFirst);
    for (const Move &move : moves)
        moveTo(move);
    clickAt(moves.last());

    QCOMPARE(form->game().state(), Game::State::Over);
    QVERIFY(shotMark()->isShown());
    QCOMPARE(QPoint(shotMark()->leftTwips(), shotMark()->topTwips()), mark);
    const QPointF centre = shotMark()->mapTo(form.get(), QRectF(shotMark()->markRect()).center());
    const QPointF aim = windowPoint(aimedAt);
    QVERIFY2(qAbs(centre.x() - aim.x()) <= 1 && qAbs(centre.y() - aim.y()) <= 1,
             qPrintable(QStringLiteral("hole centred at %1, %2, aimed at %3, %4")
                            .arg(centre.x())
                            .arg(centre.y())
                            .arg(aim.x())
                            .arg(aim.y())));

    const Pairs before = pairs();
    moveTo(afterwards);
    QCOMPARE(QPoint(shotMark()->leftTwips(), shotMark()->topTwips()), mark);
    QCOMPARE(pairs(), before);
}

// Once shown, the mark ignores movement over the range and the figures; Clear hides it and
// leaves every stored pair alone, so the next range movement brings back the old pair.
void TestAim::theMarkStaysPutAfterAShotAndThePairsOutliveClear() {
    openAtFirstPopUp(false);
    moveTo(range(1500, 900));
    moveTo(range(1515, 915));
    moveTo(civilian(300, 450));
    moveTo(range(1530, 930));
    clickAt(range(1530, 930));
    QCOMPARE(seams->messages, QStringList{QStringLiteral("得点は 0てんです。")});
    QVERIFY(shotMark()->isShown());
    QCOMPARE(QPoint(shotMark()->leftTwips(), shotMark()->topTwips()), QPoint(1342, 742));
    const Pairs stored{0, 0, 4192, 2294, 1358, 758};
    QCOMPARE(pairs(), stored);

    moveTo(range(3000, 300));
    moveTo(civilian(60, 60));
    QCOMPARE(QPoint(shotMark()->leftTwips(), shotMark()->topTwips()), QPoint(1342, 742));
    QCOMPARE(pairs(), stored);

    QTest::mouseClick(child(form.get(), "clearButton"), Qt::LeftButton);
    QVERIFY(!shotMark()->isShown());
    QCOMPARE(pairs(), stored);

    moveTo(range(1500, 600));
    QCOMPARE(QPoint(shotMark()->leftTwips(), shotMark()->topTwips()), QPoint(1358, 758));
    QCOMPARE(form->game().storedAim(Target::Range), (Aim::Spot{1328, 428}));
}

QTEST_MAIN(TestAim)
#include "tst_aim.moc"
