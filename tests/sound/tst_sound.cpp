/*
 * Tests sound playback from the outside and in its parts. The playing tests set up a private
 * server or a file standing in for the ALSA device, steer the player there through environment
 * variables, and take the player's own signal as the verdict, checked in places against the
 * server's stream list or the open device. The others call the server search, the WAV header
 * check, the decoder and the voice directly on made-up input. Environment variables are shared by
 * the whole process, so servers, folders and settings are declared before the player that reads
 * them and go away after it.
 */
#include "sound/sound.h"
#include "sound/soundoutput.h"

#include "playfolder.h"
#include "soundserver.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>
#include <QtEndian>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {
// Plays a sound and waits for the player to say whether it sounds.
bool played(SoundPlayer &player, const QString &name) {
    // The spy must exist before play() is called, or a quick answer would be lost.
    QSignalSpy spy(&player, &SoundPlayer::played);
    player.play(name);
    // The signal comes from the player's thread, maybe before a wait would begin.
    for (int waited = 0; waited < 10000 && spy.isEmpty(); waited += 5)
        QTest::qWait(5);
    // Silence for ten seconds and an answer of "did not sound" both give false, so a test
    // expecting no sound cannot tell them apart.
    if (spy.isEmpty())
        return false;
    // Only the first answer counts, and it must carry the name asked for; an answer for another
    // sound gives false.
    return spy.first().at(0).toString() == name && spy.first().at(1).toBool();
}

// The shipped pop-up sound with its header claiming the bytes given, for the file and its data.
QByteArray claiming(quint32 bytes) {
    QFile file(QStringLiteral(GARUTORAN_ASSETS "/po.wav"));
    // An unreadable asset gives empty bytes, so the patching below never runs on a buffer without
    // a header.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray wave = file.readAll();
    // The size field of a chunk follows its four-letter tag, hence the 4 added to this position
    // below.
    const qsizetype data = wave.indexOf("data");
    // The RIFF size counts what follows it: "WAVE" (4), the fmt chunk (8 + 16) and the data
    // chunk's header (8) make 36 bytes besides the samples. 20 MiB of data thus claims 20971520 +
    // 36 = 20971556. Above 0xffffffdb the sum would wrap round to a small number.
    qToLittleEndian<quint32>(bytes + 36, wave.data() + 4);
    qToLittleEndian<quint32>(bytes, wave.data() + data + 4);
    return wave;
}

// The game's streams on the server, one line each: whether it is corked, "yes" or "no".
QStringList gameStreams(const SoundServer &server) {
    QStringList corked;
    // pactl prints a stream's corked state before its properties, so the last state seen is kept
    // until the application's name shows whose stream it was. Streams of other programs are passed
    // over.
    QString state;
    for (const QString &line :
         server.pactl({QStringLiteral("list"), QStringLiteral("sink-inputs")}).split(u'\n')) {
        const QString field = line.trimmed();
        if (field.startsWith(u"Corked: "_qs))
            state = field.mid(8);
        else if (field == u"application.name = \"ガルトラン\""_qs)
            corked << state;
    }
    return corked;
}

// A WAV file of 16-bit PCM frames, channels interleaved.
QByteArray wave(int rate, int channels, const QList<qint16> &samples, int bits = 16,
                int format = 1) {
    // Samples are written as 16 bits whatever the header is told: bits and format change only the
    // fmt chunk, which is enough for files the decoder must refuse.
    QByteArray data(samples.size() * 2, 0);
    for (int i = 0; i < samples.size(); ++i)
        qToLittleEndian<qint16>(samples[i], data.data() + 2 * i);
    QByteArray fmt(16, 0);
    qToLittleEndian<quint16>(quint16(format), fmt.data());
    qToLittleEndian<quint16>(quint16(channels), fmt.data() + 2);
    qToLittleEndian<quint32>(quint32(rate), fmt.data() + 4);
    // Bytes per second, then bytes per frame: 44100 Hz, 2 channels and 16 bits give 176400 and 4.
    qToLittleEndian<quint32>(quint32(rate * channels * bits / 8), fmt.data() + 8);
    qToLittleEndian<quint16>(quint16(channels * bits / 8), fmt.data() + 12);
    qToLittleEndian<quint16>(quint16(bits), fmt.data() + 14);
    // A chunk is its tag, the size of its body and the body, padded to an even length. The size
    // leaves out the padding: "odd" is written as size 3 followed by four bytes.
    const auto chunk = [](const char *name, const QByteArray &body) {
        QByteArray c(name, 4);
        c.resize(8);
        qToLittleEndian<quint32>(quint32(body.size()), c.data() + 4);
        return c + body + (body.size() % 2 ? QByteArray(1, 0) : QByteArray());
    };
    // An odd-sized chunk first, which a reader must step over with its padding byte.
    const QByteArray body =
        "WAVE" + chunk("LIST", "odd") + chunk("fmt ", fmt) + chunk("data", data);
    // The zeros only hold the place of the size, which counts everything after these eight bytes.
    QByteArray riff("RIFF0000");
    qToLittleEndian<quint32>(quint32(body.size()), riff.data() + 4);
    return riff + body;
}

