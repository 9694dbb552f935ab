#pragma once

#include <QString>

// Where the windows send their sounds: the game's player, or a recorder in the tests.
class Sounds {
public:
    virtual ~Sounds() = default;
    // Plays a WAV file named relative to the current directory and returns at once; a new
    // sound stops the one still playing.
    virtual void play(const QString &name) = 0;
};
