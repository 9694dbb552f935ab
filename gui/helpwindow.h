#pragma once

#include <QWidget>

class QPlainTextEdit;

// The help window: the game's instructions from the help file, in a box the player may scroll
// and edit; nothing is saved.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    // A new help window with the help file read afresh, not shown yet; null when the file
    // could not be read, after a message that says why.
    static HelpWindow *openHelp();

    // Shows the window, or brings it forward where it shows already.
    void comeForward();

private:
    HelpWindow();
    // Reads the help file into the box; false, after telling the player why, if it cannot.
    bool load();

    QPlainTextEdit *textBox_;
};
