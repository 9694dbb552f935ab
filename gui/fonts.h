#pragma once

#include <QFont>

// The face every text of the game asks for.
inline const QString GameFace = QStringLiteral("ＭＳ Ｐゴシック");

// Lets the game's face resolve to a Japanese proportional Gothic installed here.
void installFontSubstitutions();

// The game's face at a size in points.
QFont gameFont(qreal points, bool bold = false, bool italic = false);
