// The game in the player's language: which translation a locale chooses, every window read in
// English with its texts whole in their controls, and the English help text.
#include "gui/helpwindow.h"
#include "gui/language.h"
#include "gui/mainwindow.h"
#include "gui/nameentrywindow.h"
#include "gui/titlescreen.h"
#include "logic/highscoretable.h"

#include "playfolder.h"
#include "seams.h"
#include "windows.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <memory>

namespace {
// The texts of a window's labels and buttons that do not fit their control, with their widths.
QStringList cutShort(const QWidget *window) {
    // The strings collected start with the control's own text, which the filter in
    // everyWindowShowsItsTextsWhole relies on to recognise a control. An empty list means that
    // each label and button fits.
    QStringList cut;
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        // The whole text is measured as one line in the label's own font. It is held against
        // contentsRect, which leaves out any frame and margins, so a text exactly as wide as that
        // area still passes.
        const int needed = label->fontMetrics().horizontalAdvance(label->text());
        if (needed > label->contentsRect().width())
            cut << QStringLiteral("%1 (%2 of %3 px)")
                       .arg(label->text())
                       .arg(needed)
                       .arg(label->contentsRect().width());
    }
    for (const QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        // The button's bevel takes a few pixels on either side.
        const int needed = button->fontMetrics().horizontalAdvance(button->text()) + 4;
        // Unlike a label, a button is measured against its full width, because the 4 pixels for
        // the bevel are already in the sum: a 37-pixel text needs 41 and is reported on a button
        // 40 pixels wide.
        if (needed > button->width())
            cut << QStringLiteral("%1 (%2 of %3 px)")
                       .arg(button->text())
                       .arg(needed)
                       .arg(button->width());
    }
    return cut;
}

// Flattens the menu bar into one list: a menu's title, then its items as text, tab and shortcut.
// An item without a shortcut still ends in the tab, separators are left out, and the items of a
// submenu are not followed. The ampersands stay in, so a changed mnemonic fails the comparison
// too.
QStringList menuTexts(const QMainWindow *window) {
    QStringList texts;
    for (const QAction *action : window->menuBar()->actions()) {
        texts << action->text();
        if (action->menu())
            for (const QAction *item : action->menu()->actions())
                if (!item->isSeparator())
                    texts << item->text() + u'\t' + item->shortcut().toString();
    }
    return texts;
}
} // namespace

// There is no init or cleanup here: each test builds its own translation, folder and seams as
// locals. Locals are destroyed in reverse order, so declaring the windows last makes them go
// before the table and seams they were given.
class TestTranslation : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs this function with the slot of the same name less _data and runs that slot
    // once for each row; the two must be renamed together.
    void theLocaleChoosesTheTranslation_data();
    void theLocaleChoosesTheTranslation();
    void everyWindowReadsInEnglish();
    void everyWindowShowsItsTextsWhole_data();
    void everyWindowShowsItsTextsWhole();
    void theHelpWindowShowsTheEnglishHelpText();
    void theMessagesReadInEnglish();
};

// The first four columns are environment variables, the last the expected translation. An empty
// variable is left unset; an empty result means no translation, so the game keeps its own
// Japanese.
void TestTranslation::theLocaleChoosesTheTranslation_data() {
    QTest::addColumn<QString>("lcAll");
    QTest::addColumn<QString>("lcMessages");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("chosen");
    // Territory and codeset drop away: en_US.UTF-8 has to find the translation named plain "en".
    QTest::newRow("English") << ""
                             << ""
                             << "en_US.UTF-8"
                             << ""
                             << "en";
    QTest::newRow("British English, no codeset") << ""
                                                 << ""
                                                 << "en_GB"
                                                 << ""
                                                 << "en";
    QTest::newRow("English with a modifier") << ""
                                             << ""
                                             << "en_IE.UTF-8@euro"
                                             << ""
                                             << "en";
    // Japanese needs no translation, so the answer is the same empty string as for an unknown
    // language.
    QTest::newRow("Japanese") << ""
                              << ""
                              << "ja_JP.UTF-8"
                              << ""
                              << "";
    QTest::newRow("no locale at all") << ""
                                      << ""
                                      << ""
                                      << ""
                                      << "";
    QTest::newRow("C") << "C"
                       << ""
                       << ""
                       << ""
                       << "";
    QTest::newRow("C.UTF-8") << ""
                             << ""
                             << "C.UTF-8"
                             << ""
                             << "";
    QTest::newRow("POSIX") << ""
                           << ""
                           << "POSIX"
                           << ""
                           << "";
    // A language without a translation falls back to Japanese, not to English.
    QTest::newRow("untranslated French") << ""
                                         << ""
                                         << "fr_FR.UTF-8"
                                         << ""
                                         << "";
    // gettext's order: LC_ALL, then LC_MESSAGES, then LANG.
    QTest::newRow("English messages under Japanese") << ""
                                                     << "en_US.UTF-8"
                                                     << "ja_JP.UTF-8"
                                                     << ""
                                                     << "en";
    // LC_MESSAGES alone would give "en"; the empty result shows that LC_ALL is asked first and
    // ends the search.
    QTest::newRow("LC_ALL above LC_MESSAGES") << "ja_JP.UTF-8"
                                              << "en_US.UTF-8"
                                              << ""
                                              << ""
                                              << "";
    // LANGUAGE's list of preferences: the first with a translation wins, Japanese ends it.
    QTest::newRow("French, then English") << ""
                                          << ""
                                          << "fr_FR.UTF-8"
                                          << "fr:en"
                                          << "en";
    // The search stops at "ja", so the "en" behind it is not reached, although LANG is English as
    // well.
    QTest::newRow("Japanese before English") << ""
                                             << ""
                                             << "en_US.UTF-8"
                                             << "ja:en"
                                             << "";
    // The preference list outranks LANG, and its entries are shortened like a locale: en_GB finds
    // "en".
    QTest::newRow("English before Japanese") << ""
                                             << ""
                                             << "ja_JP.UTF-8"
                                             << "en_GB:ja"
                                             << "en";
    // As gettext: the C locale reads no preferences.
    QTest::newRow("C with LANGUAGE") << "C"
                                     << ""
                                     << ""
                                     << "en"
                                     << "";
}

