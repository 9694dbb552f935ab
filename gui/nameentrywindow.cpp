#include "gui/nameentrywindow.h"

#include "gui/accessibility.h"
#include "gui/controls.h"
#include "gui/fonts.h"
#include "gui/messagebox.h"
#include "gui/twips.h"
#include "logic/highscoretable.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
constexpr int ClientWidth = 4125, ClientHeight = 1650;
const QColor Background(192, 192, 192);
} // namespace

NameEntryWindow::NameEntryWindow(HighScoreTable &table)
    : QWidget(nullptr, Qt::Window), table_(table) {
    // Closing unloads the window; the next qualifying game creates it afresh.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("最高得点登録"));
    setAccessibleRole(this, QAccessible::Dialog);
    setWindowIcon(gameIcon());
    setAutoFillBackground(true);
    setPalette(fixedColours(palette(), Background));
    resize(toPixels(ClientWidth), toPixels(ClientHeight));

    const QFont font = gameFont(14.25);
    auto *nameCaption = new QLabel(tr("名前"), this);
    nameCaption->setObjectName(QStringLiteral("nameCaption"));
    nameCaption->setFont(font);
    place(nameCaption, 540, 405, 690, 330);

    // A multi-line box: Enter adds a line break to the name instead of pressing OK.
    nameBox_ = new QPlainTextEdit(this);
    nameBox_->setObjectName(QStringLiteral("nameBox"));
    nameBox_->setFont(font);
    nameBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    nameBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    nameBox_->setTabChangesFocus(true);
    place(nameBox_, 1620, 360, 1950, 420);

    auto *okButton = new PushButton(tr("ＯＫ"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setFont(font);
    okButton->setAutoDefault(false);
    okButton->setDefault(false);
    place(okButton, 1665, 1215, 1095, 330);

    // A screen reader names the box by its caption.
    nameCaption->setBuddy(nameBox_);
    setTabOrder(nameBox_, okButton);
    nameBox_->setFocus();

    connect(okButton, &QPushButton::clicked, this, &NameEntryWindow::file);

    move(toPixels(3360), toPixels(3120));
}

void NameEntryWindow::offer(Integer points) {
    entryPoints_ = points;
    show();
    raise();
    activateWindow();
}

void NameEntryWindow::file() {
    // The board redraws as the table changes, before the save is tried. The place announced was
    // found on the board; another game may have filed entries since.
    const Standings board = table_.board();
    const Integer slot = board.placeFor(entryPoints_);
    const bool enters = board.enters(entryPoints_);
    if (const Result entered = table_.enter(nameBox_->toPlainText(), entryPoints_);
        !entered.isDone())
        tell(entered.reason());
    close();
    if (enters)
        emit filed(slot);
}
