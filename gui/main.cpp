#include "gui/application.h"
#include "gui/controls.h"
#include "gui/messagebox.h"
#include "gui/sound.h"
#include "gui/startup.h"
#include "gui/titlescreen.h"
#include "logic/highscoretable.h"
#include "logic/randomsource.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <QThreadPool>
#include <QTimer>

namespace {
void releaseFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}
} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication::setApplicationName(QStringLiteral("garutoran"));
    QCoreApplication::setApplicationVersion(QStringLiteral(GARUTORAN_VERSION));
    // Answered before any window system is opened, so that they work without a display.
    if (const std::optional<int> status = answerCommandLine(argc, argv))
        return *status;
    // A folder the installed game cannot play in is told in a box once the display is open.
    const QString refusal =
        enterInstalledPlayerFolder(QStringLiteral(GARUTORAN_SHIPPED_FROM_PROGRAM));
    // The scores and the random numbers of the whole run, handed to the windows with the sound
    // player; they outlive every window.
    HighScoreTable table;
    ClockSeededRandom random;
    MessageWatch messages;
    Application app(argc, argv);
    // Qt scales the large pictures on its thread pool, once per size; its threads would then
    // wait idle for half a minute before they end. They end as soon as the pictures are made.
    QThreadPool::globalInstance()->setExpiryTimeout(0);
    messages.windowSystemOpened();
    if (!refusal.isEmpty()) {
        tell(refusal, QMessageBox::Critical);
        return 1;
    }
    SoundPlayer sounds;
    auto *title = new TitleScreen(table, random, sounds);
    // Once the title shows, so that start-up does not wait for them: the sounds decoded and a
    // stream readied, a message box made once, so that the first score is told at once, and
    // the temporary files of a save cut short removed, long before this game saves.
    afterFirstPaint(title, [&sounds, &table] {
        sounds.preload({ShotSound, PopUpSound});
        prepareMessageBoxes();
        table.removeStaleTemporaryFiles();
    });
    // Once the title is gone, what start-up and the title used goes back to the system: the
    // allocator would keep the freed pages for the rest of the run.
    QObject::connect(title, &QObject::destroyed, &app,
                     [] { QTimer::singleShot(0, [] { releaseFreedMemory(); }); });
    QObject::connect(&table, &HighScoreTable::saveFailed, &app,
                     [](const QString &message) { tell(message); });
    title->show();
    const int status = app.exec();
    // A last try for entries that could not be saved yet; a score is lost only with a word.
    if (const Result saved = table.saveUnsaved(); !saved.isDone())
        tell(saved.reason());
    return status;
}