void TestTranslation::theLocaleChoosesTheTranslation() {
    QFETCH(QString, lcAll);
    QFETCH(QString, lcMessages);
    QFETCH(QString, lang);
    QFETCH(QString, language);
    QFETCH(QString, chosen);
    // Starts with no variables at all, so the locale of the machine that runs the test cannot
    // change the result.
    QProcessEnvironment environment;
    // The first pair spells out its type because the element type of the list is deduced from it;
    // the bare braces after it could not supply one.
    for (auto [name, value] : {std::pair{"LC_ALL", lcAll},
                               {"LC_MESSAGES", lcMessages},
                               {"LANG", lang},
                               {"LANGUAGE", language}})
        if (!value.isEmpty())
            environment.insert(QLatin1String(name), value);
    // The translations the build compiled into the program.
    QCOMPARE(chosenTranslation(environment, QStringLiteral(":/i18n")), chosen);
}

void TestTranslation::everyWindowReadsInEnglish() {
    const GameTranslations english(QStringLiteral("en"));
    QCOMPARE(english.language(), QStringLiteral("en"));
    // A translator serves only the lookups made after it is installed, so this must come before
    // the windows are built and set their texts.
    english.install();
    const PlayFolder folder({QStringLiteral("hyo.txt")});
    Seams seams;
    HighScoreTable table;

    TitleScreen title(table, seams.random, seams.sounds);
    QCOMPARE(title.windowTitle(), QStringLiteral("Garutoran"));
    QCOMPARE(child<QLabel>(&title, "credit")->text(), QStringLiteral("By the Garutoran Team"));
    QCOMPARE(child<QAbstractButton>(&title, "okButton")->text(), QStringLiteral("OK"));

    MainWindow main(table, seams.random, seams.sounds);
    QCOMPARE(main.windowTitle(), QStringLiteral("Garutoran"));
    QCOMPARE(child<QAbstractButton>(&main, "startButton")->text(), QStringLiteral("Start"));
    QCOMPARE(child<QAbstractButton>(&main, "clearButton")->text(), QStringLiteral("Clear"));
    QCOMPARE(child<QLabel>(&main, "scoreCaption")->text(), QStringLiteral("Pts"));
    // The headings are numbered from 0 and the places from 1, so heading0 reads "1st" and heading3
    // "4th".
    QCOMPARE(child<QLabel>(&main, "heading0")->text(), QStringLiteral("1st"));
    QCOMPARE(child<QLabel>(&main, "heading3")->text(), QStringLiteral("4th"));
    // The range is checked by its accessible name, the text that a screen reader gets.
    QCOMPARE(child<QWidget>(&main, "range")->accessibleName(), QStringLiteral("Shooting range"));
    QCOMPARE(menuTexts(&main),
             (QStringList{QStringLiteral("&Game"), QStringLiteral("&Start\tCtrl+N"),
                          QStringLiteral("&Clear\t"), QStringLiteral("E&xit\tCtrl+Q"),
                          QStringLiteral("&Help")}));

    NameEntryWindow name(table);
    QCOMPARE(name.windowTitle(), QStringLiteral("New High Score"));
    QCOMPARE(child<QLabel>(&name, "nameCaption")->text(), QStringLiteral("Who"));
    QCOMPARE(child<QAbstractButton>(&name, "okButton")->text(), QStringLiteral("OK"));
    // Message boxes have a title of their own, different from the windows' "Garutoran";
    // theMessagesReadInEnglish expects the same word on a real message.
    QCOMPARE(QString(MessageTitle), QStringLiteral("Nabureku"));
    // Qt's own words in English too, as in the help text's context menu.
    QCOMPARE(QCoreApplication::translate("QWidgetTextControl", "&Undo"), QStringLiteral("&Undo"));
}

