#pragma once

#include <QLabel>
#include <QPixmap>
#include <QWidget>

class QPushButton;

namespace rt {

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

// The game's pictures, compiled in.
QPixmap picture(const QString &name);
// The bullet hole, icon of every window.
QIcon windowIcon();
// The crosshair over the range and the figures.
QCursor crosshairCursor();

// A control that keeps its geometry in twips, as the game sets and reads it, and reports
// clicks and mouse movement as the game's handlers take them.
class Control : public QWidget {
    Q_OBJECT
public:
    explicit Control(QWidget *parent);

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void setLeft(int twips);
    void setTop(int twips);
    void setGeometryTwips(int left, int top, int width, int height);

signals:
    void Click();
    // Button and shift state as bit masks (1 left, 2 right, 4 middle; 1 shift, 2 ctrl,
    // 4 alt); X and Y in twips from the control's inner top-left corner.
    void MouseMove(int button, int shift, float x, float y);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void relayout();

    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool pressed_ = false;
};

// An image control: a picture stretched to the control.
class Image : public Control {
    Q_OBJECT
public:
    Image(QWidget *parent, const QPixmap &picture);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap picture_;
};

// A picture box with a single-line border: a container whose scale size is its inner area.
class PictureBox : public Control {
    Q_OBJECT
public:
    explicit PictureBox(QWidget *parent);

    int ScaleWidth() const;
    int ScaleHeight() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace rt