// Environment variables set (an empty value unsets one) for as long as it lives.
class Environment {
public:
    // Name each variable once: the old values are put back in the order they were saved, so a
    // second entry for a name would bring back the value set by the first.
    Environment(std::initializer_list<std::pair<const char *, QByteArray>> values) {
        for (const auto &[name, value] : values) {
            // An unset variable reads as empty, and set() unsets on empty, so it ends up unset
            // again. One that was set but empty comes back unset too.
            saved_.emplace_back(name, qgetenv(name));
            set(name, value);
        }
    }
    ~Environment() {
        for (const auto &[name, value] : saved_)
            set(name, value);
    }

private:
    static void set(const char *name, const QByteArray &value) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // Only the pointers to the names are kept, so the names must be string literals or otherwise
    // outlive the object.
    std::vector<std::pair<const char *, QByteArray>> saved_;
};

// Asks the voice for the next frames and returns them interleaved: 4 frames on 2 channels are 8
// values. Each call moves the voice on, so calls in a row give successive pieces of the sound.
QList<qint16> rendered(Voice &voice, int frames, int channels) {
    QList<qint16> out(frames * channels);
    voice.render(out.data(), frames);
    return out;
}
} // namespace

// Qt Test runs the private slots as tests, except those ending in _data, which supply the rows for
// the test of the same name.
class TestSound : public QObject {
    Q_OBJECT
private slots:
    void aStreamIsKeptReadyAndRestsAfterTheLastSound();
    void theServerGoneAndBackPlaysTheNextSound();
    void aFileThatHoldsNoSoundPlaysNothing_data();
    void aFileThatHoldsNoSoundPlaysNothing();
    void withNoServerAndNoDeviceTheGameSaysSoOnceAndPlaysOn();
    void aWaveOfAnyChannelCountTheReaderTakesPlays_data();
    void aWaveOfAnyChannelCountTheReaderTakesPlays();
    void aDeviceOpenedDirectlyIsClosedAtRest();
    void libpipewireIsLoadedOnlyWhereAServerListens_data();
    void libpipewireIsLoadedOnlyWhereAServerListens();
    void libpulseIsLoadedOnlyWhereAServerCanBeFound_data();
    void libpulseIsLoadedOnlyWhereAServerCanBeFound();
    void aServerOnlyTheDisplayNamesIsPlayedOn_data();
    void aServerOnlyTheDisplayNamesIsPlayedOn();
    void aServersLibraryIsLoadedOnlyWhereItsServerRuns_data();
    void aServersLibraryIsLoadedOnlyWhereItsServerRuns();
    void aHeaderTellsTheBytesItClaims_data();
    void aHeaderTellsTheBytesItClaims();
    void aWaveDecodesTo16BitFrames_data();
    void aWaveDecodesTo16BitFrames();
    void aVoicePlaysInTheOutputsFormatThenSilence_data();
    void aVoicePlaysInTheOutputsFormatThenSilence();
};

