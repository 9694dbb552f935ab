#pragma once

#include "logic/standings.h"

#include <QWidget>

class FitLabel;
class HighScoreTable;
class QLabel;

// The high-score board of the main window: for each place its heading, its score and its
// name, places 1 and 3 on the upper line, 2 and 4 on the lower.
class ScoreBoard : public QWidget {
    Q_OBJECT
public:
    // Placed on the main window's client area, which it covers from its top-left corner; it
    // shows the table's board whenever that changes.
    ScoreBoard(QWidget *client, const HighScoreTable &table);

    // Writes each place's score text and name, a name too long for its box cut short with an
    // ellipsis.
    void showTable(const Standings &board);

    // A place as a screen reader reads it: heading, score and name (一位 96 ABC).
    QString placeText(int slot) const;
    // The four places in their order, first to fourth.
    QString readOut() const;

private:
    QWidget *places_[Standings::Places];
    QLabel *headings_[Standings::Places];
    FitLabel *points_[Standings::Places];
    QLabel *names_[Standings::Places];
};
