#include "gui/application.h"
#include "gui/fonts.h"
#include "gui/sound.h"
#include "gui/titlescreen.h"
#include "logic/highscoretable.h"
#include "logic/randomsource.h"

#include <QEvent>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {
// Qt aborts a program whose windowing platform cannot be opened, with a hint to reinstall it:
// with no display at all, say so plainly and end with status 1 instead.
void sayNoDisplay(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (type != QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
        return;
    }
    std::fputs("garutoran: no display found: the game shows its windows on an X11 or Wayland "
               "desktop (DISPLAY or WAYLAND_DISPLAY)\n",
               stderr);
    std::_Exit(1);
}

// Runs a call once, after the widget's first paint has gone to the screen.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget *widget, std::function<void()> call)
        : QObject(widget), call_(std::move(call)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                call_();
                deleteLater();
            });
        }
        return false;
    }

private:
    std::function<void()> call_;
};
} // namespace

int main(int argc, char *argv[]) {
    // The scores and the random numbers of the whole run, handed to the windows; they outlive
    // every window.
    HighScoreTable table;
    ClockSeededRandom random;
    qInstallMessageHandler(sayNoDisplay);
    Application app(argc, argv);
    qInstallMessageHandler(nullptr);
    table.removeStaleTemporaryFiles();
    installFontSubstitutions();
    app.setFont(gameFont(9));
    SoundPlayer sounds;
    auto *title = new TitleScreen(table, random);
    // Into the sound server's cache once the title shows, so that start-up does not wait for it
    // and the title's shot already plays from the cache.
    new AfterFirstPaint(title, [&sounds] { sounds.preload({ShotSound, PopUpSound}); });
    title->show();
    return app.exec();
}
