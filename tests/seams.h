#pragma once

#include "gui/messagebox.h"
#include "scriptedrandom.h"
#include "sound/sounds.h"

#include <QList>
#include <QStringList>

// The sounds a window asked for, in order, instead of playing them.
class RecordedSounds : public Sounds {
public:
    void play(const QString &name) override { played << name; }
    QStringList played;
};

// The seams of a window test: random draws the test chooses, the messages recorded instead of
// shown (the real box comes back when it goes), and the sounds recorded instead of played.
class Seams {
public:
    Seams() {
        setMessageHandler([this](const Message &m) {
            told << m;
            messages << m.text;
        });
    }
    ~Seams() { setMessageHandler({}); }
    Seams(const Seams &) = delete;
    Seams &operator=(const Seams &) = delete;

    ScriptedRandom random;
    RecordedSounds sounds;
    QList<Message> told;
    QStringList messages; // their texts
};
