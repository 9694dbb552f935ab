#pragma once

#include <QByteArray>

// The PulseAudio server the X display names on its root window, as PulseAudio's X11 module
// publishes it for the programs of the session; empty where it names none or the game is not
// on X. Asked on the windows' own connection, so that the sound player never opens one.
QByteArray pulseServerOfDisplay();