// Comparing the whole list of streams checks two things at once: that there is exactly one, and
// whether it is corked.
void TestSound::aStreamIsKeptReadyAndRestsAfterTheLastSound() {
    // Declared first, the server is there when the player looks for one and outlives it at the end
    // of the test.
    SoundServer server;
    QVERIFY2(server.isRunning(), "pulseaudio did not start");
    PlayFolder folder({QStringLiteral("po.wav"), QStringLiteral("bakyun.wav")});
    SoundPlayer player;
    player.preload({ShotSound, PopUpSound});
    // Ready before the first sound, and every sound on that one stream.
    QTRY_COMPARE(gameStreams(server), QStringList{u"no"_qs});
    // Switching between two sounds would show a stream opened per sound or per file as extra lines
    // in the list.
    for (int i = 0; i < 3; ++i) {
        QVERIFY(played(player, ShotSound));
        QVERIFY(played(player, PopUpSound));
    }
    QCOMPARE(gameStreams(server), QStringList{u"no"_qs});
    // A few seconds after the last sound the stream is corked, so that the sink may suspend;
    // the next sound uncorks it.
    QTRY_COMPARE_WITH_TIMEOUT(gameStreams(server), QStringList{u"yes"_qs}, 8000);
    QVERIFY(played(player, PopUpSound));
    QTRY_COMPARE(gameStreams(server), QStringList{u"no"_qs});
}

void TestSound::theServerGoneAndBackPlaysTheNextSound() {
    SoundServer server;
    QVERIFY2(server.isRunning(), "pulseaudio did not start");
    PlayFolder folder({QStringLiteral("po.wav")});
    SoundPlayer player;
    QVERIFY(played(player, PopUpSound));
    // The same player goes on while its server is killed and a fresh one listens on the same
    // socket. The player gets no notice from the test, so it must find out and connect again by
    // itself.
    server.restart();
    QVERIFY2(server.isRunning(), "pulseaudio did not start again");
    QVERIFY(played(player, PopUpSound));
    // The new server knows nothing of the old stream, so the one listed here was opened after the
    // restart.
    QCOMPARE(gameStreams(server), QStringList{u"no"_qs});
}

void TestSound::aFileThatHoldsNoSoundPlaysNothing_data() {
    QTest::addColumn<QByteArray>("bytes");
    // Says whether a good sound is played under the same name first, so that the server or the
    // player could still hold it.
    QTest::addColumn<bool>("playedBefore");
    // Empty bytes mean that no file is written at all.
    QTest::newRow("missing") << QByteArray() << false;
    // The length is given because the literal holds zero bytes. It also makes the size field true,
    // 16 + 8 = 24 bytes, so what the file lacks is the WAVE tag and not its length.
    QTest::newRow("no wave") << QByteArray("RIFF\x10\0\0\0not a wave at all", 24) << false;
    // The server's cache outlives the game: the sound the file held before must not play.
    QTest::newRow("a good sound that broke since") << QByteArray("broken") << true;
    QTest::newRow("larger than a sound of the game") << QByteArray(17 << 20, 'x') << false;
    // Only the header is huge; the file stays as short as the shipped sound.
    QTest::newRow("a header that claims 2 GB") << claiming(0x7ffffff0) << false;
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
        // The good sound is preloaded and heard under this name, then removed, before the row's
        // bytes take its place.
        QVERIFY(QFile::copy(folder.path(QStringLiteral("po.wav")), folder.path(name)));
        player.preload({name});
        QVERIFY(played(player, name));
        QFile::remove(folder.path(name));
    }
    if (!bytes.isEmpty())
        folder.write(name, bytes);
    QVERIFY(!played(player, name));
    // The player goes on: the next good sound is heard.
    QVERIFY(played(player, QStringLiteral("po.wav")));
}

