#pragma once

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>
#include <functional>

// Places a widget at a rectangle given in twips, relative to its container's inner area.
void place(QWidget *widget, int left, int top, int width, int height);

// A label whose caption is narrowed just enough to fit its width instead of being cut off:
// the board's boxes were laid out for a narrower face than the Gothic found here.
class FitLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    // The label's font, condensed as far as the caption needs (never below half its width).
    QFont fittedFont() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A label with a caption and a font, placed in twips.
template <class Label = QLabel>
Label *label(QWidget *parent, const QString &caption, const QFont &font, int left, int top,
             int width, int height) {
    auto *label = new Label(caption, parent);
    label->setFont(font);
    place(label, left, top, width, height);
    return label;
}

// A palette for a window whose background the game fixes: that background, and the classic
// black text it was chosen for, whatever the desktop's theme says.
QPalette fixedColours(QPalette palette, const QColor &background);

// Runs a call once, soon after the widget's first paint has gone to the screen: for what the
// first frame need not wait for.
void afterFirstPaint(QWidget *widget, std::function<void()> call);

// The game's pictures, compiled in.
QPixmap picture(const QString &name);
// The bullet hole, icon of every window.
QIcon gameIcon();
// The crosshair over the range and the figures, sharp at the device pixel ratio given.
QCursor crosshairCursor(qreal ratio);

// A push button that Return and Enter press as well as Space, as players expect of a focused
// button.
class PushButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// A control that keeps its geometry in twips, as the game sets and reads it, and reports
// clicks and mouse movement as the game's handlers take them.
class TwipsControl : public QWidget {
    Q_OBJECT
public:
    explicit TwipsControl(QWidget *parent);

    int leftTwips() const { return left_; }
    int topTwips() const { return top_; }
    int widthTwips() const { return width_; }
    int heightTwips() const { return height_; }
    QSize sizeTwips() const { return {width_, height_}; }
    void setLeftTwips(int twips);
    void setTopTwips(int twips);
    void setGeometryTwips(int left, int top, int width, int height);

signals:
    // A left click: pressed and released inside the control.
    void clicked();
    // X and Y in single-precision twips from the control's inner top-left corner.
    void mouseMoved(float x, float y);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void relayout();

    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool pressed_ = false;
};

// A picture that draws itself stretched to a rectangle, and keeps what it drew at that size and
// scale, so that a paint, as at a shot, only copies. Given a picture's name, it is read only
// when first drawn, and not kept once drawn: a picture hidden at first costs nothing until it
// shows.
class StretchedPicture {
public:
    explicit StretchedPicture(const QPixmap &picture) : picture_(picture) {}
    explicit StretchedPicture(const QString &name) : name_(name) {}

    void draw(QPainter &painter, const QRect &target);
    // The drawing at that size, as the painter would land it, made if need be.
    const QPixmap &drawnFor(const QPainter &painter, const QSize &size);

private:
    QPixmap picture_;
    QString name_;
    QPixmap drawn_;
};

// A picture stretched to the control, read when it is first painted.
class Picture : public TwipsControl {
    Q_OBJECT
public:
    // The name of one of the game's pictures.
    Picture(QWidget *parent, const QString &name);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    StretchedPicture picture_;
};

// The shooting range: a black box with a single-line border, the figures' container, whose
// inner area is what the game measures.
class Range : public TwipsControl {
    Q_OBJECT
public:
    explicit Range(QWidget *parent);

    QSize innerSizeTwips() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    // The range draws no focus frame: nothing to paint again when it gains or loses the focus.
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

// The mark of the shot: a picture over the range's figures, placed in twips on the range's inner
// area. It spans that area, takes no mouse input and shows or hides its picture by painting it
// or not: a widget shown under the pointer makes Qt ask the window system where the pointer is,
// a round trip between the shot and its mark on the screen.
class ShotMark : public QWidget {
    Q_OBJECT
public:
    ShotMark(Range *range, const QPixmap &picture, int widthTwips, int heightTwips);

    int leftTwips() const { return left_; }
    int topTwips() const { return top_; }
    void setLeftTwips(int twips);
    void setTopTwips(int twips);
    void moveTo(int leftTwips, int topTwips);
    // Where the picture is, shown or not, in this widget.
    QRect markRect() const;

    bool isShown() const { return shown_; }
    void setShown(bool shown);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    StretchedPicture picture_;
    int left_ = 0, top_ = 0;
    const int width_, height_;
    bool shown_ = false;
};
