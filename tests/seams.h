#pragma once

#include "runtime/msgbox.h"
#include "runtime/random.h"

#include <QStringList>
#include <deque>

// Random draws the test chooses (0.5 once they run out), each seeding and draw recorded in
// turn, and the messages recorded instead of shown; both seams are restored when it goes.
class Seams {
public:
    Seams() {
        rt::setRandomSource(
            [this] {
                randomUse << QStringLiteral("draw");
                if (draws.empty())
                    return 0.5f;
                const float r = draws.front();
                draws.pop_front();
                return r;
            },
            [this] { randomUse << QStringLiteral("reseed"); });
        rt::setMsgBoxHandler([this](const rt::Message &m) {
            told << m;
            messages << m.text;
        });
    }
    ~Seams() {
        rt::setRandomSource({});
        rt::setMsgBoxHandler({});
    }
    Seams(const Seams &) = delete;
    Seams &operator=(const Seams &) = delete;

    std::deque<float> draws;
    QStringList randomUse; // "reseed" and "draw", in the order they came
    QList<rt::Message> told;
    QStringList messages; // their texts
};
