// A whole game without a window: the deal, the pop-ups, the count, the shots, the score and
// its place in the table, as the game's signals tell them.
#include "logic/game.h"
#include "logic/highscoretable.h"

#include "playfolder.h"
#include "scriptedrandom.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {
// The range's inner area, the two figures and the mark, in twips.
const Field TheField{{8715, 5070}, {570, 1035}, {585, 1035}, {345, 345}};
// A table that no score enters.
const QByteArray FullTable = "100,\"A\",100,\"B\",100,\"C\",100,\"D\"\r\n";

// gunmanPopUp = floor(r * 10) + 1: the draw that makes the gunman show at a given pop-up.
float drawFor(int gunmanPopUp) {
    return (gunmanPopUp - 1) / 10.0f + 0.05f;
}

template <class Enum> QString nameOf(Enum value) {
    return QString::fromLatin1(QMetaEnum::fromType<Enum>().valueToKey(int(value)));
}

// Everything the game says, in order, one line a signal.
class Recorder : public QObject {
public:
    explicit Recorder(Game &game) {
        connect(&game, &Game::stateChanged, this, [this](Game::State s) { log << nameOf(s); });
        connect(&game, &Game::figureMoved, this, [this](Game::Figure f, QPoint p) {
            log << QStringLiteral("%1 to %2,%3").arg(nameOf(f)).arg(p.x()).arg(p.y());
        });
        connect(&game, &Game::figureShown, this, [this](Game::Figure f, bool shown) {
            log << (shown ? QStringLiteral("show ") : QStringLiteral("hide ")) + nameOf(f);
        });
        connect(&game, &Game::markMoved, this,
                [this](QPoint p) { log << QStringLiteral("mark to %1,%2").arg(p.x()).arg(p.y()); });
        connect(&game, &Game::markShown, this, [this](bool shown) {
            log << (shown ? QStringLiteral("show mark") : QStringLiteral("hide mark"));
        });
        connect(&game, &Game::soundDue, this,
                [this](Game::Sound s) { log << QStringLiteral("sound ") + nameOf(s); });
        connect(&game, &Game::scoreShown, this,
                [this](Integer points) { log << QStringLiteral("score %1").arg(points); });
        connect(&game, &Game::scoreToTell, this,
                [this](Integer points) { log << QStringLiteral("tell %1").arg(points); });
        connect(&game, &Game::placeEarned, this, [this](Integer points, Integer slot) {
            log << QStringLiteral("place %1 at %2").arg(points).arg(slot);
        });
        connect(&game, &Game::tableUnreadable, this,
                [this](const QString &) { log << QStringLiteral("table unreadable"); });
    }
    // The lines that start with the word given.
    QStringList only(const QString &word) const {
        QStringList kept;
        for (const QString &line : log)
            if (line.startsWith(word))
                kept << line;
        return kept;
    }
    QStringList log;
};
} // namespace

class TestGame : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void aGameSaysEachStepInItsOrder();
    void everyEndingScoresAsTheRulesSay_data();
    void everyEndingScoresAsTheRulesSay();
    void theDealAndEveryPopUpDrawFromAFreshSeed();
    void drawsAreScaledInSinglePrecision_data();
    void drawsAreScaledInSinglePrecision();
    void aShotCountsOnlyWhileTheGameIsOpen_data();
    void aShotCountsOnlyWhileTheGameIsOpen();
    void aPopUpDuringTheCountHidesTheGunmanAndTheCountGoesOn();
    void aScoreEarnsThePlaceItHasInTheTableAsLastRead_data();
    void aScoreEarnsThePlaceItHasInTheTableAsLastRead();
    void aDamagedTableIsToldAndTheGameGoesOn();
    void theMarkFollowsTheAimUntilTheShotAndThePlacesOutliveTheReset();
    void theRealTimersPlayAGameThatNobodyShoots();

private:
    // A new game whose gunman comes at the pop-up given; the draws after the deal are 0.5.
    void deal(int gunmanPopUp);
    void popUps(int count);
    void ticks(int count);

    std::unique_ptr<PlayFolder> folder;
    ScriptedRandom random;
    HighScoreTable table;
    std::unique_ptr<Game> game;
    std::unique_ptr<Recorder> said;
};

void TestGame::init() {
    folder = std::make_unique<PlayFolder>();
    folder->write(TableFile, FullTable);
    random = ScriptedRandom();
    game = std::make_unique<Game>(TheField, random, table);
    said = std::make_unique<Recorder>(*game);
}

void TestGame::cleanup() {
    said.reset();
    game.reset();
    folder.reset();
}

void TestGame::deal(int gunmanPopUp) {
    random.draws = {drawFor(gunmanPopUp), 0.5f, 0.25f};
    game->reset();
}

