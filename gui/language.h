#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QTranslator>
#include <memory>

// The translation of the game's texts that the locale asks for, as gettext reads it: the
// messages' locale (LC_ALL, else LC_MESSAGES, else LANG), then LANGUAGE's list of preferences
// unless that locale is C or POSIX. The first language with a translation in `folder`
// (garutoran_<language>.qm) wins; Japanese, the language the texts are written in, ends the
// search. Empty where the game shows its texts as written.
QString chosenTranslation(const QProcessEnvironment &environment, const QString &folder);

// The game's translation with Qt's own words in the same language, loaded once for the run
// and installed on each application made: Japanese Qt words under the texts as written.
class GameTranslations {
public:
    // The translation the locale asks for.
    GameTranslations();
    // The translation into `language` ("en"), or the texts as written for an empty one.
    explicit GameTranslations(const QString &language);
    // The language shown, as in the file's name ("en"), or empty for the texts as written.
    QString language() const { return language_; }
    // Installs both on the application, or the game's alone.
    void install() const;
    void installGameTexts() const;

private:
    QString language_;
    std::unique_ptr<QTranslator> game_;
    std::unique_ptr<QTranslator> qt_;
};
