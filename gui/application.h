#pragma once

#include <QApplication>

// The application of the game: one catch for every event handler, which shows a run-time
// error and ends the program with exit code 1 instead of aborting.
class Application : public QApplication {
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
