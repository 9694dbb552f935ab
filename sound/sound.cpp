// The player's thread: each file decoded once, each sound handed to the first output that can
// play it, the output kept ready between sounds and rested after the last.
#include "sound/sound.h"

#include "logic/files.h"
#include "sound/soundoutput.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace {
// Far beyond the game's sounds.
constexpr qint64 MaxSoundBytes = 16 << 20;
// How long the stream stays ready after a sound has ended: longer than the 3.2 s from one
// pop-up to the next, so that it stays ready through a game, and short enough that the sink
// rests soon after one.
constexpr int ReadyAfterSoundMs = 4000;

// Whether the player named a PulseAudio server of its own choosing and no PipeWire one: then
// the sounds go there, even where a PipeWire server also runs.
bool pulseServerChosen() {
    return std::getenv("PULSE_SERVER") && !std::getenv("PIPEWIRE_REMOTE");
}
} // namespace

// Decodes the sounds and owns the output; lives on the player's thread.
class SoundWorker : public QObject {
public:
    explicit SoundWorker(const QByteArray &pulseServerOfDisplay)
        : pulseServerOfDisplay_(pulseServerOfDisplay), rest_(new QTimer(this)) {
        rest_->setSingleShot(true);
        connect(rest_, &QTimer::timeout, this, &SoundWorker::rest);
    }

    void preload(const QString &path) {
        if (const std::shared_ptr<const DecodedSound> sound = soundFor(path);
            sound && output(*sound))
            rest_->start(ReadyAfterSoundMs);
    }

    bool play(const QString &path) {
        const std::shared_ptr<const DecodedSound> sound = soundFor(path);
        if (!sound) {
            // Nothing to play, but the new request still stops the sound playing.
            if (output_)
                output_->play(nullptr);
            return false;
        }
        SoundOutput *out = output(*sound);
        if (out && !out->play(sound)) {
            // The server went away since the last sound and may be back: connect afresh.
            output_.reset();
            out = output(*sound);
            if (out && !out->play(sound))
                out = nullptr;
        }
        if (out)
            rest_->start(int(sound->durationMs()) + ReadyAfterSoundMs);
        return out != nullptr;
    }

private:
    // The output, made on first use in the format of the sound given: natively on PipeWire,
    // else PulseAudio, else ALSA. With none, says so once and tries again at the next sound.
    SoundOutput *output(const DecodedSound &sound) {
        if (output_ && output_->isAlive())
            return output_.get();
        output_.reset();
        // At most two channels: every server and device plays those, while 7 or 8 have no
        // default layout on PulseAudio. A sound of more plays its first two.
        const StreamFormat format = {sound.rate, std::min(sound.channels, 2)};
        QString reason;
        if (!pulseServerChosen())
            output_ = openPipeWireOutput(format, &reason);
        if (!output_)
            output_ = openPulseOutput(format, pulseServerOfDisplay_, &reason);
        if (!output_)
            output_ = openAlsaOutput(format, &reason);
        if (!output_ && !told_) {
            told_ = true;
            std::fprintf(stderr,
                         "garutoran: no sound server or sound device (%s): playing without "
                         "sound\n",
                         qPrintable(reason));
        }
        return output_.get();
    }

    // A device opened directly is closed, so that a server started since gets the next sound.
    void rest() {
        if (output_ && output_->isServer())
            output_->rest();
        else
            output_.reset();
    }

    // The file's sound, decoded when the file is new or has changed since; nullptr for a file
    // that cannot be read, holds no 16-bit PCM sound, or is or claims to be too large for a
    // sound of the game.
    std::shared_ptr<const DecodedSound> soundFor(const QString &path) {
        const QFileInfo info(path);
        if (!info.isFile() || info.size() > MaxSoundBytes)
            return nullptr;
        Known &known = known_[path];
        const QDateTime modified = info.lastModified();
        if (known.sound && known.size == info.size() && known.modified == modified)
            return known.sound;
        // Opened without waiting, so that a pipe of that name never holds the player up.
        QByteArray bytes;
        known = {};
        if (!readFilePrefix(path, MaxSoundBytes + 1, &bytes).isDone() ||
            bytes.size() > MaxSoundBytes || claimedSoundBytes(bytes) > MaxSoundBytes)
            return nullptr;
        known = {info.size(), modified, decodeWave(bytes)};
        return known.sound;
    }

    struct Known {
        qint64 size = 0;
        QDateTime modified;
        std::shared_ptr<const DecodedSound> sound;
    };

    const QByteArray pulseServerOfDisplay_;
    QTimer *rest_;
    std::unique_ptr<SoundOutput> output_;
    bool told_ = false;
    std::map<QString, Known> known_;
};

SoundPlayer::SoundPlayer(const QByteArray &pulseServerOfDisplay)
    : worker_(new SoundWorker(pulseServerOfDisplay)) {
    worker_->moveToThread(&thread_);
    thread_.setObjectName(QStringLiteral("sound"));
    thread_.start();
}

SoundPlayer::~SoundPlayer() {
    // On its own thread, where its timer lives; the output closes with it.
    QMetaObject::invokeMethod(
        worker_, [this] { delete worker_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

void SoundPlayer::preload(const QStringList &names) {
    for (const QString &name : names)
        QMetaObject::invokeMethod(
            worker_, [this, path = QFileInfo(name).absoluteFilePath()] { worker_->preload(path); });
}

void SoundPlayer::play(const QString &name) {
    QMetaObject::invokeMethod(worker_, [this, name, path = QFileInfo(name).absoluteFilePath()] {
        emit played(name, worker_->play(path));
    });
}

qint64 claimedSoundBytes(const QByteArray &file) {
    if (file.size() < 12 || !file.startsWith("RIFF") || file.mid(8, 4) != "WAVE")
        return 0;
    // Read through a view: the array's own pointer may be a one-byte empty string, for all
    // GCC can tell, and it warns of every read past it.
    const QByteArrayView bytes(file);
    const auto sizeAt = [bytes](qsizetype at) {
        return qint64(qFromLittleEndian<quint32>(bytes.data() + at));
    };
    qint64 claimed = sizeAt(4);
    // Each chunk: four letters, its size, its bytes, padded to an even length.
    for (qsizetype at = 12; at + 8 <= file.size();) {
        const qint64 chunk = sizeAt(at + 4);
        claimed = qMax(claimed, chunk);
        at += 8 + chunk + (chunk & 1);
    }
    return claimed;
}
