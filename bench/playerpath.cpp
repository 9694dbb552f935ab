// The player's path, from outside through the X server: releases on the gunman to the score and
// the mark on the screen, the first shot of each game process apart; beside the same for the
// minimal program with one label, in the same run; and the gunman's first frame to the message
// box's first frame when nobody shoots.
#include "phases.h"
#include "screen.h"
#include "servers.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <cstdio>
#include <functional>

namespace {

// The real game played from outside on displays of its own: games per display, each game's
// gunman shot or left, as bench_player's arguments say.
Samples playGames(const QStringList &displays, const QStringList &games, const QString &folder,
                  const QString &lock, const std::function<QProcessEnvironment(int)> &environment,
                  const std::function<void()> &meanwhile) {
    std::vector<std::unique_ptr<QProcess>> players;
    for (int i = 0; i < displays.size(); ++i) {
        // Apart: ten first rounds at once would each be measured amid the others' start, box and
        // クリア, which no label release meets.
        if (i > 0)
            QThread::msleep(PlayerStaggerMs);
        players.push_back(startPlayer(
            displays[i], QStringList{u"game"_qs} + games + QStringList{besideMe(u"garutoran"_qs)},
            folder, lock, environment(i)));
    }
    if (meanwhile)
        meanwhile();
    Samples samples;
    for (auto &p : players)
        collectPlayer(*p, u"game"_qs, samples);
    return samples;
}

Spread spreadOf(const Values &v, int planned) {
    return {median(v), minimum(v), maximum(v), Count::of(v.size(), planned)};
}

// The figures of what was played; where nothing could be, their counts say so.
PlayerFigures figuresOf(const Samples &s, int unanswered) {
    PlayerFigures f;
    f.measured = true;
    const int shots = PlayerDisplays * (ShotGames - 1), firsts = PlayerDisplays;
    f.releaseToScore = spreadOf(samplesOf(s, "game.score"), shots);
    f.firstShot = spreadOf(samplesOf(s, "game.first_score"), firsts);
    f.releaseToMark = spreadOf(samplesOf(s, "game.mark"), shots);
    f.firstMark = spreadOf(samplesOf(s, "game.first_mark"), firsts);
    f.labelRelease =
        spreadOf(samplesOf(s, "minimal.release"), LabelProcesses * (LabelReleases - 1));
    f.labelFirst = spreadOf(samplesOf(s, "minimal.first"), LabelProcesses);
    if (unanswered > 0)
        f.unansweredToBox = spreadOf(samplesOf(s, "game.unanswered"), PlayerDisplays * unanswered);
    auto sum = [&](const char *key) {
        double total = 0;
        for (double v : samplesOf(s, key))
            total += v;
        return total;
    };
    f.droppedBeforeRelease =
        sum("game.dropped_before_release") + sum("minimal.dropped_before_release");
    f.droppedUnseen = sum("game.dropped_unseen") + sum("minimal.dropped_unseen");
    Values roundTrips = samplesOf(s, "game.round_trip");
    for (double v : samplesOf(s, "minimal.round_trip"))
        roundTrips.push_back(v);
    f.roundTrip = median(roundTrips);
    const double label = f.labelRelease.median;
    f.releaseToScoreRatio = f.releaseToScore.median / label;
    f.firstShotRatio = f.firstShot.median / label;
    f.releaseToMarkRatio = f.releaseToMark.median / label;
    f.firstMarkRatio = f.firstMark.median / label;
    return f;
}

} // namespace

PlayerFigures playerFigures(const QString &folder, bool wayland) {
    // No unanswered games on Wayland, where only the shot's path is measured.
    const int unanswered = wayland ? 0 : UnansweredGames;
    Samples s;
    QTemporaryFile lock;
    XServers servers(PlayerDisplays);
    if (!lock.open() || servers.displays.size() < PlayerDisplays) {
        std::fprintf(stderr, "no lock file or too few X servers for the players\n");
        return figuresOf(s, unanswered);
    }
    // On Wayland, a weston on each display, the benchmark's own too, where the label plays.
    QTemporaryDir runtime;
    std::vector<std::unique_ptr<Weston>> westons;
    if (wayland) {
        QStringList displays = servers.displays;
        displays << qEnvironmentVariable("DISPLAY");
        for (int i = 0; i < displays.size(); ++i)
            westons.push_back(std::make_unique<Weston>(displays[i], runtime.path(),
                                                       QStringLiteral("bench-%1").arg(i)));
        for (auto &w : westons)
            if (!w->waitUntilReady())
                return figuresOf(s, unanswered);
    }
    auto environment = [&](int display) {
        return wayland ? westons[size_t(display)]->clients()
                       : QProcessEnvironment::systemEnvironment();
    };
    const Samples games = playGames(
        servers.displays, {QString::number(ShotGames), QString::number(unanswered)}, folder,
        lock.fileName(), environment, [&] {
            // Meanwhile, on the benchmark's own display: the minimal program, a fresh one each
            // time, spread over the games' length.
            const QStringList minimal = {
                u"label"_qs,     QString::number(LabelReleases),   besideMe(u"bench_minimal"_qs),
                u"-geometry"_qs, minimalGeometry(places::TitleAt), u"label"_qs};
            QElapsedTimer since;
            since.start();
            for (int i = 0; i < LabelProcesses; ++i) {
                const qint64 due = qint64(i) * LabelSpacingMs;
                if (since.elapsed() < due)
                    QThread::msleep(ulong(due - since.elapsed()));
                auto p = startPlayer(qEnvironmentVariable("DISPLAY"), minimal, folder,
                                     lock.fileName(), environment(PlayerDisplays));
                collectPlayer(*p, u"minimal"_qs, s);
            }
        });
    s.insert(games.begin(), games.end());
    return figuresOf(s, unanswered);
}
