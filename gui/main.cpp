#include "gui/application.h"
#include "gui/controls.h"
#include "gui/desktopsound.h"
#include "gui/endsignals.h"
#include "gui/language.h"
#include "gui/messagebox.h"
#include "gui/startup.h"
#include "gui/titlescreen.h"
#include "logic/highscoretable.h"
#include "logic/randomsource.h"
#include "sound/sound.h"

#include <QThreadPool>
#include <QTimer>
#include <cstdio>
#include <fontconfig/fontconfig.h>
#include <thread>

namespace {
// A last try for entries that could not be saved yet; a score is lost only with a word: in a
// box when the player ended the game, on standard error when the session did, where no one
// would be there to press OK.
void saveBeforeTheEnd(HighScoreTable &table, bool playerEnded) {
    const Result saved = table.saveUnsaved();
    if (saved.isDone())
        return;
    if (playerEnded) {
        tell(saved.reason());
    } else {
        std::fprintf(stderr, "garutoran: %s\n",
                     QString(saved.reason()).replace(u'\n', u' ').toUtf8().constData());
        std::fflush(stderr);
    }
}
} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication::setApplicationName(QStringLiteral("garutoran"));
    QCoreApplication::setApplicationVersion(QStringLiteral(GARUTORAN_VERSION));
    // Answered before any window system is opened, so that they work without a display.
    if (const std::optional<int> status = answerCommandLine(argc, argv))
        return *status;
    // Fontconfig reads the system's font configuration, milliseconds of XML, when a font is
    // first asked for: read on a thread of its own while the display opens, the title's first
    // frame does not wait for it.
    const std::jthread fontConfiguration([] { FcInit(); });
    // The texts in the language the locale asks for, from the first one on.
    const GameTranslations translations;
    // A folder the installed game cannot play in is told at once, and in a box once the
    // display is open; translated texts are read through an application, here one of Qt Core
    // alone, which opens no window system. Qt's words for a system error stay as Qt writes
    // them there.
    QString refusal;
    {
        int count = argc;
        const QCoreApplication core(count, argv);
        translations.installGameTexts();
        refusal = enterInstalledPlayerFolder(QStringLiteral(GARUTORAN_SHIPPED_FROM_PROGRAM));
    }
    // The scores and the random numbers of the whole run, handed to the windows with the sound
    // player; they outlive every window.
    HighScoreTable table;
    ClockSeededRandom random;
    MessageWatch messages;
    Application app(argc, argv, translations);
    // Qt scales the large pictures on its thread pool, once per size; its threads would then
    // wait idle for half a minute before they end. They end as soon as the pictures are made.
    QThreadPool::globalInstance()->setExpiryTimeout(0);
    messages.windowSystemOpened();
    if (!refusal.isEmpty()) {
        tell(refusal, QMessageBox::Critical);
        return 1;
    }
    SoundPlayer sounds(pulseServerOfDisplay());
    auto *title = new TitleScreen(table, random, sounds);
    // Once the title shows, so that start-up does not wait for them: the sounds decoded and the
    // stream readied for the title's OK, and the temporary files of a save cut short removed,
    // long before this game saves.
    afterFirstPaint(title, [&sounds, &table] {
        sounds.preload({ShotSound, PopUpSound});
        table.removeStaleTemporaryFiles();
    });
    // Once the title is gone, what start-up and the title used goes back to the system: the
    // allocator would keep the freed pages for the rest of the run.
    QObject::connect(title, &QObject::destroyed, &app,
                     [] { QTimer::singleShot(0, [] { releaseFreedMemory(); }); });
    QObject::connect(&table, &HighScoreTable::saveFailed, &app,
                     [](const QString &message) { tell(message); });
    QObject::connect(&table, &HighScoreTable::unsavedRecovered, &app,
                     [](const QString &message) { tell(message); });
    // A logout or a lost display ends the game the way its menu does, entries saved first.
    EndSignals endSignals;
    QObject::connect(&endSignals, &EndSignals::endRequested, &app,
                     [] { QCoreApplication::exit(0); });
    messages.onWindowSystemLost([&table] { saveBeforeTheEnd(table, false); });
    title->show();
    const int status = app.exec();
    saveBeforeTheEnd(table, endSignals.received() == 0);
    return status;
}
