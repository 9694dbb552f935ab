#include "gui/fonts.h"

#include <QStringList>

void installFontSubstitutions() {
    const QStringList gothics = {QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック"),
                                 QStringLiteral("Noto Sans CJK JP")};
    QFont::insertSubstitutions(GameFace, gothics);
}

QFont gameFont(qreal points, bool bold, bool italic) {
    QFont font(GameFace);
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}
