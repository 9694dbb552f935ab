// The timers' probes: the game's reaction count and pop-ups on the real event loop, a plain
// QTimer run the same way, and a C loop on the monotonic clock.
#include "probesupport.h"

#include "logic/highscoretable.h"

#include <QTimer>
#include <cerrno>
#include <ctime>

namespace probes {

// The reaction count as the game runs it: the gunman shows and nobody shoots, so the handler
// disables and re-enables the reaction timer fifty times. A stamp is connected beside the game's
// handler.
int reactionTicks(Sounds &sounds, int games) {
    HighScoreTable table;
    FixedRandom random(0.0f); // the gunman at the first pop-up
    MainWindow form(table, random, sounds);
    if (!showForm(form))
        return 2;
    double start = 0, last = 0;
    int played = 0, count = 0;
    auto startGame = [&] {
        form.game().reset();
        form.game().start();
        // The pop-up that shows the gunman, run at once rather than after 3.2 s of waiting. The
        // count starts when the pop-up has enabled the timer, at its end.
        start = nowMs();
        count = 0;
        form.game().popUp();
        last = nowMs();
    };
    // The stamp goes first, so that it tells when the timer woke, not when the game's handler
    // (which ends the game at the fiftieth tick) was done.
    Game &game = form.game();
    const SteadyTimer *timer = &game.reactionTimer();
    QObject::disconnect(timer, &SteadyTimer::timeout, &game, &Game::reactionTick);
    QObject::connect(timer, &SteadyTimer::timeout, &form, [&] {
        const double now = nowMs();
        record("tick", now - last);
        // How far the tick is off the 50 ms grid laid from the gunman's showing.
        record("late", now - start - 50 * ++count);
        last = now;
        if (count == 50) { // this tick ends the game
            record("count", now - start);
            if (++played == games)
                QCoreApplication::exit(0);
            else
                QTimer::singleShot(100, &form, startGame);
        }
    });
    QObject::connect(timer, &SteadyTimer::timeout, &game, &Game::reactionTick);
    QTimer::singleShot(200, &form, startGame);
    qApp->exec();
    return 0;
}

// The same count on a plain QTimer of Qt's default type, stopped and restarted by its handler
// as the game's is: what a plain Qt program gets.
int coarseTicks(int games) {
    QTimer timer;
    timer.setInterval(50);
    double start = 0, last = 0;
    int count = 0, played = 0;
    auto startGame = [&] {
        count = 0;
        start = last = nowMs();
        timer.start();
    };
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const double now = nowMs();
        timer.stop();
        record("tick", now - last);
        record("late", now - start - 50 * ++count);
        last = now;
        if (count < 50) {
            timer.start();
            return;
        }
        record("count", now - start);
        if (++played == games)
            QCoreApplication::exit(0);
        else
            QTimer::singleShot(100, startGame);
    });
    QTimer::singleShot(200, startGame);
    qApp->exec();
    return 0;
}

// Pop-ups from Start as the game runs them, the gunman at the tenth: ten intervals of the pop-up
// timer.
int popups(Sounds &sounds, int count) {
    HighScoreTable table;
    FixedRandom random(0.95f); // the gunman at the tenth pop-up
    MainWindow form(table, random, sounds);
    if (!showForm(form))
        return 2;
    double last = 0;
    int seen = 0;
    QObject::connect(&form.game().popUpTimer(), &SteadyTimer::timeout, &form, [&] {
        const double now = nowMs();
        record("popup", now - last);
        last = now;
        if (++seen == count)
            QCoreApplication::exit(0);
    });
    QTimer::singleShot(200, &form, [&] {
        last = nowMs();
        form.game().start();
    });
    qApp->exec();
    return 0;
}

// The reference for the reaction count: a plain loop that sleeps to each 50 ms step of an
// absolute grid on the monotonic clock, as close to its steps as the system wakes a thread.
int clockTicks(int ticks) {
    timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    double last = nowMs();
    for (int i = 0; i < ticks; ++i) {
        next.tv_nsec += 50'000'000;
        if (next.tv_nsec >= 1'000'000'000) {
            next.tv_nsec -= 1'000'000'000;
            ++next.tv_sec;
        }
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
        }
        const double now = nowMs();
        record("tick", now - last);
        last = now;
    }
    printSamples();
    return 0;
}

} // namespace probes
