#include "gui/gamestyle.h"

#include <QFile>
#include <QFontInfo>
#include <QGuiApplication>
#include <QIconEngine>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <optional>

namespace {
// Draws the text, and again at each device pixel to the right up to the reach.
void drawReaching(QPainter *painter, qreal reach, const std::function<void()> &draw) {
    const qreal ratio = painter->device()->devicePixelRatio();
    for (qreal offset = 0;; offset = qMin(offset + 1, reach)) {
        painter->save();
        painter->translate(offset / ratio, 0);
        draw();
        painter->restore();
        if (offset >= reach)
            break;
    }
}

// How much ink one glyph of the font takes at the scale given, drawn as far as the reach.
qint64 ink(const QFont &font, qreal ratio, qreal reach = 0) {
    QImage image((QSizeF(2, 1.5) * QFontInfo(font).pixelSize() * ratio).toSize(),
                 QImage::Format_Alpha8);
    image.setDevicePixelRatio(ratio);
    image.fill(0);
    QPainter painter(&image);
    painter.setFont(font);
    drawReaching(&painter, reach, [&] {
        painter.drawText(QRectF(QPointF(), image.deviceIndependentSize()), Qt::AlignCenter,
                         QStringLiteral("ガ"));
    });
    painter.end();
    qint64 sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += image.constScanLine(y)[x];
    return sum;
}

// Qt's own pictures of an icon at their sides, each read as the PNG it is.
QIcon readPictures(const QString &pattern, const QList<int> &sides) {
    QIcon made;
    for (int side : sides) {
        QImageReader reader(QStringLiteral(":/qt-project.org/styles/commonstyle/images/") +
                                pattern.arg(side),
                            "png");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (!image.isNull())
            made.addPixmap(QPixmap::fromImage(image));
    }
    return made;
}

// An icon whose pictures are read when it is first drawn or measured. Every button box asks for
// its OK button's icon, also where buttons show none; read at once, its three sides would stay
// in memory for the run without ever being seen. Once read, it answers as the icon read.
class PicturesReadWhenAsked : public QIconEngine {
public:
    PicturesReadWhenAsked(const QString &pattern, const QList<int> &sides)
        : pattern_(pattern), sides_(sides) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode,
               QIcon::State state) override {
        pictures().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        return pictures().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        return pictures().pixmap(size, 1.0, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return pictures().availableSizes(mode, state);
    }
    void addPixmap(const QPixmap &pixmap, QIcon::Mode mode, QIcon::State state) override {
        pictures().addPixmap(pixmap, mode, state);
    }
    void addFile(const QString &fileName, const QSize &size, QIcon::Mode mode,
                 QIcon::State state) override {
        pictures().addFile(fileName, size, mode, state);
    }
    // Only made where every picture is there, so not null before it is read.
    bool isNull() override { return read_ ? read_->isNull() : false; }
    QIconEngine *clone() const override { return new PicturesReadWhenAsked(*this); }

private:
    PicturesReadWhenAsked(const PicturesReadWhenAsked &other) = default;

    QIcon &pictures() {
        if (!read_)
            read_ = readPictures(pattern_, sides_);
        return *read_;
    }

    QString pattern_;
    QList<int> sides_;
    std::optional<QIcon> read_;
};

bool allPicturesThere(const QString &pattern, const QList<int> &sides) {
    return std::all_of(sides.begin(), sides.end(), [&pattern](int side) {
        return QFile::exists(QStringLiteral(":/qt-project.org/styles/commonstyle/images/") +
                             pattern.arg(side));
    });
}
} // namespace

qreal GameStyle::extraReach(const QFont &font, qreal ratio) const {
    const QString key = font.key() + u'@' + QString::number(ratio);
    const auto known = reach_.constFind(key);
    if (known != reach_.constEnd())
        return *known;
    QFont regular = font;
    regular.setBold(false);
    // As bold as at scale 1: bold ink over regular ink.
    const double wanted = double(ink(font, 1)) / double(ink(regular, 1));
    const double regularInk = double(ink(regular, ratio));
    qreal reach = 0;
    while (reach < 2 * ratio && ink(font, ratio, reach) < wanted * regularInk)
        reach += 0.5;
    reach_.insert(key, reach);
    return reach;
}

void GameStyle::drawItemText(QPainter *painter, const QRect &rect, int flags,
                             const QPalette &palette, bool enabled, const QString &text,
                             QPalette::ColorRole textRole) const {
    const qreal ratio = painter->device()->devicePixelRatio();
    const qreal reach = painter->font().bold() && !text.isEmpty() && ratio != 1.0
                            ? extraReach(painter->font(), ratio)
                            : 0;
    drawReaching(painter, reach, [&] {
        QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
    });
}

QIcon GameStyle::standardIcon(StandardPixmap icon, const QStyleOption *option,
                              const QWidget *widget) const {
    // Qt's own pictures of the icon, where the game reads them itself: a pattern and its sides.
    QString pictures;
    QList<int> sides;
    switch (icon) {
    case SP_DialogOkButton:
        // Where an icon theme has the button's icon, Qt's style takes it from there, as here.
        if (!(QGuiApplication::desktopSettingsAware() && !QIcon::themeName().isEmpty() &&
              QIcon::hasThemeIcon(QStringLiteral("dialog-ok")))) {
            pictures = QStringLiteral("standardbutton-ok-%1.png");
            sides = {16, 32, 128};
        }
        break;
    case SP_ToolBarHorizontalExtensionButton:
        // Every menu bar makes its extension button's icon, shown or not.
        pictures = (widget ? widget->layoutDirection() : QGuiApplication::layoutDirection()) ==
                           Qt::RightToLeft
                       ? QStringLiteral("toolbar-ext-h-rtl-%1.png")
                       : QStringLiteral("toolbar-ext-h-%1.png");
        sides = {8, 16, 32};
        break;
    case SP_ToolBarVerticalExtensionButton:
        pictures = QStringLiteral("toolbar-ext-v-%1.png");
        sides = {5, 10, 20};
        break;
    case SP_MessageBoxInformation:
    case SP_MessageBoxWarning:
    case SP_MessageBoxCritical:
    case SP_MessageBoxQuestion:
        break;
    default:
        return QProxyStyle::standardIcon(icon, option, widget);
    }
    if (madeIconsTheme_ != QIcon::themeName()) {
        madeIcons_.clear();
        madeIconsTheme_ = QIcon::themeName();
    }
    const auto key = qMakePair(int(icon), pictures);
    const auto known = madeIcons_.constFind(key);
    if (known != madeIcons_.constEnd())
        return *known;
    // The OK button's pictures are read when the button first shows its icon.
    QIcon made = icon == SP_DialogOkButton && !sides.isEmpty() && allPicturesThere(pictures, sides)
                     ? QIcon(new PicturesReadWhenAsked(pictures, sides))
                     : readPictures(pictures, sides);
    if (made.isNull())
        made = QProxyStyle::standardIcon(icon, option, widget);
    madeIcons_.insert(key, made);
    return made;
}
