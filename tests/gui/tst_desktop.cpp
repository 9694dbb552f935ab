// The game on today's desktops: its fixed colours under a dark theme, what a screen reader is
// told, bold text at every scale, its icon at every size and Qt's own words in Japanese.
#include "gui/application.h"
#include "gui/controls.h"
#include "gui/fonts.h"
#include "gui/gamestyle.h"
#include "gui/helpwindow.h"
#include "gui/language.h"
#include "gui/mainwindow.h"
#include "gui/nameentrywindow.h"
#include "gui/titlescreen.h"
#include "logic/highscoretable.h"

#include "playfolder.h"
#include "seams.h"
#include "windows.h"

#include <QAccessible>
#include <QCommonStyle>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {
// A theme's dark palette, as a desktop's gives it to every widget and, apart, to labels.
QPalette darkTheme() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x24, 0x24, 0x24));
    dark.setColor(QPalette::WindowText, QColor(0xf0, 0xf0, 0xf0));
    dark.setColor(QPalette::Button, QColor(0x30, 0x30, 0x30));
    dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Text, QColor(0xfa, 0xfa, 0xfa));
    return dark;
}

// The contrast of two colours as WCAG counts it, 1 to 21.
double contrast(const QColor &a, const QColor &b) {
    const auto luminance = [](const QColor &c) {
        const auto linear = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// How much ink a bold and a regular text take, each as the game's style draws it at a scale.
double boldOverRegular(const QFont &bold, qreal ratio) {
    GameStyle style;
    const auto ink = [&](const QFont &font) {
        QImage image(QSize(240, 60) * ratio, QImage::Format_Alpha8);
        image.setDevicePixelRatio(ratio);
        image.fill(0);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        style.drawItemText(&painter, QRect(0, 0, 240, 60), Qt::AlignCenter, QPalette(), true,
                           QStringLiteral("ガルトラン"));
        painter.end();
        qint64 sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                sum += image.constScanLine(y)[x];
        return double(sum);
    };
    QFont regular = bold;
    regular.setBold(false);
    return ink(bold) / ink(regular);
}
} // namespace

class TestDesktop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    // First, while nothing of the tests has loaded an image plugin yet.
    void theStylesIconsAreMadeOnceFromQtsOwnPictures();
    void fixedBackgroundsKeepTheirTextColoursUnderADarkTheme_data();
    void fixedBackgroundsKeepTheirTextColoursUnderADarkTheme();
    void windowsAreFramesAndDialogsWithTheirCaptions();
    void theNameBoxIsLabelledByItsCaption();
    void theRangeItsFiguresAndTheBoardAreNamed();
    void boldStaysBoldAtEveryScale_data();
    void boldStaysBoldAtEveryScale();
    void theIconComesAtEverySizeADesktopAsksFor();
    void qtsOwnWordsAreJapanese();

private:
    std::unique_ptr<PlayFolder> folder;
    std::unique_ptr<Seams> seams;
    HighScoreTable table;
    QPalette light;
};

void TestDesktop::initTestCase() {
    light = QApplication::palette();
}

void TestDesktop::init() {
    folder = std::make_unique<PlayFolder>();
    folder->write(TableFile, "96,\"ABC\",50,\"XYZ\",0,\"\",0,\"\"\r\n");
    seams = std::make_unique<Seams>();
}

void TestDesktop::cleanup() {
    QList<QPointer<QWidget>> windows;
    for (QWidget *window : QApplication::topLevelWidgets())
        windows << window;
    for (const QPointer<QWidget> &window : windows)
        delete window.data();
    QApplication::setPalette(light);
    QApplication::setPalette(light, "QLabel");
    seams.reset();
    folder.reset();
}

void TestDesktop::fixedBackgroundsKeepTheirTextColoursUnderADarkTheme_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QColor>("text");       // black where the background is fixed
    QTest::addColumn<QColor>("background"); // the fixed one, or the theme's
    const QColor black(Qt::black), green(0, 255, 0), grey(192, 192, 192), maroon(128, 64, 64);
    const QColor themeText(0xee, 0xee, 0xee), themeButton(0x30, 0x30, 0x30);
    QTest::newRow("the title") << "title"
                               << "title" << black << green;
    QTest::newRow("the version") << "title"
                                 << "version" << black << green;
    QTest::newRow("the credit line") << "title"
                                     << "credit" << black << green;
    QTest::newRow("the title's OK") << "title"
                                    << "okButton" << black << grey;
    QTest::newRow("名前") << "name"
                          << "nameCaption" << black << grey;
    QTest::newRow("the score") << "main"
                               << "scoreLabel" << black << maroon;
    QTest::newRow("a place of the board") << "main"
                                          << "heading2" << black << maroon;
    QTest::newRow("a score of the board") << "main"
                                          << "points1" << black << maroon;
    QTest::newRow("a name of the board") << "main"
                                         << "name3" << black << maroon;
    // What the game leaves to the system follows the theme.
    QTest::newRow("Start") << "main"
                           << "startButton" << themeText << themeButton;
    QTest::newRow("the name window's OK") << "name"
                                          << "okButton" << themeText << themeButton;
}