void TestGame::popUps(int count) {
    for (int i = 0; i < count; ++i)
        game->popUp();
}

void TestGame::ticks(int count) {
    for (int i = 0; i < count; ++i)
        game->reactionTick();
}

// One game, every signal in the order the steps come: what the window shows, plays and tells.
void TestGame::aGameSaysEachStepInItsOrder() {
    folder->write(TableFile, "90,\"A\",80,\"B\",70,\"C\",60,\"D\"\r\n");
    deal(2);
    game->start();
    popUps(2);
    ticks(3);
    game->shoot(Target::Gunman);
    game->shoot(Target::Gunman); // one shot a game
    QCOMPARE(said->log, (QStringList{
                            // the reset: the figures and the mark are hidden from the start
                            "score 0",
                            "Gunman to 2036,2017", // floor(0.25 * 8145), floor(0.5 * 4035)
                            "Running",
                            // the first pop-up shows the civilian
                            "Civilian to 4065,2017",
                            "sound PopUp",
                            "show Civilian",
                            // the second the gunman, and the count starts
                            "hide Civilian",
                            "Civilian to 4065,2017",
                            "sound PopUp",
                            "show Gunman",
                            // the hit after three ticks
                            "show mark",
                            "Ending",
                            "sound Shot",
                            "score 94",
                            "tell 94",
                            "Over",
                            "place 94 at 0",
                        }));
    QVERIFY(!game->popUpTimer().isEnabled() && !game->reactionTimer().isEnabled());
}

void TestGame::everyEndingScoresAsTheRulesSay_data() {
    QTest::addColumn<int>("gunmanPopUp");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QString>("ending"); // the target shot, or "none": the count runs out
    QTest::addColumn<int>("points");
    QTest::newRow("pop-up 1, a hit before any tick") << 1 << 0 << "Gunman" << 100;
    QTest::newRow("pop-up 1, a hit after 2 ticks") << 1 << 2 << "Gunman" << 96;
    QTest::newRow("pop-up 5, a hit after 49 ticks") << 5 << 49 << "Gunman" << 2;
    QTest::newRow("pop-up 6, a hit before any tick") << 6 << 0 << "Gunman" << 99;
    QTest::newRow("pop-up 10, a hit after 10 ticks") << 10 << 10 << "Gunman" << 79;
    QTest::newRow("pop-up 10, a hit after 49 ticks") << 10 << 49 << "Gunman" << 1;
    QTest::newRow("pop-up 1, the count runs out") << 1 << 50 << "none" << 0;
    QTest::newRow("pop-up 6, the count runs out") << 6 << 50 << "none" << 0;
    QTest::newRow("pop-up 5, the civilian shot") << 5 << 0 << "Civilian" << 0;
    QTest::newRow("pop-up 10, the civilian shot") << 10 << 0 << "Civilian" << 0;
    QTest::newRow("pop-up 6, the range shot before a pop-up") << 6 << -1 << "Range" << 0;
    QTest::newRow("pop-up 10, the range shot during the count") << 10 << 3 << "Range" << 0;
}

// 100 less 2 for every tick, one less for a gunman after the fifth pop-up, never below 0; the
// score is shown, then told, and the game is over.
void TestGame::everyEndingScoresAsTheRulesSay() {
    QFETCH(int, gunmanPopUp);
    QFETCH(int, ticks);
    QFETCH(QString, ending);
    QFETCH(int, points);
    deal(gunmanPopUp);
    game->start();
    // A shot on the civilian comes at the first pop-up, a range shot at -1 ticks before any.
    const int shown = ending == "Civilian" ? 1 : ticks < 0 ? 0 : gunmanPopUp;
    popUps(shown);
    QCOMPARE(game->isFigureShown(Game::Figure::Gunman), shown == gunmanPopUp);
    QCOMPARE(game->reactionTimer().isEnabled(), shown == gunmanPopUp);
    this->ticks(qMax(ticks, 0));
    if (ending != "none") {
        const int target = QMetaEnum::fromType<Game::Figure>().keyToValue(qPrintable(ending));
        game->shoot(ending == "Range" ? Target::Range : Target(target));
    }

    QCOMPARE(said->only("tell"), QStringList{QStringLiteral("tell %1").arg(points)});
    QCOMPARE(said->log.mid(said->log.indexOf(QStringLiteral("tell %1").arg(points)) - 1, 3),
             (QStringList{QStringLiteral("score %1").arg(points),
                          QStringLiteral("tell %1").arg(points), "Over"}));
    QStringList sounds(shown, QStringLiteral("sound PopUp"));
    if (ending != "none")
        sounds << QStringLiteral("sound Shot");
    QCOMPARE(said->only("sound"), sounds);
    QCOMPARE(said->only("show mark").size(), ending == "none" ? 0 : 1);
    QCOMPARE(game->points(), points);
    QCOMPARE(game->state(), Game::State::Over);
    QVERIFY(!game->popUpTimer().isEnabled() && !game->reactionTimer().isEnabled());
}