void TestSound::withNoServerAndNoDeviceTheGameSaysSoOnceAndPlaysOn() {
    PlayFolder folder({QStringLiteral("po.wav")});
    // Nothing is ever made at this path, so connecting to the server must fail.
    qputenv("PULSE_SERVER", "unix:" + folder.path(QStringLiteral("no-server")).toLocal8Bit());
    qputenv("ALSA_CONFIG_PATH", "/dev/null"); // an ALSA that knows no device
    QTemporaryFile said;
    QVERIFY(said.open());
    // The descriptor itself is redirected, so messages written by libraries past Qt's streams are
    // caught too. The copy is what brings the real standard error back.
    const int standardError = dup(STDERR_FILENO);
    dup2(said.handle(), STDERR_FILENO);
    // Results are stored and checked only after everything is restored: a failing QVERIFY returns
    // at once and would leave standard error and the variables changed for the tests that follow.
    bool heard[2];
    {
        // The player ends within this block, so whatever it says while shutting down is still
        // caught.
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
    // The redirected descriptor shares its position with this file, which therefore stands at the
    // end of what was written.
    said.seek(0);
    const QStringList lines =
        QString::fromLocal8Bit(said.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // One preload and two plays together may give a single line; on failure all lines are shown.
    QVERIFY2(lines.size() == 1, qPrintable(lines.join(u"\n"_qs)));
    QVERIFY2(lines[0].startsWith(u"garutoran: no sound server or sound device"_qs) &&
                 lines[0].endsWith(u"playing without sound"_qs),
             qPrintable(lines[0]));
}

namespace {
// ALSA's default device as a file, through a configuration of its own: a device that plays
// anything and shows, by the open file, whether the game holds it.
class FileDevice {
public:
    // Both servers' variables name a path that does not exist, which leaves only ALSA. The
    // configuration file is written in the body, so the object must be complete before a player is
    // made.
    FileDevice()
        : environment_({{"PULSE_SERVER", "unix:" + QFile::encodeName(dir_.filePath("none"))},
                        {"PIPEWIRE_REMOTE", QFile::encodeName(dir_.filePath("none"))},
                        {"ALSA_CONFIG_PATH", QFile::encodeName(dir_.filePath("asound.conf"))}}) {
        QFile configuration(dir_.filePath(QStringLiteral("asound.conf")));
        if (configuration.open(QIODevice::WriteOnly))
            configuration.write("pcm.!default { type file slave.pcm { type null } file \"" +
                                QFile::encodeName(output()) + "\" format \"raw\" }\n");
    }

    QString output() const { return dir_.filePath(QStringLiteral("played.raw")); }
    // Whether this process has the device's file open.
    bool isOpen() const {
        // Each entry here is a link to what a descriptor has open. The paths are compared as text,
        // so this works while the temporary folder's path has no symbolic link in it.
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QFileInfo &fd :
             fds.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            if (fd.symLinkTarget() == output())
                return true;
        return false;
    }

private:
    // The folder must stay declared before the environment: the variables are built from its path,
    // and in the reverse order of destruction they are restored before it is deleted.
    QTemporaryDir dir_;
    Environment environment_;
};
} // namespace

void TestSound::aWaveOfAnyChannelCountTheReaderTakesPlays_data() {
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("channels");
    // Three outputs with six channel counts give 18 rows, each starting an output of its own.
    for (const char *output : {"PulseAudio", "PipeWire", "ALSA"})
        for (int channels : {1, 2, 3, 6, 7, 8})
            QTest::newRow(QStringLiteral("%1, %2 channels").arg(output).arg(channels).toLatin1())
                << QString::fromLatin1(output) << channels;
}

void TestSound::aWaveOfAnyChannelCountTheReaderTakesPlays() {
    // A player may swap a sound for one of more channels than a desktop has speakers: any WAV
    // the reader takes plays, the first sound of a run too, whose format the stream is opened
    // in (PulseAudio has no layout of its own for 7 or 8 channels, and refused the stream).
    QFETCH(QString, output);
    QFETCH(int, channels);
    // Only the output under test is created. Held out here rather than in the branches, it lives
    // until the player, declared later, is gone.
    std::optional<SoundServer> pulse;
    std::optional<PipeWireSoundServer> pipeWire;
    std::optional<FileDevice> device;
    if (output == u"PulseAudio"_qs) {
        pulse.emplace();
        QVERIFY2(pulse->isRunning(), "pulseaudio did not start");
    } else if (output == u"PipeWire"_qs) {
        pipeWire.emplace();
        QVERIFY2(pipeWire->isRunning(), "pipewire did not start");
    } else {
        device.emplace();
    }
    PlayFolder folder;
    // A tenth of a second, 4410 frames, of a square wave with a period of 50 frames. Dividing by
    // the channel count gives the frame, so all channels get the same value: with 2 channels,
    // samples 50 and 51 are both frame 25 and turn to -8000.
    QList<qint16> samples;
    for (int i = 0; i < 4410 * channels; ++i)
        samples << qint16((i / channels) % 50 < 25 ? 8000 : -8000);
    folder.write(QStringLiteral("po.wav"), wave(44100, channels, samples));
    SoundPlayer player;
    QVERIFY(played(player, PopUpSound));
    // The second play meets an output that the first has already opened.
    QVERIFY(played(player, PopUpSound));
    // The device's file can be looked at for actual output; with the servers the player's answer
    // has to do.
    if (device)
        QTRY_VERIFY(QFileInfo(device->output()).size() > 0);
}

void TestSound::aDeviceOpenedDirectlyIsClosedAtRest() {
    // Without a sound server the game plays on the device itself, and lets it go when it
    // rests: a server started later gets the card, and other programs find it free.
    FileDevice device;
    PlayFolder folder({QStringLiteral("po.wav")});
    SoundPlayer player;
    QVERIFY(played(player, PopUpSound));
    QTRY_VERIFY(device.isOpen());
    // The limit leaves room for the few seconds the player waits before it rests.
    QTRY_VERIFY_WITH_TIMEOUT(!device.isOpen(), 8000);
    QVERIFY(played(player, PopUpSound));
    QVERIFY(device.isOpen());
}

// The socket column is the file to create, relative to the test's folder; an empty runtime leaves
// XDG_RUNTIME_DIR unset.
void TestSound::libpipewireIsLoadedOnlyWhereAServerListens_data() {
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QString>("runtime");
    QTest::addColumn<QString>("socket");
    QTest::addColumn<bool>("findable");
    QTest::newRow("the runtime folder's pipewire-0") << ""
                                                     << "run"
                                                     << "run/pipewire-0" << true;
    QTest::newRow("no socket there") << ""
                                     << "run"
                                     << "" << false;
    QTest::newRow("a remote named in the folder") << "mine"
                                                  << "run"
                                                  << "run/mine" << true;
    // A server on the default name must not count when another one is asked for by name.
    QTest::newRow("a remote named elsewhere") << "mine"
                                              << "run"
                                              << "run/pipewire-0" << false;
    QTest::newRow("a remote by its path") << "/x/s"
                                          << ""
                                          << "x/s" << true;
    // The socket exists, but no variable leads to it.
    QTest::newRow("no runtime folder") << ""
                                       << ""
                                       << "run/pipewire-0" << false;
}

void TestSound::libpipewireIsLoadedOnlyWhereAServerListens() {
    QFETCH(QString, remote);
    QFETCH(QString, runtime);
    QFETCH(QString, socket);
    QFETCH(bool, findable);
    PlayFolder folder;
    // A plain empty file takes the socket's place, so the search is tested on whether the path
    // exists and not on whether anything answers.
    if (!socket.isEmpty()) {
        QVERIFY(QDir().mkpath(QFileInfo(folder.path(socket)).path()));
        folder.write(socket, {});
    }
    // A path given is made within the folder.
    if (remote.startsWith(u'/'))
        remote = folder.path(remote.mid(1));
    // PIPEWIRE_RUNTIME_DIR is cleared so that a value from the tester's own session cannot decide
    // the result.
    const Environment environment{
        {"PIPEWIRE_REMOTE", remote.toLocal8Bit()},
        {"PIPEWIRE_RUNTIME_DIR", {}},
        {"XDG_RUNTIME_DIR", runtime.isEmpty() ? QByteArray() : folder.path(runtime).toLocal8Bit()}};
    const bool found = pipeWireServerFindable();
    QCOMPARE(found, findable);
}

// The expected result has three forms: no value where no server can be found, the value of
// "itself" where libpulse needs no help, and the display's text where that has to be handed over.
void TestSound::libpulseIsLoadedOnlyWhereAServerCanBeFound_data() {
    QTest::addColumn<QByteArray>("server");
    QTest::addColumn<QString>("socket");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<std::optional<QByteArray>>("connectTo");
    const QByteArray itself; // the server libpulse finds by itself
    const QByteArray displays = "{0123}unix:/run/user/1000/pulse/native";
    QTest::newRow("nothing") << QByteArray() << "" << QByteArray() << std::optional<QByteArray>();
    // Nothing listens at this address; being named is enough to count.
    QTest::newRow("PULSE_SERVER") << QByteArray("unix:/nowhere") << "" << QByteArray()
                                  << std::optional(itself);
    QTest::newRow("the session's socket")
        << QByteArray() << "run/pulse/native" << QByteArray() << std::optional(itself);
    QTest::newRow("the socket in PULSE_RUNTIME_PATH")
        << QByteArray() << "pulse-runtime/native" << QByteArray() << std::optional(itself);
    // The file lies beside the pulse folder instead of in it.
    QTest::newRow("a socket elsewhere")
        << QByteArray() << "run/native" << QByteArray() << std::optional<QByteArray>();
    QTest::newRow("only the display names one")
        << QByteArray() << "" << displays << std::optional(displays);
    // A socket of the session comes before what the display names.
    QTest::newRow("the session's socket and the display")
        << QByteArray() << "run/pulse/native" << displays << std::optional(itself);
}

void TestSound::libpulseIsLoadedOnlyWhereAServerCanBeFound() {
    QFETCH(QByteArray, server);
    QFETCH(QString, socket);
    QFETCH(QByteArray, display);
    QFETCH(std::optional<QByteArray>, connectTo);
    if (QFileInfo::exists(QStringLiteral("/run/pulse/native")))
        QSKIP("this machine runs a system-wide PulseAudio");
    PlayFolder folder;
    // Both folders are made for every row, so only the socket can make the difference.
    QVERIFY(QDir().mkpath(folder.path(QStringLiteral("run/pulse"))));
    QVERIFY(QDir().mkpath(folder.path(QStringLiteral("pulse-runtime"))));
    if (!socket.isEmpty())
        folder.write(socket, {});
    // PULSE_RUNTIME_PATH is set only for the row that puts its socket there; the other rows must
    // be decided by the session's folder, the display or PULSE_SERVER.
    const Environment environment{
        {"PULSE_RUNTIME_PATH", socket.startsWith(u"pulse-runtime"_qs)
                                   ? folder.path(QStringLiteral("pulse-runtime")).toLocal8Bit()
                                   : QByteArray()},
        {"XDG_RUNTIME_DIR", folder.path(QStringLiteral("run")).toLocal8Bit()},
        {"PULSE_SERVER", server}};
    QCOMPARE(pulseServerToConnect(display), connectTo);
}

void TestSound::aServerOnlyTheDisplayNamesIsPlayedOn_data() {
    QTest::addColumn<bool>("named");
    QTest::newRow("named by the display") << true;
    QTest::newRow("named by nobody") << false;
}

void TestSound::aServerOnlyTheDisplayNamesIsPlayedOn() {
    // libpulse does not look at the X display itself: the server PulseAudio's X11 module
    // published there, with the machine's id before it as the module writes it, is handed in.
    QFETCH(bool, named);
    SoundServer server;
    QVERIFY2(server.isRunning(), "pulseaudio did not start");
    QFile machineId(QStringLiteral("/etc/machine-id"));
    // Read now, while PULSE_SERVER still holds the address the server set; the environment below
    // clears it. The text becomes "{id}unix:path", or the bare address if the id cannot be read.
    const QByteArray published =
        machineId.open(QIODevice::ReadOnly)
            ? "{" + machineId.readAll().trimmed() + "}" + qgetenv("PULSE_SERVER")
            : qgetenv("PULSE_SERVER");
    PlayFolder folder({QStringLiteral("po.wav")});
    // Closes every other way to a sound: no named server, no PipeWire, no socket in the session's
    // folder, no device.
    const Environment environment{
        {"PULSE_SERVER", {}},
        {"PIPEWIRE_REMOTE", QFile::encodeName(folder.path(QStringLiteral("none")))},
        {"XDG_RUNTIME_DIR", QFile::encodeName(folder.path(QString()))},
        {"ALSA_CONFIG_PATH", "/dev/null"}}; // an ALSA that knows no device
    SoundPlayer player(named ? published : QByteArray());
    // The unnamed row has the same server running and must stay silent, which shows that the sound
    // in the other row came by way of the display's text.
    QCOMPARE(played(player, PopUpSound), named);
}

// The second column is the probe's whole expected output, one entry a line.
void TestSound::aServersLibraryIsLoadedOnlyWhereItsServerRuns_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QStringList>("said");
    QTest::newRow("none") << "none" << QStringList{u"silent"_qs};
    QTest::newRow("PulseAudio") << "PulseAudio" << QStringList{u"played"_qs, u"libpulse.so"_qs};
    // Its PulseAudio service listens too, in the same folder, and is left alone.
    QTest::newRow("PipeWire") << "PipeWire" << QStringList{u"played"_qs, u"libpipewire-0.3.so"_qs};
}

void TestSound::aServersLibraryIsLoadedOnlyWhereItsServerRuns() {
    // Found as a desktop's are, by their sockets in the session's runtime folder, and looked
    // at in the maps of a process of their own once a sound was asked for.
    QFETCH(QString, server);
    QFETCH(QStringList, said);
    std::optional<SoundServer> pulse;
    std::optional<PipeWireSoundServer> pipeWire;
    PlayFolder folder({QStringLiteral("po.wav")});
    QString runtime = folder.path(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(runtime + QStringLiteral("/pulse")));
    if (server == u"PulseAudio"_qs) {
        pulse.emplace();
        QVERIFY2(pulse->isRunning(), "pulseaudio did not start");
        // Dropping the five characters of "unix:" leaves the socket's path, which is linked to
        // where a session's server would have it.
        QVERIFY(QFile::link(QString::fromLocal8Bit(qgetenv("PULSE_SERVER").mid(5)),
                            runtime + QStringLiteral("/pulse/native")));
    } else if (server == u"PipeWire"_qs) {
        pipeWire.emplace();
        QVERIFY2(pipeWire->isRunning(), "pipewire did not start");
        // PipeWire's sockets already lie together in the server's own folder, so that folder
        // serves as the session's.
        runtime = QFileInfo(QString::fromLocal8Bit(qgetenv("PIPEWIRE_REMOTE"))).path();
    }
    // Set only after the addresses were read above; from here on the runtime folder is the only
    // lead to a server.
    const Environment environment{{"PULSE_SERVER", {}},
                                  {"PIPEWIRE_REMOTE", {}},
                                  {"PULSE_RUNTIME_PATH", {}},
                                  {"PIPEWIRE_RUNTIME_DIR", {}},
                                  {"XDG_RUNTIME_DIR", QFile::encodeName(runtime)}};
    // Libraries loaded by earlier tests may stay in this process, so only a fresh one can show
    // what a single sound loads.
    QProcess probe;
    probe.start(QStringLiteral(GARUTORAN_SOUNDPROBE), {PopUpSound});
    QVERIFY(probe.waitForFinished(20000));
    // The output must match as a whole, so a line for a second library fails the row.
    QCOMPARE(QString::fromLocal8Bit(probe.readAllStandardOutput()).trimmed(), said.join(u'\n'));
}

void TestSound::aHeaderTellsTheBytesItClaims_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qint64>("claimed");
    QFile shipped(QStringLiteral(GARUTORAN_ASSETS "/po.wav"));
    QVERIFY(shipped.open(QIODevice::ReadOnly));
    const QByteArray wave = shipped.readAll();
    // The RIFF size leaves out its own tag and field, eight bytes.
    QTest::newRow("the shipped pop-up sound") << wave << qint64(wave.size() - 8);
    QTest::newRow("a data chunk claiming 20 MiB") << claiming(20 << 20) << qint64((20 << 20) + 36);
    // 0xffffffdb + 36 is 0xffffffff, the most the field can hold. The column is 64 bits wide so
    // that this stays a positive number.
    QTest::newRow("a header claiming 4 GB") << claiming(0xffffffdb) << qint64(0xffffffff);
    // Twenty bytes still include the size field at bytes 4 to 7, so the claim is that of the full
    // file.
    QTest::newRow("cut short in its header") << wave.left(20) << qint64(wave.size() - 8);
    QTest::newRow("no WAV") << QByteArray("OggS and more") << qint64(0);
}

