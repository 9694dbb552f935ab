#pragma once

#include "logic/integer.h"

#include <QWidget>

class HighScoreTable;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The name entry window: asks a player whose score entered the table for a name, and files it
// there with OK.
class NameEntryWindow : public QWidget {
    Q_OBJECT
public:
    explicit NameEntryWindow(HighScoreTable &table);

    // Shows the window for a game that qualified, creating it if it is not open; an open one
    // comes forward, keeping what was typed, and files the newer game.
    static NameEntryWindow *offer(HighScoreTable &table, Integer points, Integer slot);
    // The window while it is open, or nullptr.
    static NameEntryWindow *current();

    QLabel *nameCaption;
    QPlainTextEdit *nameBox;
    QPushButton *okButton;

    // The game that qualified: kept here, so that a Clear in the main window meanwhile,
    // which starts a new game at 0 points, does not change what is filed.
    Integer entryPoints() const { return entryPoints_; }
    Integer entrySlot() const { return entrySlot_; }

    // Inserts the name as typed, which the board shows, saves the table and closes.
    void file();

private:
    HighScoreTable &table_;
    Integer entryPoints_ = 0;
    Integer entrySlot_ = 0;
};
