#include "runtime/sound.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>
#include <map>

namespace rt {

namespace {
struct Sounds {
    // One decoded effect per file, keyed by its absolute path. The effects belong to the
    // application, so that they go before the audio system does.
    std::map<QString, QPointer<QSoundEffect>> effects;
    QPointer<QSoundEffect> playing;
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
    QPointer<QSoundEffect> &effect = sounds().effects[file.absoluteFilePath()];
    if (!effect) {
        effect = new QSoundEffect(qApp);
        effect->setSource(QUrl::fromLocalFile(file.absoluteFilePath()));
    }
    return effect;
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