void TestSound::aHeaderTellsTheBytesItClaims() {
    // What the header says it holds, whatever the file holds: the player refuses a file whose
    // header claims more than a sound of the game, before the server sees it.
    QFETCH(QByteArray, file);
    QFETCH(qint64, claimed);
    QCOMPARE(claimedSoundBytes(file), claimed);
}

// Rows with no samples are files the decoder must refuse; their rate and channels are not looked
// at.
void TestSound::aWaveDecodesTo16BitFrames_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<QList<qint16>>("samples");
    // Holds both ends of the 16-bit range, where a slip in sign or byte order would show.
    const QList<qint16> stereo = {1, -1, 32767, -32768, 300, -300};
    QTest::newRow("stereo") << wave(44100, 2, stereo) << 44100 << 2 << stereo;
    // Three frames of 4 bytes lose 3 of their 12 bytes. The 9 left hold two whole frames, the
    // first four samples, though the header still claims 12.
    QTest::newRow("a frame cut short by the end of the file")
        << wave(22050, 2, stereo).chopped(3) << 22050 << 2 << stereo.mid(0, 4);
    QTest::newRow("8-bit") << wave(8000, 1, {1, 2}, 8) << 0 << 0 << QList<qint16>();
    QTest::newRow("floating point") << wave(8000, 1, {1, 2}, 32, 3) << 0 << 0 << QList<qint16>();
    QTest::newRow("no frames") << wave(8000, 1, {}) << 0 << 0 << QList<qint16>();
    // The sizes are right, 12 + 8 = 20 bytes, so the missing fmt chunk is the reason to refuse it.
    QTest::newRow("no fmt before the data")
        << QByteArray("RIFF\x0c\0\0\0WAVEdata\0\0\0\0", 20) << 0 << 0 << QList<qint16>();
}