void TestDesktop::fixedBackgroundsKeepTheirTextColoursUnderADarkTheme() {
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QColor, text);
    QFETCH(QColor, background);
    QApplication::setPalette(darkTheme());
    QApplication::setPalette(darkTheme(), "QLabel");
    QWidget *shown = nullptr;
    if (window == "title")
        shown = new TitleScreen(table, seams->random, seams->sounds);
    else if (window == "name")
        shown = new NameEntryWindow(table);
    else
        shown = new MainWindow(table, seams->random, seams->sounds);
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    QWidget *widget = child(shown, control);
    const bool button = qobject_cast<QPushButton *>(widget) != nullptr;
    const QPalette palette = widget->palette();
    QCOMPARE(palette.color(button ? QPalette::ButtonText : QPalette::WindowText), text);
    // A label's background is what the nearest widget that fills its own shows.
    QWidget *filled = widget;
    while (!button && !filled->autoFillBackground())
        filled = filled->parentWidget();
    QCOMPARE(button ? palette.color(QPalette::Button) : filled->palette().color(QPalette::Window),
             background);
    // Readable, but where the game's own dark red behind black falls short (2.7:1).
    if (background != QColor(128, 64, 64))
        QVERIFY2(contrast(text, background) >= 4.5,
                 qPrintable(QString::number(contrast(text, background))));
}

void TestDesktop::windowsAreFramesAndDialogsWithTheirCaptions() {
    auto *title = new TitleScreen(table, seams->random, seams->sounds);
    auto *main = new MainWindow(table, seams->random, seams->sounds);
    auto *name = new NameEntryWindow(table);
    folder->write(QStringLiteral("ガルトラン.txt"), "help");
    HelpWindow *help = HelpWindow::openHelp();
    QVERIFY(help);
    const struct {
        QWidget *window;
        QAccessible::Role role;
        QString name;
    } expected[] = {{title, QAccessible::Window, QStringLiteral("ガルトラン")},
                    {main, QAccessible::Window, QStringLiteral("ガルトラン")},
                    {name, QAccessible::Dialog, QStringLiteral("最高得点登録")},
                    {help, QAccessible::Window, QStringLiteral("ガルトラン")}};
    for (const auto &window : expected) {
        QAccessibleInterface *seen = QAccessible::queryAccessibleInterface(window.window);
        QVERIFY(seen);
        QCOMPARE(seen->role(), window.role);
        QCOMPARE(seen->text(QAccessible::Name), window.name);
    }
}

void TestDesktop::theNameBoxIsLabelledByItsCaption() {
    NameEntryWindow window(table);
    window.show();
    QAccessibleInterface *box =
        QAccessible::queryAccessibleInterface(child<QPlainTextEdit>(&window, "nameBox"));
    QVERIFY(box);
    QCOMPARE(box->text(QAccessible::Name), QStringLiteral("名前"));
    const auto labels = box->relations(QAccessible::Label);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first().first->object(), child(&window, "nameCaption"));
}

// The range, which has the focus, tells who came up; the mark is there unseen until the shot.
void TestDesktop::theRangeItsFiguresAndTheBoardAreNamed() {
    seams->random.draws = {0.15f, 0.5f, 0.5f}; // the gunman at the second pop-up
    MainWindow window(table, seams->random, seams->sounds);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto seen = [&](const char *name) {
        return QAccessible::queryAccessibleInterface(child(&window, name));
    };
    QCOMPARE(seen("range")->text(QAccessible::Name), QStringLiteral("射撃場"));
    QCOMPARE(seen("gunman")->role(), QAccessible::Graphic);
    QCOMPARE(seen("gunman")->text(QAccessible::Name), QStringLiteral("ガンマン"));
    QCOMPARE(seen("civilian")->text(QAccessible::Name), QStringLiteral("市民"));
    QVERIFY(seen("shotMark")->state().invisible);

    window.game().start();
    window.game().popUp();
    QCOMPARE(seen("range")->text(QAccessible::Description), QStringLiteral("市民"));
    window.game().popUp();
    QCOMPARE(seen("range")->text(QAccessible::Description), QStringLiteral("ガンマン"));
    window.game().shoot(Target::Gunman);
    QVERIFY(!seen("shotMark")->state().invisible);

    QCOMPARE(seen("place0")->role(), QAccessible::Grouping);
    QCOMPARE(seen("place0")->text(QAccessible::Name), QStringLiteral("一位 96 ABC"));
    QCOMPARE(seen("place3")->text(QAccessible::Name), QStringLiteral("四位 0 "));
}

