#pragma once

#include "logic/integer.h"

#include <QList>
#include <QWidget>

class FitLabel;
class HighScoreTable;
class QLabel;

// The high-score board of the main window: for each place its heading, its score and its
// name, places 1 and 3 on the upper line, 2 and 4 on the lower.
class ScoreBoard : public QWidget {
    Q_OBJECT
public:
    // Placed on the main window's client area, which it covers from its top-left corner.
    explicit ScoreBoard(QWidget *client);

    // Writes each place's score text and name.
    void showTable(const HighScoreTable &table);
    // The points as the board shows them: the number each points label starts with.
    QList<Integer> shownPoints() const;

    QLabel *headings[4];
    FitLabel *points[4];
    QLabel *names[4];
};
