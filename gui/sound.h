#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

class SoundWorker;

// The game's two sounds, beside the program.
inline const QString ShotSound = QStringLiteral("bakyun.wav");
inline const QString PopUpSound = QStringLiteral("po.wav");

// The game's sounds, played through the desktop's sound server by libcanberra: PulseAudio, or
// PipeWire's PulseAudio service, with ALSA where there is no server. Each file goes once into
// the server's sample cache, so that a play is one short request and the server plays the
// sound whole however often it comes. The requests run on a thread of the player's own, so the
// game never waits for the server. main() makes the one player of the program.
class SoundPlayer : public QObject {
    Q_OBJECT
public:
    SoundPlayer();
    ~SoundPlayer() override;

    // The player main() made, or nullptr.
    static SoundPlayer *instance();

    // Puts the named files into the server's cache now, so that their first play is as quick
    // as any other. Returns at once.
    void preload(const QStringList &names);

    // Plays a WAV file named relative to the current directory, returning at once; a new sound
    // stops the one still playing. A missing, unreadable or undecodable file plays nothing and
    // is no error.
    void play(const QString &name);

signals:
    // A play request was carried out: started is false where nothing sounds. Emitted on the
    // player's own thread; for the tests and the benchmark.
    void played(const QString &name, bool started);

private:
    QThread thread_;
    SoundWorker *worker_;
};

// Plays a sound through the program's player (nothing sounds without one).
void playSound(const QString &name);

// The name passed to the latest playSound call, empty before the first.
QString lastSoundRequested();