void TestSound::aWaveDecodesTo16BitFrames() {
    QFETCH(QByteArray, file);
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(QList<qint16>, samples);
    const std::shared_ptr<const DecodedSound> sound = decodeWave(file);
    // Refusal is a null pointer, so the fields below may be read only when samples are expected.
    if (samples.isEmpty()) {
        QVERIFY(!sound);
        return;
    }
    QVERIFY(sound);
    QCOMPARE(sound->rate, rate);
    QCOMPARE(sound->channels, channels);
    QCOMPARE(QList<qint16>(sound->samples.begin(), sound->samples.end()), samples);
}

// Each expected output ends in two frames of silence, which the test counts on when it works out
// the sound's length.
void TestSound::aVoicePlaysInTheOutputsFormatThenSilence_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<QList<qint16>>("out");
    QTest::newRow("the output's own format")
        << wave(22050, 1, {100, -200, 300}) << 22050 << 1 << QList<qint16>{100, -200, 300, 0, 0};
    // Two frames of sound and two of silence on 2 channels make eight values.
    QTest::newRow("mono on both channels") << wave(22050, 1, {100, -200}) << 22050 << 2
                                           << QList<qint16>{100, 100, -200, -200, 0, 0, 0, 0};
    // At twice the rate every second frame lies halfway between two of the file's: 200 between 100
    // and 300. The last 500 has no frame after it to lean towards and is repeated, so 3 frames
    // become 6.
    QTest::newRow("twice the rate, between the frames")
        << wave(22050, 1, {100, 300, 500}) << 44100 << 1
        << QList<qint16>{100, 200, 300, 400, 500, 500, 0, 0};
}

void TestSound::aVoicePlaysInTheOutputsFormatThenSilence() {
    QFETCH(QByteArray, file);
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(QList<qint16>, out);
    Voice voice({rate, channels});
    voice.start(decodeWave(file));
    const int frames = int(out.size()) / channels;
    // Counted in frames of the output, not of the file: the doubled row has 8 - 2 = 6 left from a
    // file of 3.
    QCOMPARE(voice.remainingFrames(), frames - 2);
    // In two pieces, as an output asks for them.
    QList<qint16> heard = rendered(voice, 1, channels);
    heard += rendered(voice, frames - 1, channels);
    QCOMPARE(heard, out);
    QVERIFY(!voice.playing());
    // A new sound starts from its beginning, cutting the one playing.
    voice.start(decodeWave(wave(rate, 1, {7, 8, 9})));
    // Only moves the voice past the 7; had the next start not cut in, 8 would follow.
    rendered(voice, 1, channels);
    voice.start(decodeWave(wave(rate, 1, {-5})));
    QCOMPARE(rendered(voice, 2, channels).first(), qint16(-5));
}

// Needs no display: only a core application is made, whose event loop serves the waits above.
QTEST_GUILESS_MAIN(TestSound)
#include "tst_sound.moc"