void TestGame::theDealAndEveryPopUpDrawFromAFreshSeed() {
    random.draws = {0.95f, 0.5f, 0.25f, 0.2f, 0.8f};
    game->reset();
    QCOMPARE(random.use, (QStringList{"reseed", "draw", "draw", "draw"}));
    QCOMPARE(game->gunmanRoom(), QPoint(8145, 4035));
    QCOMPARE(game->civilianRoom(), QPoint(8130, 4035));
    QCOMPARE(game->gunmanPopUp(), 10);
    QCOMPARE(game->gunmanPlace(), QPoint(2036, 2017)); // floor(0.25 * 8145), floor(0.5 * 4035)
    QCOMPARE(game->popUpTimer().interval(), 3200);
    QCOMPARE(game->reactionTimer().interval(), 50);
    game->start();
    for (const QPoint civilian : {QPoint(6504, 807), QPoint(4065, 2017)}) {
        random.use.clear();
        popUps(1);
        QCOMPARE(random.use, (QStringList{"reseed", "draw", "draw"}));
        QCOMPARE(game->civilianPlace(), civilian); // floor(0.8 * 8130), floor(0.2 * 4035) first
    }
    QCOMPARE(game->popUps(), 2);
}

void TestGame::drawsAreScaledInSinglePrecision_data() {
    QTest::addColumn<float>("firstDraw");
    QTest::addColumn<float>("secondDraw");
    QTest::addColumn<int>("gunmanPopUp");
    QTest::addColumn<int>("top");
    // In double precision the products fall just below 7 and 77.
    QTest::newRow("the gunman's pop-up") << 11744051 / 16777216.0f << 0.5f << 8 << 2017;
    QTest::newRow("the gunman's top") << 0.05f << 320160 / 16777216.0f << 1 << 77;
}

// A draw times a bound is a single-precision product, as the game's numbers always were.
void TestGame::drawsAreScaledInSinglePrecision() {
    QFETCH(float, firstDraw);
    QFETCH(float, secondDraw);
    QFETCH(int, gunmanPopUp);
    QFETCH(int, top);
    random.draws = {firstDraw, secondDraw, 0.5f};
    game->reset();
    QCOMPARE(game->gunmanPopUp(), gunmanPopUp);
    QCOMPARE(game->gunmanPlace().y(), top);
}

void TestGame::aShotCountsOnlyWhileTheGameIsOpen_data() {
    QTest::addColumn<QString>("before"); // what the game went through before the shot
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("ends");
    const int gunman = int(Target::Gunman), civilian = int(Target::Civilian);
    const int range = int(Target::Range);
    QTest::newRow("the range before Start") << "" << range << false;
    QTest::newRow("the range after Start") << "start" << range << true;
    QTest::newRow("the range after a finished game") << "start shot" << range << false;
    QTest::newRow("the gunman after a finished game") << "start shot" << gunman << false;
    QTest::newRow("the civilian after a finished game") << "start shot" << civilian << false;
    QTest::newRow("Start after a finished game does not reopen it")
        << "start shot start" << range << false;
    QTest::newRow("Clear reopens it") << "start shot reset start" << range << true;
}

// One shot a game: the range counts only once started, nothing counts once the game is over
// until it is reset.
void TestGame::aShotCountsOnlyWhileTheGameIsOpen() {
    QFETCH(QString, before);
    QFETCH(int, target);
    QFETCH(bool, ends);
    deal(3);
    for (const QString &step : before.split(u' ', Qt::SkipEmptyParts)) {
        if (step == "start")
            game->start();
        else if (step == "shot")
            game->shoot(Target::Range);
        else
            deal(3);
    }
    const qsizetype told = said->only("tell").size();
    game->shoot(Target(target));
    QCOMPARE(said->only("tell").size() - told, ends ? 1 : 0);
    QCOMPARE(game->popUpTimer().isEnabled(), !ends && game->state() == Game::State::Running);
}

// The pop-up timer runs on while the gunman is up: the next pop-up, should it come before the
// count ends, hides him and shows a civilian while the count goes on.
void TestGame::aPopUpDuringTheCountHidesTheGunmanAndTheCountGoesOn() {
    deal(1);
    game->start();
    popUps(1);
    QVERIFY(game->isFigureShown(Game::Figure::Gunman));
    QVERIFY(game->popUpTimer().isEnabled());
    ticks(10);
    popUps(1);
    QVERIFY(!game->isFigureShown(Game::Figure::Gunman));
    QVERIFY(game->isFigureShown(Game::Figure::Civilian));
    QVERIFY(game->reactionTimer().isEnabled());
    QCOMPARE(game->count(), 20);
    ticks(40);
    QCOMPARE(said->only("tell"), QStringList{"tell 0"});
}

