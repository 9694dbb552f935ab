#include "runtime/sound.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>
#include <map>
#include <memory>

namespace rt {

namespace {
struct Sounds {
    Sounds() {
        // The effects must go before the audio system does when the application ends.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [this] {
            playing = nullptr;
            effects.clear();
        });
    }

    // One decoded effect per file, keyed by its absolute path.
    std::map<QString, std::unique_ptr<QSoundEffect>> effects;
    QSoundEffect *playing = nullptr;
    QString last;
};

Sounds &sounds() {
    static Sounds s;
    return s;
}

QSoundEffect *effectFor(const QString &name) {
    const QFileInfo file(name);
    if (!file.isFile() || !file.isReadable())
        return nullptr;
    auto &slot = sounds().effects[file.absoluteFilePath()];
    if (!slot) {
        slot = std::make_unique<QSoundEffect>();
        slot->setSource(QUrl::fromLocalFile(file.absoluteFilePath()));
    }
    return slot.get();
}
} // namespace

bool sndPlaySoundA(const QString &name, unsigned) {
    Sounds &s = sounds();
    s.last = name;
    if (s.playing)
        s.playing->stop();
    s.playing = effectFor(name);
    if (!s.playing || s.playing->status() == QSoundEffect::Error)
        return false;
    s.playing->play();
    return true;
}

void preloadSounds(const QStringList &names) {
    for (const QString &name : names)
        effectFor(name);
}

QString lastSoundRequested() {
    return sounds().last;
}

} // namespace rt
