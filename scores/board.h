#pragma once

#include <QLabel>
#include <QPointer>

namespace scores {

// The high-score board of the main window: the score and the name label of each place. The
// main window owns the labels and hands them over; a label that is gone is left alone.
struct Board {
    Board(QLabel *const (&scores)[4], QLabel *const (&names)[4]) {
        for (int i = 0; i < 4; ++i) {
            Label4[i] = scores[i];
            Label5[i] = names[i];
        }
    }

    QPointer<QLabel> Label4[4]; // scores, slot 0 first
    QPointer<QLabel> Label5[4]; // names
};

} // namespace scores
