#pragma once

#include "runtime/integer.h"
#include "scores/board.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace scores {

// The name entry window: asks a player whose score entered the table for a name.
class Form3 : public QWidget {
    Q_OBJECT
public:
    explicit Form3(const Board &board);

    // Shows the window for a game that qualified, creating it if it is not open; an open one
    // comes forward, keeping what was typed, and files the newer game.
    static Form3 *showEntry(const Board &board, rt::Integer points, rt::Integer slot);
    // The window while it is open, or nullptr.
    static Form3 *current();

    QLabel *Label1;
    QPlainTextEdit *Text1; // the name
    QPushButton *Command1; // OK

    // The game that qualified: kept here, so that a Clear in the main window meanwhile,
    // which starts a new game at 0 points, does not change what is filed.
    rt::Integer entryscore = 0;
    rt::Integer entryrank = 0;

    void Command1_Click();

private:
    Board board_;
};

} // namespace scores
