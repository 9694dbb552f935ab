#pragma once

#include <QFont>

// The face every text of the game asks for.
inline const QString GameFace = QStringLiteral("ＭＳ Ｐゴシック");

// Lets the game's face resolve to a Japanese proportional Gothic installed here; once a
// QGuiApplication runs, so that the fonts installed can be read.
void installFontSubstitutions();

// The game's face at a size in points: the face itself where it is installed, else the
// Gothic that stands in for it.
QFont gameFont(qreal points, bool bold = false, bool italic = false);
