#include "gui/nameentrywindow.h"

#include "gui/controls.h"
#include "gui/fonts.h"
#include "gui/messagebox.h"
#include "gui/twips.h"
#include "logic/highscoretable.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace {
constexpr int ClientWidth = 4125, ClientHeight = 1650;
const QColor Background(192, 192, 192);

QPointer<NameEntryWindow> open;
} // namespace

NameEntryWindow::NameEntryWindow(HighScoreTable &table)
    : QWidget(nullptr, Qt::Window), table_(table) {
    // Closing unloads the window; the next qualifying game creates it afresh.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("最高得点登録"));
    setWindowIcon(gameIcon());
    setAutoFillBackground(true);
    QPalette grey = palette();
    grey.setColor(QPalette::Window, Background);
    setPalette(grey);
    resize(toPixels(ClientWidth), toPixels(ClientHeight));

    const QFont font = gameFont(14.25);
    nameCaption = new QLabel(QStringLiteral("名前"), this);
    nameCaption->setFont(font);
    place(nameCaption, 540, 405, 690, 330);

    // A multi-line box: Enter adds a line break to the name instead of pressing OK.
    nameBox = new QPlainTextEdit(this);
    nameBox->setFont(font);
    nameBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    nameBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    nameBox->setTabChangesFocus(true);
    place(nameBox, 1620, 360, 1950, 420);

    okButton = new PushButton(QStringLiteral("ＯＫ"), this);
    okButton->setFont(font);
    okButton->setAutoDefault(false);
    okButton->setDefault(false);
    place(okButton, 1665, 1215, 1095, 330);

    setTabOrder(nameBox, okButton);
    nameBox->setFocus();

    connect(okButton, &QPushButton::clicked, this, &NameEntryWindow::file);

    move(toPixels(3360), toPixels(3120));
}

NameEntryWindow *NameEntryWindow::offer(HighScoreTable &table, Integer points, Integer slot) {
    if (!open)
        open = new NameEntryWindow(table);
    open->entryPoints_ = points;
    open->entrySlot_ = slot;
    open->show();
    open->raise();
    open->activateWindow();
    return open;
}

NameEntryWindow *NameEntryWindow::current() {
    return open;
}

void NameEntryWindow::file() {
    // The board redraws as the table changes, before the save is tried.
    table_.insert(nameBox->toPlainText(), entryPoints_, entrySlot_);
    QString failure;
    if (!table_.save(&failure))
        tell(failure);
    close();
}
