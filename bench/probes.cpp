#include "probes.h"
#include "fakeinput.h"
#include "probesupport.h"

#include "gui/application.h"
#include "gui/controls.h"
#include "gui/fonts.h"
#include "gui/helpwindow.h"
#include "gui/language.h"
#include "gui/mainwindow.h"
#include "gui/messagebox.h"
#include "logic/highscoretable.h"
#include "logic/textfile.h"
#include "sound/sound.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <vector>

namespace probes {

namespace {
// Samples are kept until the end, so that no output is written while the timers run.
std::map<std::string, std::vector<double>> samples;
} // namespace

double nowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void record(const std::string &name, double value) {
    samples[name].push_back(value);
}

void printSamples() {
    for (const auto &[name, values] : samples)
        for (double v : values)
            std::printf("%s %.4f\n", name.c_str(), v);
    std::fflush(stdout);
}

namespace {

// Stamps the score label's first paint after the shot changed its text. The paint is run here, so
// the stamp falls after it.
class PaintStamp : public QObject {
public:
    explicit PaintStamp(QLabel *label) : label_(label) { label->installEventFilter(this); }

    void arm(double released) {
        released_ = released;
        before_ = label_->text();
        armed_ = true;
    }
    std::function<void()> done;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (!armed_ || event->type() != QEvent::Paint || label_->text() == before_)
            return false;
        static_cast<QObject *>(label_)->event(event);
        const double now = nowMs();
        armed_ = false;
        record("shot", now - released_);
        done();
        return watched == label_;
    }

private:
    QLabel *label_;
    QString before_;
    double released_ = 0;
    bool armed_ = false;
};

// From the release of a left click delivered on the gunman to the score label painted with the
// score. Each shot comes after a few real reaction ticks.
int shots(Sounds &sounds, int count) {
    HighScoreTable table;
    FixedRandom random(0.0f); // the gunman at the first pop-up
    MainWindow form(table, random, sounds);
    if (!showForm(form))
        return 2;
    PaintStamp stamp(form.findChild<QLabel *>(QStringLiteral("scoreLabel")));
    std::mt19937 generator(5);
    std::uniform_int_distribution<int> delay(20, 300);
    int fired = 0;
    std::function<void()> next = [&] {
        form.game().reset();
        form.game().start();
        form.game().popUp();
        QTimer::singleShot(delay(generator), &form, [&] {
            QWindow *window = form.windowHandle();
            const QWidget *gunman = form.findChild<QWidget *>(QStringLiteral("gunman"));
            const QPoint at = gunman->mapTo(&form, gunman->rect().center());
            QTest::mousePress(window, Qt::LeftButton, {}, at);
            QTimer::singleShot(5, &form, [&, window, at] {
                stamp.arm(nowMs());
                QTest::mouseRelease(window, Qt::LeftButton, {}, at);
            });
        });
    };
    stamp.done = [&] {
        if (++fired == count)
            QCoreApplication::exit(0);
        else
            QTimer::singleShot(20, &form, next);
    };
    QTimer::singleShot(200, &form, next);
    qApp->exec();
    return 0;
}

// Stamps the first paint of a widget after it was armed.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget *widget) { widget->installEventFilter(this); }
    double at = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint && at == 0)
            at = nowMs();
        return false;
    }
};

// The game's sounds on the sound server the benchmark started: pop-ups, each stamped at the
// civilian's first paint, then shots on the gunman through XTest, each stamped as the release
// is sent. The pop-ups
// are run at once, a little apart, rather than after 3.2 s each.
int gameSounds(Sounds &sounds, int count) {
    HighScoreTable table;
    FixedRandom random(0.95f); // the gunman at the tenth pop-up
    MainWindow form(table, random, sounds);
    if (!showForm(form))
        return 2;
    FakeInput mouse;
    if (!mouse.isOpen())
        return 2;
    FirstPaint *painted = nullptr;
    int popped = 0, fired = 0;
    std::function<void()> shoot = [&] {
        random.value = 0.0f; // now the gunman at the first pop-up
        form.game().reset();
        form.game().start();
        form.game().popUp();
        // Once the gunman's pop-up sound has ended.
        // The shot through the X server, as a player's mouse makes it, so that it is timed as
        // the desktop's players are: from the release that the server passes on.
        QTimer::singleShot(300, &form, [&] {
            const QWidget *gunman = form.findChild<QWidget *>(QStringLiteral("gunman"));
            mouse.moveTo(gunman->mapToGlobal(gunman->rect().center()));
            mouse.button(true);
            QTimer::singleShot(5, &form, [&] {
                record("release", nowMs());
                mouse.button(false);
                QTimer::singleShot(900, &form, [&] {
                    if (++fired == count)
                        QCoreApplication::exit(0);
                    else
                        shoot();
                });
            });
        });
    };
    std::function<void()> popUp = [&] {
        if (painted && painted->at > 0)
            record("popup", painted->at);
        delete painted;
        painted = nullptr;
        if (popped++ == count) {
            shoot();
            return;
        }
        // A fresh game before the gunman's turn, so that every pop-up shows the civilian.
        if (form.game().popUps() == 9) {
            form.game().reset();
            form.game().start();
        }
        painted = new FirstPaint(form.findChild<QWidget *>(QStringLiteral("civilian")));
        form.game().popUp();
        QTimer::singleShot(400, &form, popUp);
    };
    QTimer::singleShot(200, &form, [&] {
        form.game().start();
        popUp();
    });
    qApp->exec();
    return 0;
}

