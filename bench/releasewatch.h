#pragma once

// A release of the left button sent through the X server, and the areas of the screen watched
// for the first change it made: what bench_player times for every program it plays.
#include "xscreen.h"

#include <optional>
#include <vector>

// An area whose first change after a release is looked for.
struct Watch {
    QRect area;
    Image before;
    std::optional<double> changedAfter;
};

// The release as it was sent: when, and the serial of its request.
struct Release {
    double at;
    unsigned long serial;
};

// Changes the release could not have made, left out of the samples and counted: drawn before
// the release reached the server, and reports of drawing that changed no pixel.
struct Dropped {
    int beforeRelease = 0, unseen = 0;
};

// What the areas show now: whatever was drawn until then, late frames of earlier changes
// included, is no change the release made.
void takeBefore(XScreen &screen, std::vector<Watch> &watches);
// Stamped as it is sent: the flush that sends it may read the change it makes already, when the
// server and the program were quicker than this player's return from the flush.
Release sendRelease(XScreen &screen);
// The drawings on the screen until each watched area showed a change the release made, or the
// deadline, timed from the release.
void watchChanges(XScreen &screen, std::vector<Watch> &watches, const Release &release,
                  double deadline, Dropped &dropped);
// A left press, and its release half a player's click later; then the changes until each
// watched area showed one, at most 1.5 s. The caller holds the turn.
void releaseAndWatch(XScreen &screen, std::vector<Watch> &watches, Dropped &dropped);
