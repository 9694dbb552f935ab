#pragma once

#include <QString>

// The high-score table's file beside the game.
inline const QString TableFile = QStringLiteral("hyo.txt");
// Where an unreadable table file is first kept before a save replaces it; later ones are kept
// beside it, numbered.
inline const QString BackupFile = QStringLiteral("hyo.txt.bak");
