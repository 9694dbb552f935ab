#pragma once

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

// The help window: the game's instructions from the help file, in a box the player may scroll
// and edit; nothing is saved.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *parent = nullptr);

    // Brings the open help window forward, or opens a new one that reads the file afresh.
    // Returns the window, or null when the file could not be read (a message says why).
    static HelpWindow *showHelp();

    QPushButton *backButton;
    QPlainTextEdit *textBox;

    // Reads the help file into the box; false, after telling the player why, if it cannot.
    bool load();
};
