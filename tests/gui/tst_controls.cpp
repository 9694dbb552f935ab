// The controls the windows are made of, the game's face, message boxes and the one catch for
// run-time errors.
#include "gui/application.h"
#include "gui/controls.h"
#include "gui/fonts.h"
#include "gui/language.h"
#include "gui/messagebox.h"
#include "logic/integer.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QtMath>

// Drives real widgets and compares what they report, signal and paint with expected numbers, with
// 15 twips to the pixel. Tests of input show a window, wait until it is exposed or active and
// count signals with QSignalSpy; tests of drawing render a widget that is never shown into a
// QImage at a given device pixel ratio and read its pixels. A test that needs a window builds its
// own on the stack, so no widget passes from one to the next. The last test starts this same
// executable again with an environment variable set, on which main() throws an error instead of
// running tests.
class TestControls : public QObject {
    Q_OBJECT
private slots:
    void aHiddenPictureLetsClicksThroughToTheRange();
    void mouseMovesArriveInTwipsFromTheInnerCorner();
    void theRangeReportsItsInnerSize();
    void theGamesFaceIsAJapaneseProportionalGothic();
    void aFitLabelNarrowsOnlyACaptionTooWideForIt();
    void aMessageBoxIsModalWithTheInformationIconAndOneOk();
    // QTest does not run a slot ending in _data as a test of its own: it calls it first to fill
    // the table, then runs the slot of the same name once for each row.
    void aFocusedButtonIsPressedByReturnEnterAndSpace_data();
    void aFocusedButtonIsPressedByReturnEnterAndSpace();
    void theRangeIsBorderedWholeAtAnyScale_data();
    void theRangeIsBorderedWholeAtAnyScale();
    void theCrosshairIsDrawnAtTheDevicePixelRatio();
    void aPictureIsStretchedSmoothlyToItsControl_data();
    void aPictureIsStretchedSmoothlyToItsControl();
    void theGameTellsTheDesktopWhichEntryIsItsOwn();
    void anUnhandledRuntimeErrorShowsItsMessageAndEndsTheProgram();
};

// Clicks the same window point twice, with the picture shown and then hidden. Each spy has to
// count exactly one click in the end, so a click on the picture must not reach the range as well.
void TestControls::aHiddenPictureLetsClicksThroughToTheRange() {
    QWidget window;
    Range box(&window);
    box.setGeometryTwips(90, 765, 8745, 5100);
    Picture image(&box, QStringLiteral("gunman.png"));
    image.setGeometryTwips(1500, 1500, 570, 1035);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy boxClicks(&box, &TwipsControl::clicked), imageClicks(&image, &TwipsControl::clicked);

    // Clicks go where a player's would: to the widget under the point.
    const QPoint onImage = box.mapTo(&window, image.geometry().center());
    // The target is looked up again at each click, because childAt() passes over hidden widgets:
    // the same point gives the picture first and the range once the picture is hidden. A target
    // kept from the first click would go on getting them.
    auto clickAt = [&] {
        QWidget *target = window.childAt(onImage);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&window, onImage));
    };
    clickAt();
    QCOMPARE(imageClicks.count(), 1);
    QCOMPARE(boxClicks.count(), 0);

    image.hide();
    clickAt();
    QCOMPARE(boxClicks.count(), 1);
    QCOMPARE(imageClicks.count(), 1);
}

