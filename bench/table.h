#pragma once

// The run's figures as the table a reader compares against the goals, and as one JSON line.
#include "checks.h"
#include "figures.h"

#include <vector>

// Prints the table; the verdict of every row that has one.
std::vector<checks::Verdict> printTable(const Figures &f);
void printJson(const Figures &f);
