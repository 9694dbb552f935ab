#pragma once

#include <QString>
#include <QStringList>

namespace rt {

constexpr unsigned SND_ASYNC = 1;

// Plays a WAV file named relative to the current directory, returning at once; a new sound
// stops the one still playing. A missing or unreadable file plays nothing and is no error.
// The result, like the system routine's, says only whether a sound was started.
bool sndPlaySoundA(const QString &name, unsigned flags);

// Decodes the named files now, so that their first play starts without delay.
void preloadSounds(const QStringList &names);

// The name passed to the latest sndPlaySoundA call, empty before the first.
QString lastSoundRequested();

} // namespace rt
