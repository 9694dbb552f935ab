#pragma once

#include <QCoreApplication>
#include <QMessageBox>
#include <QString>
#include <functional>

// The title of every message box of the game, in the player's language: read as each box is
// made, once the translation is installed.
struct MessageTitleText {
    operator QString() const { return QCoreApplication::translate("MessageBox", "ナブレク"); }
};
inline constexpr MessageTitleText MessageTitle{};

// What a message box shows.
struct Message {
    QString text;
    QString title;
    QMessageBox::Icon icon;
};

// Tells the player something in an application-modal box with one OK button; returns when OK
// is pressed.
void tell(const QString &text, QMessageBox::Icon icon = QMessageBox::Information);

// On Wayland, where a program cannot place its own windows, names the window a new one belongs
// to, before it shows: compositors that place a dialog by its parent (mutter, KWin) then open it
// over that one. On X11 the game places its windows itself, as it always has.
void openOver(QWidget *window, QWidget *owner);

// Builds a box once and lets it go, so that the first message a game shows comes up as quickly
// as the later ones: its style, icon and fonts are loaded by then.
void prepareMessageBoxes();

// Test seam: a handler that receives every message instead of a box (an empty one restores
// the real box).
using MessageHandler = std::function<void(const Message &message)>;
void setMessageHandler(MessageHandler handler);
