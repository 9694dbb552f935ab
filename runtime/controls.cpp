/*
 * Keeps widget geometry in twips while Qt works in pixels, and turns Qt mouse events into click
 * and move signals. The setters of a control store twips and go through relayout to place, so the
 * getters return exactly what was set, free of pixel rounding. The contents rectangle ties the
 * parts together: it offsets children, bounds the mouse handling and leaves room for a picture
 * box's border.
 */
#include "runtime/controls.h"

#include "runtime/twips.h"

#include <QCursor>
#include <QFontMetrics>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace rt {

namespace {
constexpr int BorderPixels = 1;

int buttonMask(Qt::MouseButtons buttons) {
    return (buttons & Qt::LeftButton ? 1 : 0) | (buttons & Qt::RightButton ? 2 : 0) |
           (buttons & Qt::MiddleButton ? 4 : 0);
}

int shiftMask(Qt::KeyboardModifiers modifiers) {
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
           (modifiers & Qt::AltModifier ? 4 : 0);
}
} // namespace

void place(QWidget *widget, int left, int top, int width, int height) {
    QRect r = pixelRect(left, top, width, height);
    // setGeometry counts from the parent's outer corner, so a child of a bordered container is
    // moved in by the border, here one pixel each way.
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
    // Glyph widths need not follow the stretch exactly, so each candidate is measured again. With
    // room 60 and needed 80 the search starts at 75; at 50 it ends even if the caption is still
    // too wide.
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
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), int(alignment()), text());
}

QPixmap picture(const QString &name) {
    return QPixmap(QStringLiteral(":/") + name);
}

QIcon windowIcon() {
    return QIcon(QStringLiteral(":/bullethole.ico"));
}

QCursor crosshairCursor() {
    return QCursor(picture(QStringLiteral("crosshair.ico")), 16, 16);
}

Control::Control(QWidget *parent) : QWidget(parent) {
    // Without tracking, Qt delivers move events only while a button is held.
    setMouseTracking(true);
}

void Control::setLeft(int twips) {
    left_ = twips;
    relayout();
}

void Control::setTop(int twips) {
    top_ = twips;
    relayout();
}

void Control::setGeometryTwips(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    relayout();
}

void Control::relayout() {
    place(this, left_, top_, width_, height_);
}

void Control::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && contentsRect().contains(event->position().toPoint()))
        pressed_ = true;
}

void Control::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !pressed_)
        return;
    // Disarmed before the position test, so a press that is dragged off the control and released
    // there gives no click.
    pressed_ = false;
    if (contentsRect().contains(event->position().toPoint()))
        emit Click();
}

void Control::mouseMoveEvent(QMouseEvent *event) {
    const QPointF p = event->position() - QPointF(contentsRect().topLeft());
    if (!contentsRect().contains(event->position().toPoint()))
        return;
    emit MouseMove(buttonMask(event->buttons()), shiftMask(event->modifiers()), toTwips(p.x()),
                   toTwips(p.y()));
}

Image::Image(QWidget *parent, const QPixmap &picture) : Control(parent), picture_(picture) {}

void Image::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), picture_);
}

PictureBox::PictureBox(QWidget *parent) : Control(parent) {
    setContentsMargins(BorderPixels, BorderPixels, BorderPixels, BorderPixels);
}

int PictureBox::ScaleWidth() const {
    return Width() - 2 * toTwips(BorderPixels);
}
int PictureBox::ScaleHeight() const {
    return Height() - 2 * toTwips(BorderPixels);
}

void PictureBox::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setPen(QColor(128, 128, 128));
    // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle, which would
    // fall outside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace rt
