#pragma once

#include "runtime/msgbox.h"
#include "runtime/random.h"

#include <QStringList>
#include <deque>

// Random draws the test chooses (0.5 once they run out), and the messages recorded instead of
// shown; both seams are restored when it goes.
class Seams {
public:
    Seams() {
        rt::setRandomSource([this] {
            if (draws.empty())
                return 0.5f;
            const float r = draws.front();
            draws.pop_front();
            return r;
        });
        rt::setMsgBoxHandler([this](const QString &prompt) { messages << prompt; });
    }
    ~Seams() {
        rt::setRandomSource({});
        rt::setMsgBoxHandler({});
    }
    Seams(const Seams &) = delete;
    Seams &operator=(const Seams &) = delete;

    std::deque<float> draws;
    QStringList messages;
};
