/*
 * Carries a signal from its handler to the event loop as one byte in a pipe, where a notifier has
 * readPipe turn the first into endRequested. The pipe is shared by the whole process.
 */
#include "gui/endsignals.h"

#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr int Handled[] = {SIGTERM, SIGHUP, SIGINT};
// The pipe the handler writes to; the one thing it may touch.
int signalPipe[2] = {-1, -1};

void onSignal(int signal) {
    // The interrupted code may be about to read errno, which write can change.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}
} // namespace

EndSignals::EndSignals(QObject *parent) : QObject(parent) {
    // Non-blocking, so a full pipe cannot hold up the handler and readPipe's loop ends once the
    // pipe is empty.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &EndSignals::readPipe);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : Handled)
        sigaction(signal, &action, nullptr);
}

EndSignals::~EndSignals() {
    // Default actions return before the pipe closes, or the handler could write to a closed
    // descriptor.
    for (const int signal : Handled)
        std::signal(signal, SIG_DFL);
    delete notifier_;
    for (int &fd : signalPipe)
        if (fd >= 0)
            ::close(std::exchange(fd, -1));
}

void EndSignals::readPipe() {
    unsigned char byte = 0;
    while (::read(signalPipe[0], &byte, 1) == 1) {
        // A second signal while the game ends changes nothing: it is ending already.
        if (received_ == 0) {
            received_ = byte;
            emit endRequested(byte);
        }
    }
}