void TestGame::aScoreEarnsThePlaceItHasInTheTableAsLastRead_data() {
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QString>("place"); // empty: no entry
    QTest::newRow("a tie with second and third goes below both")
        << QByteArray("90,\"A\",80,\"B\",80,\"C\",70,\"D\"") << 10 << "place 80 at 3";
    QTest::newRow("a tie with the fourth does not enter")
        << QByteArray("90,\"A\",80,\"B\",80,\"C\",76,\"D\"") << 12 << "";
    QTest::newRow("one more than the fourth enters")
        << QByteArray("90,\"A\",80,\"B\",80,\"C\",75,\"D\"") << 12 << "place 76 at 3";
    QTest::newRow("best of all") << QByteArray("90,\"A\",80,\"B\",70,\"C\",60,\"D\"") << 0
                                 << "place 100 at 0";
    QTest::newRow("0 beats a negative table")
        << QByteArray("-5,\"A\",-10,\"B\",-20,\"C\",-30,\"D\"") << 50 << "place 0 at 0";
    QTest::newRow("0 never enters a fourth of 0")
        << QByteArray("0,\"\",0,\"\",0,\"\",0,\"\"") << 50 << "";
}

// The place is found in the table as the last reset read it from the file: another game's
// entries filed since count from the next reset.
void TestGame::aScoreEarnsThePlaceItHasInTheTableAsLastRead() {
    QFETCH(QByteArray, table);
    QFETCH(int, ticks);
    QFETCH(QString, place);
    folder->write(TableFile, table + "\r\n");
    deal(1);
    folder->write(TableFile, FullTable);
    game->start();
    popUps(1);
    this->ticks(ticks);
    if (ticks < 50)
        game->shoot(Target::Gunman);
    QCOMPARE(said->only("place"), place.isEmpty() ? QStringList() : QStringList{place});
}

void TestGame::aDamagedTableIsToldAndTheGameGoesOn() {
    folder->write(TableFile, "90,\"A\",eighty\r\n");
    QSignalSpy unreadable(game.get(), &Game::tableUnreadable);
    deal(1);
    QCOMPARE(unreadable.count(), 1);
    QVERIFY(unreadable.first().first().toString().contains(TableFile));
    game->start();
    popUps(1);
    game->shoot(Target::Gunman);
    // An empty table: the score takes the first place.
    QCOMPARE(said->only("place"), QStringList{"place 100 at 0"});
}

// The hidden mark follows the aim; once a shot shows it, it stays put, and the places stored
// over each surface outlive the reset.
void TestGame::theMarkFollowsTheAimUntilTheShotAndThePlacesOutliveTheReset() {
    deal(1);
    game->start();
    popUps(1);
    game->aim(Target::Range, 1500, 900);
    game->aim(Target::Range, 1515, 915);
    game->aim(Target::Gunman, 300, 450); // the gunman's corner at 2036, 2017
    QCOMPARE(said->only("mark to"),
             (QStringList{"mark to 0,0", "mark to 1328,728", "mark to 2164,2294"}));
    game->shoot(Target::Gunman);
    said->log.clear();
    game->aim(Target::Gunman, 0, 0);
    game->aim(Target::Range, 0, 0);
    QCOMPARE(said->only("mark"), QStringList());
    deal(1);
    QCOMPARE(said->only("hide mark"), QStringList{"hide mark"});
    game->aim(Target::Range, 3000, 3000);
    QCOMPARE(said->only("mark to"), QStringList{"mark to 1342,742"});
    QCOMPARE(game->storedAim(Target::Gunman), (Aim::Spot{2164, 2294}));
}

// Start and nothing else: the real timers bring the gunman at the first pop-up and run the
// count out.
void TestGame::theRealTimersPlayAGameThatNobodyShoots() {
    deal(1);
    QSignalSpy told(game.get(), &Game::scoreToTell);
    game->start();
    QVERIFY(told.wait(15000));
    QCOMPARE(told.first().first().value<Integer>(), Integer(0));
    QCOMPARE(game->popUps(), 1);
    QCOMPARE(game->count(), Game::FullMarks);
    QCOMPARE(said->only("sound"), QStringList{"sound PopUp"});
    QCOMPARE(game->state(), Game::State::Over);
}

QTEST_GUILESS_MAIN(TestGame)
#include "tst_game.moc"