void TestDesktop::boldStaysBoldAtEveryScale_data() {
    QTest::addColumn<qreal>("points");
    QTest::addColumn<qreal>("ratio");
    for (qreal points : {24.0, 18.0, 15.75})
        for (qreal ratio : {1.25, 1.5, 2.0})
            QTest::addRow("%g pt at %g", points, ratio) << points << ratio;
}

// The title's bold italic texts are as much bolder than regular ones at every scale as at 1.
void TestDesktop::boldStaysBoldAtEveryScale() {
    QFETCH(qreal, points);
    QFETCH(qreal, ratio);
    const QFont bold = gameFont(points, true, true);
    const double atOne = boldOverRegular(bold, 1);
    QVERIFY2(atOne > 1.15, qPrintable(QString::number(atOne)));
    const double scaled = boldOverRegular(bold, ratio);
    QVERIFY2(scaled >= 0.95 * atOne,
             qPrintable(QStringLiteral("%1 at %2, %3 at 1").arg(scaled).arg(ratio).arg(atOne)));
}

void TestDesktop::theIconComesAtEverySizeADesktopAsksFor() {
    const QIcon icon = gameIcon();
    QList<int> sides;
    for (const QSize &size : icon.availableSizes())
        sides << size.width();
    QCOMPARE(sides, (QList<int>{16, 22, 24, 32, 48, 64, 128, 256}));
    // The 16-colour icon itself at 32 pixels, the artwork drawn anew at the others.
    QCOMPARE(icon.pixmap(32).toImage(),
             QImage(":/bullethole.png").convertToFormat(QImage::Format_ARGB32_Premultiplied));
    const QImage large = icon.pixmap(256).toImage();
    QCOMPARE(large.size(), QSize(256, 256));
    QCOMPARE(large, QImage(":/icons/256.png").convertToFormat(large.format()));
}

namespace {
// True once Qt has loaded any image format plugin into this process.
bool imagePluginLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}
} // namespace

void TestDesktop::theStylesIconsAreMadeOnceFromQtsOwnPictures() {
    // Where no icon theme has it: the icon theme of the offscreen platform is none.
    QVERIFY(QIcon::themeName().isEmpty());
    QVERIFY(!imagePluginLoaded());
    QStyle *style = QApplication::style();
    const QIcon ok = style->standardIcon(QStyle::SP_DialogOkButton);
    QVERIFY(!imagePluginLoaded());
    // The same pictures for every box, so that the icon cache finds them again.
    QCOMPARE(style->standardIcon(QStyle::SP_DialogOkButton).pixmap(16).cacheKey(),
             ok.pixmap(16).cacheKey());
    const QIcon information = style->standardIcon(QStyle::SP_MessageBoxInformation);
    QCOMPARE(style->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32).cacheKey(),
             information.pixmap(32).cacheKey());
    // The menu bar's extension button's, which every menu bar makes, the same way.
    const QIcon extension = style->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    const QIcon vertical = style->standardIcon(QStyle::SP_ToolBarVerticalExtensionButton);
    QVERIFY(!imagePluginLoaded());
    // Pixel for pixel the icons Qt's own style would have given.
    const QCommonStyle qts;
    for (int side : {8, 16, 32}) {
        QCOMPARE(ok.pixmap(side).toImage(),
                 qts.standardIcon(QStyle::SP_DialogOkButton).pixmap(side).toImage());
        QCOMPARE(
            extension.pixmap(side).toImage(),
            qts.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).pixmap(side).toImage());
        QCOMPARE(
            vertical.pixmap(side).toImage(),
            qts.standardIcon(QStyle::SP_ToolBarVerticalExtensionButton).pixmap(side).toImage());
    }
}

void TestDesktop::qtsOwnWordsAreJapanese() {
    // The help text's context menu, from Qt's translation, which the game loads.
    QCOMPARE(QCoreApplication::translate("QWidgetTextControl", "&Undo"),
             QStringLiteral("元に戻す(&U)"));
}

int main(int argc, char *argv[]) {
    // The texts as written, whatever the locale of the run.
    const GameTranslations asWritten{QString()};
    Application app(argc, argv, asWritten);
    TestDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktop.moc"
