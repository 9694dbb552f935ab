#pragma once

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

    // Writes each place's score text and name, a name too long for its box cut short with an
    // ellipsis.
    void showTable(const HighScoreTable &table);

    // A place as a screen reader reads it: heading, score and name (一位 96 ABC).
    QString placeText(int slot) const;
    // The four places in their order, first to fourth.
    QString readOut() const;

private:
    QWidget *places_[4];
    QLabel *headings_[4];
    FitLabel *points_[4];
    QLabel *names_[4];
};
