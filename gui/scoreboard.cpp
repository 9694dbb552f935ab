#include "gui/scoreboard.h"

#include "gui/accessibility.h"
#include "gui/controls.h"
#include "gui/fonts.h"
#include "logic/highscoretable.h"

namespace {
// The board's corner on the client area, in twips.
constexpr int BoardLeft = 3330, BoardTop = 90;
} // namespace

ScoreBoard::ScoreBoard(QWidget *client, const HighScoreTable &table) : QWidget(client) {
    // Over the labels only, so that the buttons and the range keep their clicks.
    place(this, BoardLeft, BoardTop, 8880 - BoardLeft, 690 - BoardTop);
    const QFont font = gameFont(12, true);
    const QString headingTexts[Standings::Places] = {tr("一位"), tr("二位"), tr("三位"),
                                                     tr("四位")};
    // Where each place's labels start on the client area.
    const int column[Standings::Places] = {3330, 3330, 6165, 6165};
    const int line[Standings::Places] = {90, 450, 90, 450};
    for (int i = 0; i < Standings::Places; ++i) {
        // Each place's three labels in a group of their own, which a screen reader reads as one:
        // place, score and name.
        places_[i] = new QWidget(this);
        places_[i]->setObjectName(QStringLiteral("place%1").arg(i));
        setAccessibleRole(places_[i], QAccessible::Grouping);
        place(places_[i], column[i] - BoardLeft, line[i] - BoardTop, 1035 + 1680, 240);
        headings_[i] = label(places_[i], headingTexts[i], font, 0, 0, 555, 240);
        points_[i] = label<FitLabel>(places_[i], QStringLiteral("000"), font, 585, 0, 420, 240);
        names_[i] = label(places_[i], QStringLiteral("LABEL5"), font, 1035, 0, 1680, 240);
        // Place i's labels, by name for the tests.
        headings_[i]->setObjectName(QStringLiteral("heading%1").arg(i));
        points_[i]->setObjectName(QStringLiteral("points%1").arg(i));
        names_[i]->setObjectName(QStringLiteral("name%1").arg(i));
    }
    connect(&table, &HighScoreTable::changed, this, [this, &table] { showTable(table.board()); });
}

void ScoreBoard::showTable(const Standings &board) {
    for (int i = 0; i < Standings::Places; ++i) {
        const ScoreEntry &entry = board.entry(i);
        points_[i]->setText(scoreText(entry.points));
        // A hand-written name may be far longer than the box: its end gives way to an ellipsis.
        names_[i]->setText(names_[i]->fontMetrics().elidedText(entry.name, Qt::ElideRight,
                                                               names_[i]->contentsRect().width()));
        places_[i]->setAccessibleName(
            QStringLiteral("%1 %2 %3")
                .arg(headings_[i]->text(), points_[i]->text().trimmed(), entry.name));
    }
}

QString ScoreBoard::placeText(int slot) const {
    return places_[slot]->accessibleName();
}

QString ScoreBoard::readOut() const {
    QStringList places;
    for (int i = 0; i < Standings::Places; ++i)
        places << placeText(i);
    return places.join(tr("、", "between two places of the board read out"));
}
