// What the player counts as a change of a release, on a real X server: a program drawing into a
// window of its own, before and after the release reaches the server, watched as the player
// watches the game.
// Qt before the X headers, whose macros (Bool, Status) would clash with its names.
#include <QProcess>
#include <QTest>

#include "bench/releasewatch.h"

namespace {
// A window of another client's on the same server, drawn into on demand.
class Program {
public:
    Program() : display_(XOpenDisplay(nullptr)) {
        if (!display_)
            return;
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 100, 100, 300, 200, 0,
                                      0, BlackPixel(display_, DefaultScreen(display_)));
        XSelectInput(display_, window_, ButtonPressMask | ButtonReleaseMask | ExposureMask);
        XMapWindow(display_, window_);
        gc_ = XCreateGC(display_, window_, 0, nullptr);
        XSetForeground(display_, gc_, WhitePixel(display_, DefaultScreen(display_)));
        XEvent e;
        XWindowEvent(display_, window_, ExposureMask, &e);
        XSync(display_, False);
    }
    ~Program() {
        if (!display_)
            return;
        XFreeGC(display_, gc_);
        XCloseDisplay(display_);
    }
    bool ready() const { return display_ != nullptr; }
    // Where the window is on the screen.
    QRect onScreen(QRect inWindow) const { return inWindow.translated(100, 100); }
    void fill(QRect inWindow) {
        XFillRectangle(display_, window_, gc_, inWindow.x(), inWindow.y(),
                       unsigned(inWindow.width()), unsigned(inWindow.height()));
        XSync(display_, False);
    }
    void waitForButton(long mask) {
        XEvent e;
        XWindowEvent(display_, window_, mask, &e);
    }
    // While the server is held, it takes no request but this program's.
    void holdServer(bool hold) {
        if (hold)
            XGrabServer(display_);
        else
            XUngrabServer(display_);
        XSync(display_, False);
    }

private:
    Display *display_;
    Window window_ = 0;
    GC gc_ = nullptr;
};

const QRect EarlyArea(20, 20, 40, 30), ReleaseArea(120, 20, 40, 30);
} // namespace

class TestReleaseWatch : public QObject {
    Q_OBJECT
    QProcess server_;

private slots:
    void initTestCase() {
        const QString display = qEnvironmentVariable("GARUTORAN_BENCH_TEST_DISPLAY", u":99"_qs);
        server_.start(u"Xvfb"_qs, {display, u"-displayfd"_qs, u"1"_qs, u"-screen"_qs, u"0"_qs,
                                   u"640x480x24"_qs, u"-br"_qs, u"-nolisten"_qs, u"tcp"_qs});
        QByteArray number;
        while (!number.contains('\n') && server_.waitForReadyRead(10000))
            number += server_.readAllStandardOutput();
        QVERIFY2(number.contains('\n'), "Xvfb did not start");
        qputenv("DISPLAY", display.toLatin1());
    }
    void cleanupTestCase() {
        server_.terminate();
        server_.waitForFinished(5000);
    }

    // The server held by the program between the press and the release: the release waits at
    // the server while the program draws, so that drawing is read after the release was sent
    // and still is none of its changes; what the program draws once it has the release is.
    void aChangeIsTheReleasesOnlyOnceTheReleaseReachedTheServer() {
        XScreen screen;
        Program program;
        QVERIFY(program.ready());
        screen.moveTo(program.onScreen(QRect(0, 0, 300, 200)).center());
        screen.skipUntil(nowMs() + 50);
        std::vector<Watch> watches = {{program.onScreen(EarlyArea), {}, {}},
                                      {program.onScreen(ReleaseArea), {}, {}}};
        screen.button(true);
        program.waitForButton(ButtonPressMask);
        takeBefore(screen, watches);
        program.holdServer(true);
        const Release release = sendRelease(screen);
        program.fill(EarlyArea);
        program.holdServer(false);
        program.waitForButton(ButtonReleaseMask);
        program.fill(ReleaseArea);
        Dropped dropped;
        watchChanges(screen, watches, release, nowMs() + 1500, dropped);
        QVERIFY2(!watches[0].changedAfter, "a drawing made before the release was counted");
        QVERIFY(watches[1].changedAfter);
        QVERIFY(*watches[1].changedAfter > 0);
        QCOMPARE(dropped.beforeRelease, 1);
        // The early drawing is now what its area showed before: drawn over again, it is no
        // change either.
        QCOMPARE(dropped.unseen, 0);
    }
};

QTEST_GUILESS_MAIN(TestReleaseWatch)
#include "tst_releasewatch.moc"
