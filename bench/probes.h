#pragma once

#include <QStringList>

// The measurements taken inside a game process: each runs the real main window on the real
// event loop and prints its samples to standard output, one "name value" line each.
namespace probes {

// Runs the probe named by args[0] with the rest as its arguments; returns the exit code.
int run(int argc, char **argv);

// Keeps one core busy until killed.
[[noreturn]] void spin();

} // namespace probes
