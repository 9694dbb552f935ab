#pragma once

#include <QApplication>
#include <functional>

class GameTranslations;

// The name of the game's desktop entry: the Wayland app_id and the X11 window class, so that
// desktops match the running game to its launcher and icon.
inline const QString DesktopFileName = QStringLiteral("io.github.garutoran.Garutoran");

// The application of the game: its desktop identity, face and language, and one catch for every
// event handler, which shows a run-time error and ends the program with exit code 1 instead of
// aborting.
class Application : public QApplication {
public:
    Application(int &argc, char **argv, const GameTranslations &translations);
    bool notify(QObject *receiver, QEvent *event) override;
};

// Watches what Qt says while it lives, from before the application is made: with no display at
// all the game says so plainly and ends with status 1, where Qt would abort with a hint to
// reinstall it, and what Qt's platform plugins said as they failed to connect is dropped, so
// that the game's own line comes alone; and Qt's warning that the session has no
// XDG_RUNTIME_DIR (a bare container, no login session) is dropped, since the game keeps nothing
// there.
class MessageWatch {
public:
    MessageWatch();
    ~MessageWatch();
    MessageWatch(const MessageWatch &) = delete;
    MessageWatch &operator=(const MessageWatch &) = delete;

    // The window system is open: a fatal message is no longer a missing display, and what the
    // platform plugins said meanwhile is passed on.
    void windowSystemOpened();
    // What to do when the X server or the Wayland compositor goes away, just before Qt ends the
    // program.
    void onWindowSystemLost(std::function<void()> last) { lost_ = std::move(last); }
    bool windowSystemLost() const { return wasLost_; }

private:
    struct Held {
        QtMsgType type;
        QByteArray category, file, function;
        int line;
        QString message;
    };
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);

    // Qt calls a plain function: the watch it reports to, while one lives.
    static MessageWatch *active_;
    QtMessageHandler previous_;
    bool starting_ = true;
    QList<Held> held_;
    std::function<void()> lost_;
    bool wasLost_ = false;
};
