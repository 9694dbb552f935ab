#pragma once

// What the probes share: their samples, kept until the end, and the main window with the
// gunman where they want him.
#include "gui/mainwindow.h"
#include "logic/randomsource.h"

#include <QTest>
#include <string>

namespace probes {

double nowMs();
void record(const std::string &name, double value);
void printSamples();

// Draws the same number every time: where the probes want the gunman.
class FixedRandom : public RandomSource {
public:
    explicit FixedRandom(float value) : value(value) {}
    void reseed() override {}
    float draw() override { return value; }
    float value;
};

inline bool showForm(MainWindow &form) {
    form.show();
    return QTest::qWaitForWindowExposed(&form);
}

// The timers' probes, each run in a process of its own.
int reactionTicks(Sounds &sounds, int games);
int coarseTicks(int games);
int popups(Sounds &sounds, int count);
int clockTicks(int ticks);

} // namespace probes
