#include "gui/helpwindow.h"

#include "gui/accessibility.h"
#include "gui/controls.h"
#include "gui/fonts.h"
#include "gui/messagebox.h"
#include "gui/twips.h"
#include "logic/textfile.h"

#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
// The help text in the game's language: each translation ships a file of its own.
const char HelpFile[] = QT_TRANSLATE_NOOP("HelpWindow", "ガルトラン.txt");

QString helpFile() {
    return HelpWindow::tr(HelpFile);
}

// Far beyond any help text; a larger file would only cost the game its memory and time.
constexpr qsizetype MaxHelpBytes = 4 << 20;

// Why the help file could not be opened, in the player's words.
QString whyUnreadable() {
    const QFileInfo info(helpFile());
    if (!info.exists())
        return HelpWindow::tr("ゲームのフォルダーにこのファイルがありません。");
    if (info.isDir())
        return HelpWindow::tr("同じ名前のフォルダーがあり、ファイルではありません。");
    if (!info.isFile())
        return HelpWindow::tr("普通のファイルではありません。");
    if (!info.isReadable())
        return HelpWindow::tr("このファイルを読む許可がありません。");
    return HelpWindow::tr("このファイルを開けませんでした。");
}
} // namespace

HelpWindow::HelpWindow() {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("ガルトラン"));
    setAccessibleRole(this, QAccessible::Window);
    // The caption is the main window's too: by ear, the window says what it is.
    setAccessibleName(tr("ガルトラン ヘルプ"));
    // Its icon once the text is on the screen: the desktop's eight sizes cost more than drawing
    // a short help text, and the player opened the window to read.
    afterFirstPaint(this, [this] { setWindowIcon(gameIcon()); });
    setFont(gameFont(11.25));
    resize(toPixels(5040), toPixels(6210));
    move(toPixels(2760), toPixels(1500));

    auto *backButton = new PushButton(tr("ゲームに戻る"), this);
    backButton->setObjectName(QStringLiteral("backButton"));
    backButton->setFont(gameFont(9));
    place(backButton, 0, 0, 5025, 285);

    textBox_ = new QPlainTextEdit(this);
    textBox_->setObjectName(QStringLiteral("textBox"));
    textBox_->setFont(gameFont(9.75));
    textBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    place(textBox_, 0, 315, 5025, 5865);

    setTabOrder(backButton, textBox_);
    backButton->setFocus();

    connect(backButton, &QPushButton::clicked, this, &QWidget::close);
}

HelpWindow *HelpWindow::openHelp() {
    auto *window = new HelpWindow;
    if (!window->load()) {
        delete window;
        return nullptr;
    }
    return window;
}

void HelpWindow::comeForward() {
    // A new window is mapped in front and given the focus by the desktop itself; one open
    // already, perhaps behind the main window, is asked forward.
    if (!isVisible()) {
        show();
        return;
    }
    raise();
    activateWindow();
}

bool HelpWindow::load() {
    InputFile file;
    const Result opened = file.open(helpFile(), MaxHelpBytes);
    if (!opened.isDone()) {
        const QString why =
            opened.kind() == Result::Kind::TooLarge
                ? tr("ファイルが大きすぎて表示できません（%1 バイトまでです）。").arg(MaxHelpBytes)
                : whyUnreadable();
        tell(tr("ヘルプのファイル「%1」を読み込めませんでした。\n%2").arg(helpFile(), why));
        return false;
    }
    // The box takes each CR LF of the file as one line break.
    textBox_->setPlainText(readCharacters(file));
    return true;
}
