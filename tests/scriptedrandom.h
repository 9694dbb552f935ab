#pragma once

#include "logic/randomsource.h"

#include <QStringList>
#include <deque>

// Random draws the test chooses (0.5 once they run out), each seeding and draw recorded in
// turn.
class ScriptedRandom : public RandomSource {
public:
    void reseed() override { use << QStringLiteral("reseed"); }
    float draw() override {
        use << QStringLiteral("draw");
        if (draws.empty())
            return fallback;
        const float r = draws.front();
        draws.pop_front();
        return r;
    }

    std::deque<float> draws;
    float fallback = 0.5f;
    QStringList use; // "reseed" and "draw", in the order they came
};
