#include "gui/fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace {
// Japanese proportional Gothics that stand in for the game's face, the first found taken.
const QStringList &standIns() {
    static const QStringList gothics = {QStringLiteral("IPAPGothic"),
                                        QStringLiteral("IPA Pゴシック"),
                                        QStringLiteral("Noto Sans CJK JP")};
    return gothics;
}

QString &chosenFamily() {
    static QString family = GameFace;
    return family;
}
} // namespace

void installFontSubstitutions() {
    QFont::insertSubstitutions(GameFace, standIns());
    // Asked for by a name no installed font has, Qt searches the system's fonts for stand-ins
    // once for each size and style before it takes the substitution: where the game's face is
    // missing, its stand-in is asked for by its own name. Fontconfig lists the face by its
    // English name.
    const QStringList installed = QFontDatabase::families();
    if (installed.contains(GameFace) || installed.contains(QStringLiteral("MS PGothic")))
        return;
    for (const QString &gothic : standIns())
        if (installed.contains(gothic)) {
            chosenFamily() = gothic;
            return;
        }
}

QFont gameFont(qreal points, bool bold, bool italic) {
    QFont font(chosenFamily());
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}
