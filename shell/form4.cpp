/*
 * Shows the help file in a window that is shared between calls. Show keeps that window in a static
 * pointer and builds a new one when there is none. A new window becomes the shared one only after
 * Form_Load has read the file through rdfile; on failure Form_Load takes the reason for its
 * message from whyUnreadable.
 */
#include "shell/form4.h"

#include "runtime/controls.h"
#include "runtime/fonts.h"
#include "runtime/msgbox.h"
#include "runtime/runtimeerror.h"
#include "runtime/textfile.h"
#include "runtime/twips.h"

#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

using namespace rt;

namespace {
const QString HelpFile = QStringLiteral("ガルトラン.txt");

// Why the help file could not be opened, in the player's words.
QString whyUnreadable() {
    // The order matters: a folder would fail isFile() too, so isDir() has to come first for its
    // own message. The last text is for a file that passes each check and still could not be read.
    const QFileInfo info(HelpFile);
    if (!info.exists())
        return QStringLiteral("ゲームのフォルダーにこのファイルがありません。");
    if (info.isDir())
        return QStringLiteral("同じ名前のフォルダーがあり、ファイルではありません。");
    if (!info.isFile())
        return QStringLiteral("普通のファイルではありません。");
    if (!info.isReadable())
        return QStringLiteral("このファイルを読む許可がありません。");
    return QStringLiteral("このファイルを開けませんでした。");
}
} // namespace

Form4::Form4(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("ガルトラン"));
    setWindowIcon(rt::windowIcon()); // a bare windowIcon() here would be QWidget's own
    setFont(gameFont(11.25));
    resize(toPixels(5040), toPixels(6210));
    move(toPixels(2760), toPixels(1500));

    Command1 = new QPushButton(QStringLiteral("ゲームに戻る"), this);
    Command1->setFont(gameFont(9));
    place(Command1, 0, 0, 5025, 285);

    Text1 = new QPlainTextEdit(this);
    Text1->setFont(gameFont(9.75));
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    place(Text1, 0, 315, 5025, 5865);

    setTabOrder(Command1, Text1);
    Command1->setFocus();

    connect(Command1, &QPushButton::clicked, this, &Form4::Command1_Click);
}

Form4 *Form4::Show() {
    // Turns null by itself when the closed window is destroyed, so the next call builds a new one.
    static QPointer<Form4> open;
    if (open.isNull()) {
        auto *form = new Form4;
        if (!form->Form_Load()) {
            // The static pointer is still null here, so a later call tries the file again.
            delete form;
            return nullptr;
        }
        open = form;
    }
    open->show();
    open->raise();
    open->activateWindow();
    return open;
}

bool Form4::Form_Load() {
    // A RuntimeError from opening or from reading ends here; rdfile fills the box only after the
    // last character is read.
    try {
        InputFile file(HelpFile);
        rdfile(file);
    } catch (const RuntimeError &) {
        MsgBox(QStringLiteral("ヘルプのファイル「%1」を読み込めませんでした。\n%2")
                   .arg(HelpFile, whyUnreadable()));
        return false;
    }
    return true;
}

void Form4::Command1_Click() {
    close();
}

void Form4::rdfile(InputFile &file) {
    QString text;
    text.reserve(file.bytes().size());
    while (!file.atEnd())
        text += file.readChar();
    // The box takes each CR LF of the file as one line break.
    Text1->setPlainText(text);
}