void TestControls::mouseMovesArriveInTwipsFromTheInnerCorner() {
    QWidget window;
    Range box(&window);
    box.setGeometryTwips(90, 765, 8745, 5100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy moves(&box, &TwipsControl::mouseMoved);
    // One pixel of border: the pixel at (101, 51) of the box is (100, 50) of its inner area.
    QMouseEvent move(QEvent::MouseMove, QPointF(101, 51), box.mapToGlobal(QPointF(101, 51)),
                     Qt::NoButton, Qt::NoButton, Qt::ShiftModifier);
    // Sent straight to the range and handled before the call returns, so the spy can be read at
    // once. The inner pixel (100, 50) becomes 100 * 15 = 1500 and 50 * 15 = 750 twips.
    QApplication::sendEvent(&box, &move);
    QCOMPARE(moves.count(), 1);
    const QList<QVariant> args = moves.takeFirst();
    QCOMPARE(args[0].toFloat(), 1500.0f);
    QCOMPARE(args[1].toFloat(), 750.0f);
}

// At 15 twips to the pixel, 8745 x 5100 is 583 x 340 pixels. The border takes one pixel on each
// side, so the inner size is 30 twips less both ways, and a child placed at 0, 0 lands on pixel 1,
// 1 of the range.
void TestControls::theRangeReportsItsInnerSize() {
    QWidget window;
    Range box(&window);
    box.setGeometryTwips(90, 765, 8745, 5100);
    QCOMPARE(box.geometry(), QRect(6, 51, 583, 340));
    QCOMPARE(box.innerSizeTwips(), QSize(8745 - 30, 5100 - 30));
    Picture image(&box, QStringLiteral("gunman.png"));
    image.setGeometryTwips(0, 0, 570, 1035);
    QCOMPARE(image.geometry(), QRect(1, 1, 38, 69));
}

void TestControls::theGamesFaceIsAJapaneseProportionalGothic() {
    installFontSubstitutions();
    // QFontInfo names the font actually found, not the one asked for, so this passes only where
    // IPAPGothic is installed and the substitutions lead to it.
    QCOMPARE(QFontInfo(gameFont(12, true)).family(), QStringLiteral("IPAPGothic"));
}

void TestControls::aFitLabelNarrowsOnlyACaptionTooWideForIt() {
    // A board score box is 420 twips wide: " 100" in the Gothic here needs more than that.
    installFontSubstitutions();
    QWidget window;
    auto *box =
        label<FitLabel>(&window, QStringLiteral(" 100"), gameFont(12, true), 0, 0, 420, 240);
    // The box is 420 / 15 = 28 pixels wide. This first check makes sure the caption really
    // overflows in its plain font; otherwise the checks on the fitted font would prove nothing.
    QVERIFY(QFontMetrics(box->font()).horizontalAdvance(box->text()) > box->width());
    QVERIFY(QFontMetrics(box->fittedFont()).horizontalAdvance(box->text()) <= box->width());
    QVERIFY(box->fittedFont().stretch() >= 50);
    // The fit has to follow the text: with a caption that has room, the fitted font is the label's
    // own again, with no narrowing left over from the longer one.
    box->setText(QStringLiteral(" 99"));
    QCOMPARE(box->fittedFont(), box->font());
}

void TestControls::aMessageBoxIsModalWithTheInformationIconAndOneOk() {
    // The real box, over the window the player is in, answered by its OK as a player would.
    QWidget window;
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Filled in while the box is open and checked after it has closed, so nothing below reaches
    // into the box itself: the parent is compared only as an address and the buttons are only
    // counted. Icon, modality and role start at values the checks do not expect, so a box that
    // never came up fails.
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::WindowModality modality = Qt::NonModal;
    QList<QAbstractButton *> buttons;
    QWidget *parent = nullptr;
    QImage boxIcon;
    QAccessible::Role role = QAccessible::NoRole;
    QString description;
    // Must be queued before tell(), which holds this function up until the box is answered; the
    // timer fires in the box's own event loop. The captured locals outlive that call. A QVERIFY
    // failing in here leaves only the lambda, not the test.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        modality = box->windowModality();
        buttons = box->buttons();
        parent = box->parentWidget();
        boxIcon = box->windowIcon().pixmap(32).toImage();
        QAccessibleInterface *seen = QAccessible::queryAccessibleInterface(box);
        role = seen->role();
        description = seen->text(QAccessible::Description);
        QTest::keyClick(box, Qt::Key_Return);
    });
    tell(QStringLiteral("得点は 96てんです。"));
    // A screen reader hears a dialog, not a warning, and its text whole.
    QCOMPARE(role, QAccessible::Dialog);
    QCOMPARE(description, QStringLiteral("得点は 96てんです。"));
    QCOMPARE(title, QStringLiteral("ナブレク"));
    QCOMPARE(text, QStringLiteral("得点は 96てんです。"));
    QCOMPARE(icon, QMessageBox::Information);
    QCOMPARE(modality, Qt::ApplicationModal);
    QCOMPARE(buttons.size(), 1);
    QCOMPARE(parent, &window);
    // QIcon has no equality operator, so both icons are compared as 32-pixel images.
    QCOMPARE(boxIcon, gameIcon().pixmap(32).toImage());
}

