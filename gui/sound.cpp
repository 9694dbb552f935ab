#include "gui/sound.h"

#include "logic/files.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <canberra.h>
#include <cstdio>
#include <map>

namespace {
// Every play uses this one id, so that cancelling it stops whatever still sounds.
constexpr uint32_t PlayId = 1;
// Far beyond the game's sounds, and the PulseAudio sample cache takes no more anyway.
constexpr qint64 MaxSoundBytes = 16 << 20;
const char *const Role = "game";
} // namespace

// Owns the libcanberra context; lives on the player's thread.
class SoundWorker : public QObject {
public:
    ~SoundWorker() override {
        if (context_)
            ca_context_destroy(context_);
    }

    void preload(const QString &path) {
        const QByteArray id = idFor(path);
        if (!id.isEmpty() && open())
            ca_context_cache(context_, CA_PROP_EVENT_ID, id.constData(), CA_PROP_MEDIA_FILENAME,
                             QFile::encodeName(path).constData(), CA_PROP_MEDIA_ROLE, Role,
                             nullptr);
    }

    bool play(const QString &path) {
        if (!open())
            return false;
        ca_context_cancel(context_, PlayId);
        const QByteArray id = idFor(path);
        if (id.isEmpty())
            return false;
        int error = playCached(path, id);
        if (error == CA_ERROR_DISCONNECTED || error == CA_ERROR_STATE) {
            // The server went away and may be back (a restarted PipeWire): connect afresh once.
            ca_context_destroy(context_);
            context_ = nullptr;
            error = open() ? playCached(path, id) : error;
        }
        return error == CA_SUCCESS;
    }

private:
    // Connects on first use; with no server and no sound device says so once, then stays
    // silent for the rest of the run.
    bool open() {
        if (context_)
            return true;
        if (silent_)
            return false;
        int error = ca_context_create(&context_);
        if (error == CA_SUCCESS)
            error = ca_context_change_props(context_, CA_PROP_APPLICATION_NAME, "ガルトラン",
                                            CA_PROP_APPLICATION_ID, "io.github.garutoran.Garutoran",
                                            CA_PROP_APPLICATION_ICON_NAME,
                                            "io.github.garutoran.Garutoran", nullptr);
        if (error == CA_SUCCESS)
            error = ca_context_open(context_);
        if (error != CA_SUCCESS) {
            if (context_)
                ca_context_destroy(context_);
            context_ = nullptr;
            silent_ = true;
            std::fprintf(stderr,
                         "garutoran: no sound server or sound device (%s): playing "
                         "without sound\n",
                         ca_strerror(error));
        }
        return context_ != nullptr;
    }

    int playCached(const QString &path, const QByteArray &id) {
        // Played from the server's cache; a sound not cached yet is uploaded first.
        return ca_context_play(context_, PlayId, CA_PROP_EVENT_ID, id.constData(),
                               CA_PROP_MEDIA_FILENAME, QFile::encodeName(path).constData(),
                               CA_PROP_MEDIA_ROLE, Role, CA_PROP_CANBERRA_CACHE_CONTROL,
                               "permanent", nullptr);
    }

    // The name a file's sound has in the server's cache, taken from its content: the cache
    // outlives the game, and must not play an old sound for a file that changed or broke.
    // Empty for a file that cannot be read, or is or claims to be too large for a sound of the
    // game.
    QByteArray idFor(const QString &path) {
        const QFileInfo info(path);
        if (!info.isFile() || info.size() > MaxSoundBytes)
            return {};
        Known &known = known_[path];
        const QDateTime modified = info.lastModified();
        if (!known.id.isEmpty() && known.size == info.size() && known.modified == modified)
            return known.id;
        // Opened without waiting, so that a pipe of that name never holds the player up.
        QByteArray bytes;
        if (!readFilePrefix(path, MaxSoundBytes + 1, &bytes).isDone() ||
            bytes.size() > MaxSoundBytes || claimedSoundBytes(bytes) > MaxSoundBytes)
            return {};
        known = {info.size(), modified,
                 "garutoran-" +
                     QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(16)};
        return known.id;
    }

    struct Known {
        qint64 size = 0;
        QDateTime modified;
        QByteArray id;
    };

    ca_context *context_ = nullptr;
    bool silent_ = false;
    std::map<QString, Known> known_;
};

SoundPlayer::SoundPlayer() : worker_(new SoundWorker) {
    worker_->moveToThread(&thread_);
    thread_.setObjectName(QStringLiteral("sound"));
    thread_.start();
}

SoundPlayer::~SoundPlayer() {
    thread_.quit();
    thread_.wait();
    delete worker_;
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
    const auto sizeAt = [&file](qsizetype at) {
        return qint64(qFromLittleEndian<quint32>(file.constData() + at));
    };
    if (file.size() < 12 || !file.startsWith("RIFF") || file.mid(8, 4) != "WAVE")
        return 0;
    qint64 claimed = sizeAt(4);
    // Each chunk: four letters, its size, its bytes, padded to an even length.
    for (qsizetype at = 12; at + 8 <= file.size(); at += 8 + sizeAt(at + 4) + (sizeAt(at + 4) & 1))
        claimed = qMax(claimed, sizeAt(at + 4));
    return claimed;
}
