// A long evening of play in one game process, from outside on an X server of its own, with a
// private PulseAudio as a desktop's sound server: はじめ, a shot, the box answered, クリア, a
// thousand times. What the process holds after the twentieth game, when every window and sound
// has been made once, against what it holds at the end: its resident set, open files, threads.
// Beside it on an X server of its own, the label program clicked as many times and read alike:
// the game's resident set is judged by its slope over the later games against the label's.
#include "phases.h"
#include "servers.h"
#include "tests/soundserver.h"

#include <cstdio>

SoakFigures soakFigures(const QString &folder) {
    SoakFigures f;
    f.measured = true;
    f.games = Count::of(0, SoakGames); // until played
    SoundServer sound;
    if (!sound.isRunning())
        std::fprintf(stderr, "pulseaudio did not start: the soak plays without sound\n");
    XServers servers(2);
    if (servers.displays.size() < 2) {
        std::fprintf(stderr, "no X server for the soak\n");
        return f;
    }
    auto player = startPlayer(servers.displays.first(),
                              {u"soak"_qs, QString::number(SoakGames), besideMe(u"garutoran"_qs)},
                              folder, {}, QProcessEnvironment::systemEnvironment());
    auto label = startPlayer(
        servers.displays.last(),
        {u"labelsoak"_qs, QString::number(SoakGames), besideMe(u"bench_minimal"_qs), u"label"_qs},
        folder, {}, QProcessEnvironment::systemEnvironment());
    Samples s;
    collectPlayer(*player, u"soak"_qs, s, 1800000);
    collectPlayer(*label, u"label"_qs, s, 600000);
    const Values labelRss = samplesOf(s, "label.rss");
    f.labelRounds = Count::of(labelRss.size(), SoakGames);
    f.labelSlope = checks::leastSquaresSlope(labelRss, SoakSlopeFrom, labelRss.size());
    const Values rss = samplesOf(s, "soak.rss"), fds = samplesOf(s, "soak.fds"),
                 threads = samplesOf(s, "soak.threads");
    const size_t n = std::min({rss.size(), fds.size(), threads.size()});
    f.games = Count::of(n, SoakGames);
    if (n <= size_t(SoakSettled))
        return f;
    const size_t from = SoakSettled - 1, last = n - 1;
    auto after = [&](const Values &v) {
        return Values(v.begin() + long(from), v.begin() + long(n));
    };
    f.rssSettled = rss[from];
    f.rssGrowth = rss[last] - rss[from];
    f.rssSlope = checks::leastSquaresSlope(rss, SoakSlopeFrom, n);
    f.rssGrowthPerGame = (rss[last] - rss[from]) / double(last - from);
    f.rssMax = maximum(after(rss));
    f.fdsGrowth = fds[last] - fds[from];
    f.fdsMin = minimum(after(fds));
    f.fdsMax = maximum(after(fds));
    f.threadsGrowth = threads[last] - threads[from];
    f.threadsMin = minimum(after(threads));
    f.threadsMax = maximum(after(threads));
    return f;
}
