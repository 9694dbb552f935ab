#pragma once

#include "gui/messagebox.h"
#include "scriptedrandom.h"

#include <QList>
#include <QStringList>

// The two seams of a window test: random draws the test chooses, and the messages recorded
// instead of shown (the real box comes back when it goes).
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
    QList<Message> told;
    QStringList messages; // their texts
};
