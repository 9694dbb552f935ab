#pragma once

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace rt {
class InputFile;
}

// The help window: the game's instructions from the help file, in a box the player may scroll
// and edit; nothing is saved.
class Form4 : public QWidget {
    Q_OBJECT
public:
    explicit Form4(QWidget *parent = nullptr);

    // Brings the open help window forward, or opens a new one that reads the file afresh.
    // Returns the window, or null when the file could not be read (a message says why).
    static Form4 *Show();

    QPushButton *Command1; // back to the game
    QPlainTextEdit *Text1;

    // Reads the help file into the box; false, after telling the player why, if it cannot.
    bool Form_Load();
    void Command1_Click();
    void rdfile(rt::InputFile &file);
};