void TestControls::aFocusedButtonIsPressedByReturnEnterAndSpace_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

// The window is a plain QWidget, not a dialog, and outside a QDialog a QPushButton is not
// auto-default, which is what normally lets Return and Enter press it. One key stroke must give
// one click, not one for the press and another for the release.
void TestControls::aFocusedButtonIsPressedByReturnEnterAndSpace() {
    QFETCH(int, key);
    QWidget window;
    auto *button = new PushButton(QStringLiteral("はじめ"), &window);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    button->setFocus();
    QSignalSpy clicks(button, &QPushButton::clicked);
    QTest::keyClick(button, Qt::Key(key));
    QCOMPARE(clicks.count(), 1);
}

void TestControls::theRangeIsBorderedWholeAtAnyScale_data() {
    QTest::addColumn<qreal>("ratio");
    // The ratios in between matter most: at 1.25 the 583-pixel width comes to 728.75 device pixels
    // and the image gets 729, so the last column is covered only in part.
    for (qreal ratio : {1.0, 1.25, 1.5, 1.75, 2.0})
        QTest::newRow(qPrintable(QString::number(ratio))) << ratio;
}

// Each side of the range shows its grey line at least one device pixel wide, the inside black.
void TestControls::theRangeIsBorderedWholeAtAnyScale() {
    QFETCH(qreal, ratio);
    QWidget window;
    Range range(&window);
    range.setGeometryTwips(90, 765, 8745, 5100);
    QImage image((QSizeF(range.size()) * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    // White is neither the line's grey nor the inside's black, so an edge pixel left unpainted or
    // blended with the background fails the exact comparisons below.
    image.fill(Qt::white);
    range.render(&image);
    const QColor grey(128, 128, 128);
    const int w = image.width(), h = image.height();
    QCOMPARE(image.pixelColor(0, h / 2), grey);
    QCOMPARE(image.pixelColor(w - 1, h / 2), grey);
    QCOMPARE(image.pixelColor(w / 2, 0), grey);
    QCOMPARE(image.pixelColor(w / 2, h - 1), grey);
    QCOMPARE(image.pixelColor(w / 2, h / 2), QColor(Qt::black));
    // Bounds the thickness of the left line: column 3 must already be black at a ratio of 1.25,
    // column 4 at 2.
    QCOMPARE(image.pixelColor(qCeil(2 * ratio), h / 2), QColor(Qt::black));
}

void TestControls::theCrosshairIsDrawnAtTheDevicePixelRatio() {
    const QCursor plain = crosshairCursor(1);
    QCOMPARE(plain.pixmap().size(), QSize(32, 32));
    const QCursor doubled = crosshairCursor(2);
    QCOMPARE(doubled.pixmap().size(), QSize(64, 64));
    QCOMPARE(doubled.pixmap().devicePixelRatio(), 2.0);
    // Its middle is the white of the cross, its corner clear; the ring is white, clear within.
    const QImage image = doubled.pixmap().toImage();
    // Positions are in device pixels of the 64 x 64 image, so halve them for the cursor's own 32 x
    // 32 grid: (12, 32) is (6, 16) there.
    QCOMPARE(image.pixelColor(32, 4).rgb(), QColor(Qt::white).rgb());
    QCOMPARE(image.pixelColor(2, 2).alpha(), 0);
    QCOMPARE(image.pixelColor(12, 32).rgb(), QColor(Qt::white).rgb());
    // rgb() leaves out transparency, so the comparison above would also pass for a see-through
    // white; this one makes sure the ring is solid.
    QCOMPARE(image.pixelColor(12, 32).alpha(), 255);
    QCOMPARE(image.pixelColor(24, 24).alpha(), 0);
}

void TestControls::aPictureIsStretchedSmoothlyToItsControl_data() {
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("1") << 1.0;
    QTest::newRow("1.25") << 1.25;
    QTest::newRow("2") << 2.0;
}

namespace {
// The picture drawn straight onto the widget at every paint.
class DrawnDirectly : public QWidget {
public:
    DrawnDirectly(QWidget *parent, const QPixmap &picture) : QWidget(parent), picture_(picture) {}

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Fills the whole widget without keeping the picture's proportions: 200 x 300 squeezed
        // into 38 x 69.
        painter.drawPixmap(rect(), picture_);
    }

private:
    QPixmap picture_;
};
} // namespace

// The gunman in the game is his 200 x 300 picture drawn smoothly at 38 x 69, whatever the ratio,
// and drawn again unchanged: kept as drawn, it looks as if drawn afresh at every paint.
void TestControls::aPictureIsStretchedSmoothlyToItsControl() {
    QFETCH(qreal, ratio);
    const QPixmap gunman = picture(QStringLiteral("gunman.png"));
    QCOMPARE(gunman.size(), QSize(200, 300));
    QWidget window;
    Picture figure(&window, QStringLiteral("gunman.png")); // read when first drawn
    figure.setGeometryTwips(0, 0, 570, 1035);
    DrawnDirectly direct(&window, gunman);
    direct.setGeometry(figure.geometry());
    // Renders at the ratio under test, rounding the size to whole device pixels: 38 x 69 at 1.25
    // is 47.5 x 86.25, so the image is 48 x 86. Both widgets go through the same steps, which
    // makes any difference one of their own painting.
    auto render = [&](QWidget &widget) {
        QImage image((QSizeF(widget.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        widget.render(&image);
        return image;
    };
    const QImage expected = render(direct);
    QCOMPARE(render(figure), expected);
    QCOMPARE(render(figure), expected);
}

// Sets nothing itself: it reads the application-wide name as it stands once main() has built its
// Application.
void TestControls::theGameTellsTheDesktopWhichEntryIsItsOwn() {
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("io.github.garutoran.Garutoran"));
}

// Needs a process of its own, since the error ends the program and would take the test run with
// it. The probe must leave by a normal exit with code 1, not a crash, and within 20 seconds, with
// the message on its standard error.
void TestControls::anUnhandledRuntimeErrorShowsItsMessageAndEndsTheProgram() {
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TST_CONTROLS_THROW"), QStringLiteral("1"));
    probe.setProcessEnvironment(env);
    probe.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(probe.waitForFinished(20000));
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 1);
    const QString shown = QString::fromUtf8(probe.readAllStandardError());
    QVERIFY2(shown.contains(QStringLiteral("オーバーフローしました。")), qPrintable(shown));
}

int main(int argc, char *argv[]) {
    // The texts as written, whatever the locale of the run.
    const GameTranslations asWritten{QString()};
    // Has to come before qExec(): the probe would otherwise run the whole suite, reach the last
    // test and start yet another probe.
    if (qEnvironmentVariableIsSet("TST_CONTROLS_THROW")) {
        // The probe of the last test: a handler fails with nothing to catch it.
        Application app(argc, argv, asWritten);
        // Sends the message to standard error, where the parent process reads it. A real box would
        // wait for an answer that nobody gives, until the parent's 20 seconds ran out.
        setMessageHandler([](const Message &m) { fputs(qPrintable(m.text), stderr); });
        // The zero timer fires only once exec() is running, so the error is thrown from within
        // event handling. 40000 has to lie outside what toInteger() accepts, as the parent expects
        // the overflow message.
        QTimer::singleShot(0, [] { toInteger(40000); });
        return app.exec();
    }
    Application app(argc, argv, asWritten);
    TestControls test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_controls.moc"
