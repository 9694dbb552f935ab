#pragma once

#include <QApplication>
#include <QString>
#include <stdexcept>

namespace rt {

// A fault that no handler deals with: the application shows its message and ends.
class RuntimeError : public std::runtime_error {
public:
    enum Code { Overflow = 6, FileNotFound = 53, InputPastEnd = 62, PathAccess = 75 };

    explicit RuntimeError(Code code, const QString &detail = {});

    Code code() const { return code_; }
    QString message() const; // the Japanese text the player is shown

private:
    Code code_;
    QString detail_;
};

// The application of the game: one catch for every event handler, which shows a run-time
// error and ends the program with exit code 1 instead of aborting.
class Application : public QApplication {
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace rt
