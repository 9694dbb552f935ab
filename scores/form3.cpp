/*
 * Builds the name entry window and files the result. showEntry stores the score and slot in the
 * single open window, and the button's handler later passes them with the typed name to the score
 * table. The window holds its own copy of the board's label pointers, which it needs to redraw the
 * table after filing.
 */
#include "scores/form3.h"

#include "runtime/controls.h"
#include "runtime/fonts.h"
#include "runtime/twips.h"
#include "scores/table.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace rt;

namespace scores {

namespace {
constexpr int ClientWidth = 4125, ClientHeight = 1650;
const QColor Background(192, 192, 192);

// Becomes null by itself when the closed window is destroyed, which is how showEntry knows to
// create another.
QPointer<Form3> open;
} // namespace

Form3::Form3(const Board &board) : QWidget(nullptr, Qt::Window), board_(board) {
    // Closing unloads the window; the next qualifying game creates it afresh.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("最高得点登録"));
    setWindowIcon(rt::windowIcon()); // inside the class, a bare windowIcon() is QWidget's own
    setAutoFillBackground(true);
    QPalette grey = palette();
    grey.setColor(QPalette::Window, Background);
    setPalette(grey);
    resize(toPixels(ClientWidth), toPixels(ClientHeight));

    const QFont font = gameFont(14.25);
    Label1 = new QLabel(QStringLiteral("名前"), this);
    Label1->setFont(font);
    place(Label1, 540, 405, 690, 330);

    // A multi-line box: Enter adds a line break to the name instead of pressing OK.
    Text1 = new QPlainTextEdit(this);
    Text1->setFont(font);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text1->setTabChangesFocus(true);
    place(Text1, 1620, 360, 1950, 420);

    Command1 = new QPushButton(QStringLiteral("ＯＫ"), this);
    Command1->setFont(font);
    Command1->setAutoDefault(false);
    Command1->setDefault(false);
    place(Command1, 1665, 1215, 1095, 330);

    setTabOrder(Text1, Command1);
    Text1->setFocus();

    connect(Command1, &QPushButton::clicked, this, &Form3::Command1_Click);

    // resize above set the area inside the window frame, while move positions the frame itself.
    move(toPixels(3360), toPixels(3120));
}

Form3 *Form3::showEntry(const Board &board, Integer points, Integer slot) {
    if (!open)
        open = new Form3(board);
    // Set on every call, since a window that was already open still carries the earlier game's
    // values.
    open->board_ = board;
    open->entryscore = points;
    open->entryrank = slot;
    open->show();
    open->raise();
    open->activateWindow();
    return open;
}

Form3 *Form3::current() {
    return open;
}

void Form3::Command1_Click() {
    // The entry must be in the table first, because showtable and savetable both read the shared
    // table and not this window.
    putentry(Text1->toPlainText(), entryscore, entryrank);
    showtable(board_);
    savetable();
    close();
}

} // namespace scores
