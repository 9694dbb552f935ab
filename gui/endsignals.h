#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGHUP (a logout, a shutdown, a closed terminal) and SIGINT (Ctrl+C) would end
// the game at once, an entry still waiting to be saved. While one of these lives they ask the
// event loop to end instead, as quitting from the menu does: the handler only writes to a pipe
// that the loop reads.
class EndSignals : public QObject {
    Q_OBJECT
public:
    explicit EndSignals(QObject *parent = nullptr);
    ~EndSignals() override;

    // The signal that asked the game to end; 0 while none did.
    int received() const { return received_; }

signals:
    void endRequested(int signal);

private:
    void readPipe();

    QSocketNotifier *notifier_ = nullptr;
    int received_ = 0;
};