// A game that runs with civilians popping up and the gunman far off, until killed.
int runningGame(Sounds &sounds) {
    HighScoreTable table;
    FixedRandom random(0.95f);
    MainWindow form(table, random, sounds);
    if (!showForm(form))
        return 2;
    form.game().start();
    std::printf("ready\n");
    std::fflush(stdout);
    return qApp->exec();
}

bool writeFile(const QString &name, const QByteArray &bytes) {
    QFile file(name);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Files a player may hand the game: a 1 MB help file read into the help window, and a 10 MB
// damaged table file read at a reset, beside the shipped table.
int files(int runs) {
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path()))
        return 2;
    const QByteArray line = toShiftJis(
        QStringLiteral("ガルトランの遊び方：「はじめ」を押すと 3.2 秒ごとに人が現れます。\r\n"));
    // A name whose closing quote never comes, 10 MB on.
    QByteArray damaged = "90,\"";
    while (damaged.size() < 10 << 20)
        damaged += toShiftJis(QStringLiteral("ガルトラン"));

    // Until the widget's first paint: milliseconds from the start, or a negative number.
    auto untilPainted = [](QWidget *widget, double start) {
        FirstPaint painted(widget);
        for (int waited = 0; painted.at == 0; ++waited) {
            if (waited == 5000)
                return -1.0;
            QTest::qWait(1);
        }
        return painted.at - start;
    };
    // The help window from the menu's call to its text painted, beside a plain QPlainTextEdit of
    // the same size given the same text already decoded, in turn, first one then the other: at
    // a small, a large and the largest help file the game reads.
    for (const int kib : {1, 1024, 4096}) {
        QByteArray help;
        while (help.size() + line.size() <= kib << 10)
            help += line;
        if (!writeFile(QStringLiteral("ガルトラン.txt"), help))
            return 2;
        const QString text = fromShiftJis(help);
        const std::string size = std::to_string(kib) + "k";
        QSize boxSize;
        for (int i = -1; i < 2 * runs; ++i) {
            // Pairs of one each, the help window first in every other pair; the size of the plain
            // box is taken from the unmeasured opening before them.
            const bool helpWindow = i < 0 || (i % 2 == 0) == ((i / 2) % 2 == 0);
            if (helpWindow) {
                const double start = nowMs();
                HelpWindow *form = HelpWindow::openHelp();
                if (form)
                    form->comeForward();
                const double read = nowMs();
                if (!form)
                    return 2;
                auto *box = form->findChild<QPlainTextEdit *>(QStringLiteral("textBox"));
                const double painted = untilPainted(box->viewport(), start);
                if (painted < 0)
                    return 2;
                boxSize = box->size();
                if (i >= 0) { // the first of each size opens it once, unmeasured
                    record("help_" + size, painted);
                    if (kib == 1024) {
                        record("help", read - start);
                        record("help_painted", painted);
                    }
                }
                form->close();
            } else {
                const double start = nowMs();
                auto *plain = new QPlainTextEdit;
                plain->setPlainText(text);
                plain->resize(boxSize);
                plain->show();
                const double painted = untilPainted(plain->viewport(), start);
                if (painted < 0)
                    return 2;
                record("plain_" + size, painted);
                delete plain;
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    HighScoreTable table;
    for (const auto &[sample, bytes] :
         {std::pair{"hyo_damaged", damaged}, std::pair{"hyo_shipped", QByteArray()}}) {
        if (bytes.isEmpty())
            QFile::copy(QStringLiteral(GARUTORAN_ASSETS "/hyo.txt"), TableFile);
        else if (!writeFile(TableFile, bytes))
            return 2;
        for (int i = 0; i < runs; ++i) {
            const double start = nowMs();
            table.load();
            record(sample, nowMs() - start);
        }
        QFile::remove(TableFile);
    }
    return 0;
}

} // namespace

int run(int argc, char **argv) {
    // The reference loop runs without Qt.
    if (argc > 3 && qstrcmp(argv[2], "clock") == 0)
        return clockTicks(atoi(argv[3]));
    const GameTranslations translations;
    Application app(argc, argv, translations);
    SoundPlayer sounds;
    sounds.preload({ShotSound, PopUpSound});
    setMessageHandler([](const Message &) {});

    const QStringList args = app.arguments();
    const QString probe = args.value(2);
    const int count = args.value(3).toInt();
    int code = 1;
    if (probe == QLatin1String("ticks"))
        code = reactionTicks(sounds, count);
    else if (probe == QLatin1String("coarse"))
        code = coarseTicks(count);
    else if (probe == QLatin1String("popups"))
        code = popups(sounds, count);
    else if (probe == QLatin1String("shots"))
        code = shots(sounds, count);
    else if (probe == QLatin1String("files"))
        code = files(count);
    else if (probe == QLatin1String("sounds"))
        code = gameSounds(sounds, count);
    else if (probe == QLatin1String("game"))
        code = runningGame(sounds);
    printSamples();
    return code;
}

void spin() {
    volatile unsigned long turns = 0;
    for (;;)
        turns = turns + 1;
}

} // namespace probes
