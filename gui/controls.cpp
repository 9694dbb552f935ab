#include "gui/controls.h"

#include "gui/twips.h"

#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QIconEngine>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <QtMath>
#include <algorithm>

namespace {
constexpr int BorderPixels = 1;
} // namespace

void place(QWidget *widget, int left, int top, int width, int height) {
    QRect r = pixelRect(left, top, width, height);
    if (QWidget *container = widget->parentWidget())
        r.translate(container->contentsRect().topLeft());
    widget->setGeometry(r);
}

QFont FitLabel::fittedFont() const {
    QFont fitted = font();
    const int room = contentsRect().width();
    const int needed = QFontMetrics(fitted).horizontalAdvance(text());
    if (needed <= room)
        return fitted;
    for (int stretch = std::max(50, 100 * room / needed); stretch >= 50; --stretch) {
        fitted.setStretch(stretch);
        if (QFontMetrics(fitted).horizontalAdvance(text()) <= room)
            break;
    }
    return fitted;
}

void FitLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setFont(fittedFont());
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(),
                          text(), foregroundRole());
}

QPalette fixedColours(QPalette palette, const QColor &background) {
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, Qt::black);
    return palette;
}

namespace {
// Runs a call once, after the widget's first paint has gone to the screen.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget *widget, std::function<void()> call)
        : QObject(widget), call_(std::move(call)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                call_();
                deleteLater();
            });
        }
        return false;
    }

private:
    std::function<void()> call_;
};
} // namespace

void afterFirstPaint(QWidget *widget, std::function<void()> call) {
    new AfterFirstPaint(widget, std::move(call));
}

QPixmap picture(const QString &name) {
    // Read as the PNG it is: left to guess, Qt loads every image plugin to sniff the file. Not
    // through QPixmap's own loading either, whose cache would keep each picture for good.
    QImageReader reader(QStringLiteral(":/") + name, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

namespace {
// The bullet hole as a window's icon, at the sizes a desktop asks for, each read when asked and
// kept by no one: the 16-colour icon where 32 pixels are asked, else the artwork drawn at that
// size, the nearest larger one scaled down.
class GameIconEngine : public QIconEngine {
public:
    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override {
        const int wanted = qMax(size.width(), size.height());
        int side = Sides[std::size(Sides) - 1];
        for (int s : Sides)
            if (s >= wanted) {
                side = s;
                break;
            }
        const QPixmap drawn = picture(side == 32 ? QStringLiteral("bullethole.png")
                                                 : QStringLiteral("icons/%1.png").arg(side));
        return drawn.size() == size
                   ? drawn
                   : drawn.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode,
               QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (int s : Sides)
            sizes << QSize(s, s);
        return sizes;
    }
    QIconEngine *clone() const override { return new GameIconEngine; }

private:
    static constexpr int Sides[] = {16, 22, 24, 32, 48, 64, 128, 256};
};
} // namespace

QIcon gameIcon() {
    return QIcon(new GameIconEngine);
}

QCursor crosshairCursor(qreal ratio) {
    // The 16-colour icon where pixels are pixels; otherwise its drawing (assets/src/crosshair.svg)
    // drawn at the ratio: a white ring with a cross through it on a 32-unit square. Drawn here
    // rather than by Qt SVG, which the game would load for this alone.
    if (ratio == 1.0)
        return QCursor(picture(QStringLiteral("crosshair.png")), 16, 16);
    const int side = qCeil(32 * ratio);
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(side / 32.0, side / 32.0);
    QPen ring(Qt::white, 2, Qt::SolidLine, Qt::FlatCap, Qt::SvgMiterJoin);
    ring.setMiterLimit(4);
    painter.setPen(ring);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(6, 6, 20, 20));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(15, 1, 2, 30));
    painter.drawRect(QRectF(1, 15, 30, 2));
    painter.end();
    pixmap.setDevicePixelRatio(ratio);
    return QCursor(pixmap, 16, 16);
}

void PushButton::keyPressEvent(QKeyEvent *event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !event->isAutoRepeat() && event->modifiers() == Qt::NoModifier) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

TwipsControl::TwipsControl(QWidget *parent) : QWidget(parent) {
    setMouseTracking(true);
}

void TwipsControl::setLeftTwips(int twips) {
    left_ = twips;
    relayout();
}

void TwipsControl::setTopTwips(int twips) {
    top_ = twips;
    relayout();
}

void TwipsControl::setGeometryTwips(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    relayout();
}

