// Plays a program from outside as a player does, through the X server alone: the pointer and
// the keys by XTest, the screen watched by XDamage, every change stamped as the server reports
// it. Prints "name milliseconds" lines, as the probes do.
//   bench_player game SHOTS UNANSWERED PROGRAM   the game, in the current folder
//   bench_player label RELEASES PROGRAM ARGS...   a program that changes its window on a release
//   bench_player soak GAMES PROGRAM              games one after the other in one game process:
//                                                its resident set, open files and threads after
//                                                each ("rss KiB", "fds N", "threads N")
//   bench_player labelsoak ROUNDS PROGRAM ARGS... a click a round on a one-window program, and
//                                                the same three figures after each
// If BENCH_LOCK names a file, it is locked around each measured release, so that players on
// other displays never take theirs at the same moment. With BENCH_WAYLAND set the programs are
// Wayland clients of a compositor drawing into one X window (weston's X11 back end): windows are
// found by what they show, not by X windows of their own. A sample that could not be taken is
// said on the error output, with why.
#include "gamescreen.h"
#include "releasewatch.h"

#include <X11/keysym.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <random>

namespace {

using namespace places;

// The changes no release made, over all the releases played.
Dropped dropped;

// The dropped changes' counts, printed with the samples.
int printSamplesAndDropped() {
    record("dropped_before_release", dropped.beforeRelease);
    record("dropped_unseen", dropped.unseen);
    return printSamples();
}

// The real game from its title screen: SHOTS games whose gunman is shot 100 to 400 ms after he
// showed, then UNANSWERED games where he is left to run out the count.
int playGame(int shots, int unanswered, const char *program) {
    XScreen screen;
    Child game({program});
    const Layout layout = enterMainWindow(screen);
    std::mt19937 random{unsigned(getpid())};
    std::uniform_real_distribution<double> reaction(100, 400);
    for (int played = 0; played < shots + unanswered; ++played) {
        screen.click(layout.start());
        // The whole range is looked at: a figure may be drawn in parts.
        const auto gunman = screen.waitFor(
            layout.range, [&](const Image &) { return showsGunman(screen.grab(layout.range)); },
            40000);
        if (!gunman) {
            int figure = 0, yellow = 0;
            for (unsigned c : screen.grab(layout.range).pixels) {
                figure += c != 0;
                yellow += red(c) > 200 && green(c) > 170 && blue(c) < 100;
            }
            std::fprintf(stderr, "bench_player: game %d: the range shows %d pixels, %d yellow\n",
                         played + 1, figure, yellow);
            fail("the gunman did not show");
        }
        Image before;
        screen.drawnSince.clear();
        if (played < shots) {
            const std::string first = played == 0 ? "first_" : "";
            screen.skipUntil(*gunman + reaction(random));
            // The count runs out 2.5 s after he showed: a turn that comes later than this is a
            // shot missed.
            Turn turn(*gunman + 2000);
            if (!turn.taken()) {
                missed(first + "score",
                       "another player held the turn until the count was nearly out");
            } else {
                screen.moveTo(middleOfFigure(screen.grab(layout.range)));
                screen.skipUntil(nowMs() + 50);
                std::vector<Watch> watches = {{layout.label, {}, {}}, {layout.range, {}, {}}};
                before = screenForBox(screen);
                const size_t drawnFrom = screen.drawnSince.size();
                releaseAndWatch(screen, watches, dropped);
                const double late = nowMs() - *gunman;
                for (auto [watch, name] : {std::pair{&watches[0], "score"}, {&watches[1], "mark"}})
                    if (watch->changedAfter)
                        record(first + name, watch->changedAfter);
                    else
                        missed(first + name, "no change within 1.5 s of the release, " +
                                                 std::to_string(int(late)) +
                                                 " ms after the gunman showed");
                screen.drawnSince.erase(screen.drawnSince.begin(),
                                        screen.drawnSince.begin() + long(drawnFrom));
            }
            turn.release();
            answerMessage(screen, layout, before.pixels.empty() ? screenForBox(screen) : before, 0);
        } else {
            before = screenForBox(screen);
            screen.drawnSince.clear();
            const auto box = answerMessage(screen, layout, before, 0);
            if (box)
                record("unanswered", *box - *gunman);
        }
        screen.click(layout.clear());
    }
    return printSamplesAndDropped();
}

// A number of a /proc file of the played program: the first number on the line that starts with
// the name.
long procNumber(const char *file, const std::string &name) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/%s", int(playedPid), file);
    FILE *f = std::fopen(path, "r");
    if (!f)
        return -1;
    char line[256];
    long value = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, name.c_str(), name.size()) == 0) {
            value = std::strtol(line + name.size(), nullptr, 10);
            break;
        }
    std::fclose(f);
    return value;
}

