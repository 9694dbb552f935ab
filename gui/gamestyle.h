#pragma once

#include <QHash>
#include <QProxyStyle>

// The desktop's style, but for one thing: the game's Gothic has no bold face, so Qt thickens
// each glyph as it draws it, and the larger the screen's scale the less it thickens it (at 2 a
// bold text takes a sixth more ink than a regular one, at 1 a third). Where that falls short,
// this style draws bold text again, a little to the right, until it is as bold as at scale 1.
class GameStyle : public QProxyStyle {
public:
    void drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette,
                      bool enabled, const QString &text,
                      QPalette::ColorRole textRole = QPalette::NoRole) const override;

private:
    // How far to the right, in device pixels, bold text of the font is drawn again at the scale
    // given: found once, by drawing a glyph as the screen would; 0 for none.
    qreal extraReach(const QFont &font, qreal ratio) const;

    mutable QHash<QString, qreal> reach_;
};
