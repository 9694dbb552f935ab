#pragma once

#include <QHash>
#include <QIcon>
#include <QPair>
#include <QProxyStyle>

// The desktop's style, but for two things. The game's Gothic has no bold face, so Qt thickens
// each glyph as it draws it, and the larger the screen's scale the less it thickens it (at 2 a
// bold text takes a sixth more ink than a regular one, at 1 a third). Where that falls short,
// this style draws bold text again, a little to the right, until it is as bold as at scale 1.
// And the icons of the message boxes and the menu bar are made once for the whole run.
class GameStyle : public QProxyStyle {
public:
    void drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette,
                      bool enabled, const QString &text,
                      QPalette::ColorRole textRole = QPalette::NoRole) const override;

    // A box's icon and its OK button's the same for every box: Qt's icon cache keeps each
    // picture it draws under the picture's identity, so an icon made afresh for each box would
    // add its pictures to the cache at every game. The OK button's, where no icon theme has
    // one, and the menu bar's extension button's are read from Qt's own pictures as the PNG
    // files they are: Qt's style, left to guess their format, loads every image plugin there is
    // (QtSvg and libjpeg among them).
    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;

private:
    // How far to the right, in device pixels, bold text of the font is drawn again at the scale
    // given: found once, by drawing a glyph as the screen would; 0 for none.
    qreal extraReach(const QFont &font, qreal ratio) const;

    mutable QHash<QString, qreal> reach_;
    // The icons made, by kind and pictures, under the icon theme named.
    mutable QHash<QPair<int, QString>, QIcon> madeIcons_;
    mutable QString madeIconsTheme_;
};