void TestTranslation::everyWindowShowsItsTextsWhole_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << "en";
    // The empty name stands for no translation, as in the rows of theLocaleChoosesTheTranslation.
    QTest::newRow("Japanese") << "";
}

// A text too long for its control is reworded, never shrunk nor cut: each of the fixed
// controls holds its text whole, in either language.
void TestTranslation::everyWindowShowsItsTextsWhole() {
    QFETCH(QString, language);
    const GameTranslations translations(language);
    translations.install();
    const PlayFolder folder;
    Seams seams;
    HighScoreTable table;
    // The test never shows the windows, so the widths measured are those the controls have once
    // constructed. A control that got its size from a layout on showing would be measured too
    // early. The help window is not among the three.
    const TitleScreen title(table, seams.random, seams.sounds);
    const MainWindow main(table, seams.random, seams.sounds);
    const NameEntryWindow name(table);
    QStringList cut = cutShort(&title) + cutShort(&main) + cutShort(&name);
    // The board's names and scores come from the table, and the score from the game.
    cut.removeIf([](const QString &text) {
        // Matching the start is enough because cutShort puts the control's text before the widths.
        // A fixed caption beginning with one of these prefixes would be let through as well.
        return text.startsWith(u"LABEL5") || text.startsWith(u"000") || text.startsWith(u"Label2");
    });
    // All three windows are measured before the check, so one failure lists every text to reword.
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
}

void TestTranslation::theHelpWindowShowsTheEnglishHelpText() {
    const GameTranslations english(QStringLiteral("en"));
    english.install();
    // Both help files are present, so opening the English one has to be a choice and not the only
    // possibility.
    const PlayFolder folder({QStringLiteral("Garutoran-en.txt"), QStringLiteral("ガルトラン.txt")});
    Seams seams;
    // openHelp hands back a raw pointer that the test must delete, or null on failure. Null is
    // ruled out before the first use, with the messages the seams collected as the explanation.
    std::unique_ptr<HelpWindow> help(HelpWindow::openHelp());
    QVERIFY2(help, qPrintable(seams.messages.join(u'\n')));
    QCOMPARE(help->windowTitle(), QStringLiteral("Garutoran"));
    const QString text = child<QPlainTextEdit>(help.get(), "textBox")->toPlainText();
    QVERIFY2(text.startsWith(u"Garutoran: How to Play\n"), qPrintable(text.left(80)));
    // The check above already demands a bare line feed after the first line; this one extends that
    // to the whole text.
    QVERIFY(!text.contains(u'\r'));
    QCOMPARE(child<QAbstractButton>(help.get(), "backButton")->text(),
             QStringLiteral("Back to the game"));
}

void TestTranslation::theMessagesReadInEnglish() {
    const GameTranslations english(QStringLiteral("en"));
    english.install();
    const PlayFolder folder;
    Seams seams;
    // No help file: the message names the English one.
    QVERIFY(!HelpWindow::openHelp());
    // The count comes first because QCOMPARE leaves the test on failure, which keeps told[0] from
    // being read in an empty list.
    QCOMPARE(seams.told.size(), 1);
    QCOMPARE(seams.told[0].title, QStringLiteral("Nabureku"));
    QCOMPARE(seams.told[0].text, QStringLiteral("The help file \"Garutoran-en.txt\" could not be "
                                                "read.\nThe game's folder has no such file."));
    // A table that is no table: the reason and what the game does about it, in English.
    folder.write(QStringLiteral("hyo.txt"), "1,\"A\",2\r\n");
    // A good table line has 8 fields, a score and a name for each of four places. The line written
    // here, 1,"A",2, has 3, which is the number the message must give.
    HighScoreTable table;
    const QString loaded = table.load().reason();
    // Only the opening of the reason is compared; on failure the whole of it is printed.
    QVERIFY2(loaded.startsWith(u"The high-score file \"hyo.txt\" could not be read.\nIt does not "
                               u"have 8 fields (only 3 could be read)."),
             qPrintable(loaded));
}

// QTEST_MAIN sets up a QApplication, without which no widget can be created; the logic tests use
// QTEST_GUILESS_MAIN instead. The .moc file has to be included because the Q_OBJECT class is
// defined in a .cpp file.
QTEST_MAIN(TestTranslation)
#include "tst_translation.moc"