void TwipsControl::relayout() {
    place(this, left_, top_, width_, height_);
}

void TwipsControl::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && contentsRect().contains(event->position().toPoint()))
        pressed_ = true;
}

void TwipsControl::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !pressed_)
        return;
    pressed_ = false;
    if (contentsRect().contains(event->position().toPoint()))
        emit clicked();
}

void TwipsControl::mouseMoveEvent(QMouseEvent *event) {
    const QPointF p = event->position() - QPointF(contentsRect().topLeft());
    if (!contentsRect().contains(event->position().toPoint()))
        return;
    emit mouseMoved(toTwips(p.x()), toTwips(p.y()));
}

void StretchedPicture::draw(QPainter &painter, const QRect &target) {
    painter.drawPixmap(target.topLeft(), drawnFor(painter, target.size()));
}

namespace {
// Qt hands a stretch of 96 rows or more to threads it starts for it, which the game lets end
// at once: for a figure on the title starting them took 0.7 ms, the stretch itself 0.02. In
// bands of fewer rows it stays on this thread; each pixel is worked out alike either way.
constexpr int BandRows = 64;
} // namespace

const QPixmap &StretchedPicture::drawnFor(const QPainter &painter, const QSize &size) {
    // The scale it lands at, also when drawn onto another device than the screen.
    const qreal ratio = painter.deviceTransform().m11();
    if (drawn_.deviceIndependentSize() != QSizeF(size) || drawn_.devicePixelRatio() != ratio) {
        drawn_ = QPixmap((QSizeF(size) * ratio).toSize());
        drawn_.setDevicePixelRatio(ratio);
        drawn_.fill(Qt::transparent);
        QPainter stretch(&drawn_);
        stretch.setRenderHint(QPainter::SmoothPixmapTransform);
        const QPixmap source = name_.isEmpty() ? picture_ : picture(name_);
        // Each band is clipped in the pixmap's own pixels, then drawn as a whole.
        for (int top = 0; top < drawn_.height(); top += BandRows) {
            stretch.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
            stretch.setClipRect(QRect(0, top, drawn_.width(), BandRows));
            stretch.resetTransform();
            stretch.drawPixmap(QRect(QPoint(), size), source);
        }
    }
    return drawn_;
}

Picture::Picture(QWidget *parent, const QString &name) : TwipsControl(parent), picture_(name) {}

void Picture::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    picture_.draw(painter, rect());
}

Range::Range(QWidget *parent) : TwipsControl(parent) {
    setContentsMargins(BorderPixels, BorderPixels, BorderPixels, BorderPixels);
}

QSize Range::innerSizeTwips() const {
    return sizeTwips() - QSize(2, 2) * toTwips(BorderPixels);
}

void Range::paintEvent(QPaintEvent *) {
    // The border as filled areas rather than a line: at a fractional scale a one-pixel line can
    // fall between two device pixels and vanish, an area always covers one.
    QPainter painter(this);
    painter.fillRect(rect(), QColor(128, 128, 128));
    painter.fillRect(contentsRect(), Qt::black);
}

void Range::focusInEvent(QFocusEvent *) {}

void Range::focusOutEvent(QFocusEvent *) {}

ShotMark::ShotMark(Range *range, const QPixmap &picture, int widthTwips, int heightTwips)
    : QWidget(range), picture_(picture), width_(widthTwips), height_(heightTwips) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(range->contentsRect());
    range->installEventFilter(this);
}

void ShotMark::setLeftTwips(int twips) {
    moveTo(twips, top_);
}

void ShotMark::setTopTwips(int twips) {
    moveTo(left_, twips);
}

void ShotMark::moveTo(int left, int top) {
    if (shown_)
        update(markRect());
    left_ = left;
    top_ = top;
    if (shown_)
        update(markRect());
}

QRect ShotMark::markRect() const {
    return pixelRect(left_, top_, width_, height_);
}

void ShotMark::setShown(bool shown) {
    if (shown == shown_)
        return;
    shown_ = shown;
    update(markRect());
}

bool ShotMark::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Resize)
        setGeometry(static_cast<QWidget *>(watched)->contentsRect());
    return false;
}

void ShotMark::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // Drawn at its size while hidden as well, so that the shot only copies it.
    const QPixmap &drawn = picture_.drawnFor(painter, markRect().size());
    if (shown_)
        painter.drawPixmap(markRect().topLeft(), drawn);
}
