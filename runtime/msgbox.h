#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

namespace rt {

// The title of every message box of the game.
inline const QString AppTitle = QStringLiteral("ナブレク");

enum class MsgBoxStyle { Information, Critical };

// An application-modal message box with one OK button; returns when OK is pressed.
void MsgBox(const QString &prompt, MsgBoxStyle style = MsgBoxStyle::Information);

// What a message box shows.
struct Message {
    QString text;
    QString title;
    QMessageBox::Icon icon;
};

// Test seam: a handler that receives every message instead of a box (an empty one restores
// the real box).
using MsgBoxHandler = std::function<void(const Message &message)>;
void setMsgBoxHandler(MsgBoxHandler handler);

} // namespace rt
