#pragma once

#include <QAccessible>
#include <QWidget>

// Gives a widget of the game's the role a screen reader should know it by, where Qt would call
// it a mere filler: the windows frames or dialogs, the figures pictures, a place of the board a
// group.
void setAccessibleRole(QWidget *widget, QAccessible::Role role);

// A widget that is there but not seen, as the shot mark before the shot: a screen reader is
// told when that changes.
void setAccessiblySeen(QWidget *widget, bool seen);

// Lets Qt ask for those roles and states; for the application's start.
void installAccessibleRoles();

// A screen reader that starts hearing the game after its window was activated is told that
// window and its focus then; for the application's start.
void tellLateScreenReaders();

// Tells a screen reader a short text at once, wherever the keyboard focus is in the window: a
// notification shown in a status bar, which Orca reads out as it shows, without naming its role
// and without moving the focus. Neither has a size: nothing shows on the screen.
class Announcer : public QWidget {
    Q_OBJECT
public:
    explicit Announcer(QWidget *window);

    void announce(const QString &text);

private:
    QWidget *notice_;
};
