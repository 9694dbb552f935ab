/*
 * Keeps one played process in a global id, so that both Child's destructor and fail() can end and
 * reap it. Samples gather in memory until printSamples() writes them to standard output;
 * diagnostics go to standard error. Turn takes turns between processes with flock on a shared
 * file.
 */
#include "outside.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

pid_t playedPid = 0;

double nowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

namespace {
// Samples are printed at the end, so that nothing is written while the screen is watched.
std::vector<std::pair<std::string, double>> samples;
} // namespace

void record(const std::string &name, std::optional<double> ms) {
    if (ms)
        samples.emplace_back(name, *ms);
}

int printSamples() {
    for (const auto &[name, ms] : samples)
        std::printf("%s %.4f\n", name.c_str(), ms);
    std::fflush(stdout);
    return 0;
}

[[noreturn]] void fail(const char *what) {
    printSamples();
    std::fprintf(stderr, "bench_player: %s\n", what);
    // std::exit skips the destructors of local objects such as Child, so the program is ended
    // here; an id of 0 would signal our own process group.
    if (playedPid > 0) {
        kill(playedPid, SIGTERM);
        waitpid(playedPid, nullptr, 0);
    }
    std::exit(1);
}

void missed(const std::string &sample, const std::string &why) {
    std::fprintf(stderr, "bench_player: no %s sample: %s\n", sample.c_str(), why.c_str());
}

bool onWayland() {
    return std::getenv("BENCH_WAYLAND") != nullptr;
}

Turn::Turn(double deadline) {
    const char *name = std::getenv("BENCH_LOCK");
    if (!name)
        return;
    fd_ = open(name, O_RDWR | O_CREAT, 0600);
    if (fd_ < 0)
        return;
    // Set only once the file is open: without a lock file taken() is true.
    locking_ = true;
    if (deadline == 0) {
        taken_ = flock(fd_, LOCK_EX) == 0;
        return;
    }
    // Tries before looking at the clock, so a deadline already past still gets one attempt.
    while (!(taken_ = flock(fd_, LOCK_EX | LOCK_NB) == 0) && nowMs() < deadline)
        usleep(500);
}

void Turn::release() {
    if (fd_ >= 0)
        close(fd_); // releases the lock
    // The destructor releases again, and must not close a reused descriptor.
    fd_ = -1;
}

Child::Child(std::vector<std::string> args) {
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&playedPid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        fail("cannot start the program");
}

Child::~Child() {
    kill(playedPid, SIGTERM);
    waitpid(playedPid, nullptr, 0);
    // A later fail() must not signal a reaped id.
    playedPid = 0;
}
