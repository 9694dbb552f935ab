#pragma once

#include "logic/integer.h"

#include <QWidget>

class HighScoreTable;
class QPlainTextEdit;

// The name entry window: asks a player whose score entered the table for a name, and files it
// there with OK.
class NameEntryWindow : public QWidget {
    Q_OBJECT
public:
    explicit NameEntryWindow(HighScoreTable &table);

    // Shows the window for a game that qualified with these points and brings it forward; an
    // open one keeps what was typed, and files the newer game. The points are kept here, so
    // that a Clear in the main window meanwhile, which starts a new game at 0 points, does not
    // change what is filed.
    void offer(Integer points);

signals:
    // The name was filed and is on the board at this slot.
    void filed(int slot);

private:
    // Files the name as typed with the points where they belong in the table, which the board
    // shows, saves the table and closes.
    void file();

    HighScoreTable &table_;
    QPlainTextEdit *nameBox_;
    Integer entryPoints_ = 0;
};