long openFiles() {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/fd", int(playedPid));
    DIR *dir = opendir(path);
    if (!dir)
        return -1;
    long count = 0;
    while (const dirent *entry = readdir(dir))
        count += entry->d_name[0] != '.';
    closedir(dir);
    return count;
}

// What the played process holds after a round of a soak: its resident set, open files, threads.
void recordWhatItHolds() {
    record("rss", double(procNumber("status", "VmRSS:")));
    record("fds", double(openFiles()));
    record("threads", double(procNumber("status", "Threads:")));
}

// Games one after the other in one game process, as a long evening of play: はじめ, a shot on
// the empty range at once (no figure is up before the first pop-up), the box answered, クリア;
// after each, the process's resident set, open files and threads.
int soak(int games, const char *program) {
    XScreen screen;
    Child game({program});
    const Layout layout = enterMainWindow(screen);
    for (int played = 0; played < games; ++played) {
        screen.click(layout.start());
        // The pointer on the range, and the button drawn again as it leaves it, before the
        // screen is taken: the box is told by what changes next.
        screen.moveTo(layout.range.center());
        screen.skipUntil(nowMs() + 50);
        const Image before = screenForBox(screen);
        screen.drawnSince.clear();
        screen.button(true);
        screen.skipUntil(nowMs() + 20);
        screen.button(false);
        answerMessage(screen, layout, before, 0);
        screen.click(layout.clear());
        screen.skipUntil(nowMs() + 20);
        recordWhatItHolds();
    }
    return printSamples();
}

// The reference for the soak: the label program clicked as often, a click on its window a round
// and its label's new count waited for, then read as the game is read.
int labelSoak(int rounds, std::vector<std::string> program) {
    XScreen screen;
    Child played(std::move(program));
    const auto window = screen.waitForWindow(0, true, 15000);
    if (!window)
        fail("the window did not show");
    for (int round = 0; round < rounds; ++round) {
        screen.drawnSince.clear();
        screen.click(window->center());
        screen.nextDrawn(nowMs() + 1500);
        screen.skipUntil(nowMs() + 20);
        recordWhatItHolds();
    }
    return printSamples();
}

// A program with one window, whose pixels change on a release: the pointer in the middle of the
// window, below its label (at its edges a compositor's decorations would resize it).
int releaseOnWindow(int releases, std::vector<std::string> program) {
    XScreen screen;
    Child played(std::move(program));
    const auto window = screen.waitForWindow(0, true, 15000);
    if (!window)
        fail("the window did not show");
    screen.moveTo(window->center());
    std::mt19937 random{unsigned(getpid())};
    std::uniform_real_distribution<double> wait(100, 300);
    for (int i = 0; i < releases; ++i) {
        screen.skipUntil(nowMs() + wait(random));
        std::vector<Watch> watches = {{*window, {}, {}}};
        {
            Turn turn;
            releaseAndWatch(screen, watches, dropped);
        }
        const std::string name = i == 0 ? "first" : "release";
        if (watches[0].changedAfter)
            record(name, watches[0].changedAfter);
        else
            missed(name, "no change within 1.5 s of the release");
    }
    return printSamplesAndDropped();
}

} // namespace

int main(int argc, char *argv[]) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "game" && argc == 5)
        return playGame(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
    if (mode == "soak" && argc == 4)
        return soak(std::atoi(argv[2]), argv[3]);
    if (mode == "labelsoak" && argc >= 4)
        return labelSoak(std::atoi(argv[2]), std::vector<std::string>(argv + 3, argv + argc));
    if (mode == "label" && argc >= 4)
        return releaseOnWindow(std::atoi(argv[2]), std::vector<std::string>(argv + 3, argv + argc));
    std::fprintf(stderr, "usage: bench_player game SHOTS UNANSWERED PROGRAM\n"
                         "       bench_player soak GAMES PROGRAM\n"
                         "       bench_player label RELEASES PROGRAM [ARGS...]\n"
                         "       bench_player labelsoak ROUNDS PROGRAM [ARGS...]\n");
    return 2;
}
