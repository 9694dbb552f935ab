#pragma once

#include "sound/sounds.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

class SoundWorker;

// The game's two sounds, beside the program.
inline const QString ShotSound = QStringLiteral("bakyun.wav");
inline const QString PopUpSound = QStringLiteral("po.wav");

// The game's sounds, played through the desktop's sound server: natively on PipeWire, by a
// libpulse stream on PulseAudio, on ALSA's default device where there is no server. Each file
// is decoded once; a stream is kept ready from a sound until a few seconds after the last, so
// that a sound starts within a period of the server's, and then rests so that the sink may
// suspend. The requests run on a thread of the player's own, so the game never waits for the
// server; a server gone and back is connected afresh at the next sound. main() makes the one
// player of the program and hands it to the windows.
class SoundPlayer : public QObject, public Sounds {
    Q_OBJECT
public:
    // The PulseAudio server the X display names, which the windows can ask for and the player
    // cannot (empty for none): played on where no other server is found.
    explicit SoundPlayer(const QByteArray &pulseServerOfDisplay = {});
    ~SoundPlayer() override;

    // Decodes the named files and readies the stream now, so that their first play is as quick
    // as any other. Returns at once.
    void preload(const QStringList &names);

    // Plays a WAV file named relative to the current directory, returning at once; a new sound
    // stops the one still playing. A missing, unreadable or undecodable file plays nothing and
    // is no error.
    void play(const QString &name) override;

signals:
    // A play request was carried out: started is false where nothing sounds. Emitted on the
    // player's own thread; for the tests and the benchmark.
    void played(const QString &name, bool started);

private:
    QThread thread_;
    SoundWorker *worker_;
};

// The most bytes the header of a WAV file claims, for the whole file or for any chunk of it; 0
// for bytes that are no WAV. A file that claims more than a sound of the game takes is never
// played.
qint64 claimedSoundBytes(const QByteArray &file);
