/*
 * Runs SoundPlayer against a sound server started for the test, and once with neither server nor
 * device. Each case lays its files in a PlayFolder, asks the player for them by name and judges by
 * its played signal, which carries the name and whether it sounds. What the server has cached is
 * read separately through pactl, so a second copy of a sound would show.
 */
#include "gui/sound.h"

#include "playfolder.h"
#include "soundserver.h"

#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>
#include <unistd.h>

namespace {
// Plays a sound and waits for the player to say whether it sounds.
bool played(SoundPlayer &player, const QString &name) {
    QSignalSpy spy(&player, &SoundPlayer::played);
    player.play(name);
    // wait() counts only signals that arrive while it runs, so the answer has to come through the
    // event loop. No answer within 10 s is taken as not played.
    if (!spy.wait(10000))
        return false;
    return spy.first().at(0).toString() == name && spy.first().at(1).toBool();
}

// pactl's short list has one sample a line with fields parted by tabs; field 1, counted from 0, is
// the name.
QStringList cachedSamples(const SoundServer &server) {
    QStringList names;
    for (const QString &line :
         server.pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("samples")})
             .split(u'\n', Qt::SkipEmptyParts))
        names << line.section(u'\t', 1, 1);
    return names;
}
} // namespace

class TestSound : public QObject {
    Q_OBJECT
private slots:
    void theSoundsGoIntoTheServersCacheOnce();
    void aFileThatHoldsNoSoundPlaysNothing_data();
    void aFileThatHoldsNoSoundPlaysNothing();
    void withNoServerAndNoDeviceTheGameSaysSoOnceAndPlaysOn();
};

void TestSound::theSoundsGoIntoTheServersCacheOnce() {
    SoundServer server;
    QVERIFY2(server.isRunning(), "pulseaudio did not start");
    PlayFolder folder({QStringLiteral("po.wav"), QStringLiteral("bakyun.wav")});
    SoundPlayer player;
    const QStringList sounds = {QStringLiteral("bakyun.wav"), QStringLiteral("po.wav")};
    player.preload(sounds);
    // Polled, since the samples may reach the server only after preload() has returned.
    QTRY_COMPARE(cachedSamples(server).size(), 2);
    for (const QString &name : cachedSamples(server))
        QVERIFY2(name.startsWith(u"garutoran-"_qs), qPrintable(name));
    for (int i = 0; i < 3; ++i)
        for (const QString &sound : sounds)
            QVERIFY(played(player, sound));
    // Played from the cache, and loaded again by a second game without a second copy.
    SoundPlayer second;
    second.preload(sounds);
    QVERIFY(played(second, QStringLiteral("po.wav")));
    QCOMPARE(cachedSamples(server).size(), 2);
}

void TestSound::aFileThatHoldsNoSoundPlaysNothing_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("playedBefore");
    QTest::newRow("missing") << QByteArray() << false;
    // The length is given because the zero bytes would otherwise end the array after its first
    // five bytes.
    QTest::newRow("no wave") << QByteArray("RIFF\x10\0\0\0not a wave at all", 24) << false;
    // The server's cache outlives the game: the sound the file held before must not play.
    QTest::newRow("a good sound that broke since") << QByteArray("broken") << true;
    QTest::newRow("larger than a sound of the game") << QByteArray(17 << 20, 'x') << false;
}

void TestSound::aFileThatHoldsNoSoundPlaysNothing() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, playedBefore);
    SoundServer server;
    QVERIFY2(server.isRunning(), "pulseaudio did not start");
    PlayFolder folder({QStringLiteral("po.wav")});
    SoundPlayer player;
    const QString name = QStringLiteral("sound.wav");
    if (playedBefore) {
        QVERIFY(QFile::copy(folder.path(QStringLiteral("po.wav")), folder.path(name)));
        player.preload({name});
        QVERIFY(played(player, name));
        QFile::remove(folder.path(name));
    }
    // Empty bytes stand for a missing file: nothing is written, so the name leads nowhere.
    if (!bytes.isEmpty())
        folder.write(name, bytes);
    QVERIFY(!played(player, name));
    // The player goes on: the next good sound is heard.
    QVERIFY(played(player, QStringLiteral("po.wav")));
}

void TestSound::withNoServerAndNoDeviceTheGameSaysSoOnceAndPlaysOn() {
    PlayFolder folder({QStringLiteral("po.wav")});
    qputenv("PULSE_SERVER", "unix:" + folder.path(QStringLiteral("no-server")).toLocal8Bit());
    qputenv("ALSA_CONFIG_PATH", "/dev/null"); // an ALSA that knows no device
    QTemporaryFile said;
    QVERIFY(said.open());
    const int standardError = dup(STDERR_FILENO);
    dup2(said.handle(), STDERR_FILENO);
    // The results are kept and checked only after standard error and the environment are restored:
    // a failing QVERIFY returns at once and would leave both changed.
    bool heard[2];
    {
        // The player is destroyed inside this block, so what it says while ending is caught too.
        SoundPlayer player;
        player.preload({QStringLiteral("po.wav")});
        heard[0] = played(player, QStringLiteral("po.wav"));
        heard[1] = played(player, QStringLiteral("po.wav"));
    }
    dup2(standardError, STDERR_FILENO);
    close(standardError);
    qunsetenv("PULSE_SERVER");
    qunsetenv("ALSA_CONFIG_PATH");
    QVERIFY(!heard[0] && !heard[1]);
    // The duplicated descriptor shares its file offset with said, which therefore stands behind
    // the text just written.
    said.seek(0);
    const QStringList lines =
        QString::fromLocal8Bit(said.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith(u"garutoran: no sound server or sound device"_qs) &&
                 lines[0].endsWith(u"playing without sound"_qs),
             qPrintable(lines[0]));
}

QTEST_GUILESS_MAIN(TestSound)
#include "tst_sound.moc"
