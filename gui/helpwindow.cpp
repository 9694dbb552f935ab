#include "gui/helpwindow.h"

#include "gui/controls.h"
#include "gui/fonts.h"
#include "gui/messagebox.h"
#include "gui/twips.h"
#include "logic/runtimeerror.h"
#include "logic/textfile.h"

#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace {
const QString HelpFile = QStringLiteral("ガルトラン.txt");

// Why the help file could not be opened, in the player's words.
QString whyUnreadable() {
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

HelpWindow::HelpWindow(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("ガルトラン"));
    setWindowIcon(gameIcon());
    setFont(gameFont(11.25));
    resize(toPixels(5040), toPixels(6210));
    move(toPixels(2760), toPixels(1500));

    backButton = new PushButton(QStringLiteral("ゲームに戻る"), this);
    backButton->setFont(gameFont(9));
    place(backButton, 0, 0, 5025, 285);

    textBox = new QPlainTextEdit(this);
    textBox->setFont(gameFont(9.75));
    textBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    place(textBox, 0, 315, 5025, 5865);

    setTabOrder(backButton, textBox);
    backButton->setFocus();

    connect(backButton, &QPushButton::clicked, this, &QWidget::close);
}

HelpWindow *HelpWindow::showHelp() {
    static QPointer<HelpWindow> open;
    if (open.isNull()) {
        auto *window = new HelpWindow;
        if (!window->load()) {
            delete window;
            return nullptr;
        }
        open = window;
    }
    open->show();
    open->raise();
    open->activateWindow();
    return open;
}

bool HelpWindow::load() {
    try {
        InputFile file(HelpFile);
        // The box takes each CR LF of the file as one line break.
        textBox->setPlainText(readCharacters(file));
    } catch (const RuntimeError &) {
        tell(QStringLiteral("ヘルプのファイル「%1」を読み込めませんでした。\n%2")
                 .arg(HelpFile, whyUnreadable()));
        return false;
    }
    return true;
}
