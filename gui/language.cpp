#include "gui/language.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>

namespace {
// Where the build puts the compiled translations, in the program's resources.
const QString TranslationFolder = QStringLiteral(":/i18n");

QString translationFile(const QString &folder, const QString &name) {
    return folder + QStringLiteral("/garutoran_") + name + QStringLiteral(".qm");
}

// "en_US.UTF-8@euro" as "en_US": the part that names a language and a country.
QString withoutCodeset(const QString &locale) {
    return locale.section(u'.', 0, 0).section(u'@', 0, 0);
}
} // namespace

QString chosenTranslation(const QProcessEnvironment &environment, const QString &folder) {
    QString messages;
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        messages = environment.value(QLatin1String(variable));
        if (!messages.isEmpty())
            break;
    }
    const QString base = withoutCodeset(messages);
    // As gettext: under the C locale the preferences are not read.
    if (base.isEmpty() || base == u"C" || base == u"POSIX")
        return {};
    QStringList wanted =
        environment.value(QStringLiteral("LANGUAGE")).split(u':', Qt::SkipEmptyParts);
    if (wanted.isEmpty())
        wanted = {messages};
    for (const QString &entry : wanted) {
        const QString name = withoutCodeset(entry);
        const QString language = name.section(u'_', 0, 0);
        if (language.isEmpty() || language == u"C" || language == u"POSIX")
            continue;
        if (language == u"ja")
            return {};
        for (const QString &candidate : {name, language})
            if (QFileInfo::exists(translationFile(folder, candidate)))
                return candidate;
    }
    return {};
}

GameTranslations::GameTranslations()
    : GameTranslations(
          chosenTranslation(QProcessEnvironment::systemEnvironment(), TranslationFolder)) {}

GameTranslations::GameTranslations(const QString &language)
    : language_(language), game_(std::make_unique<QTranslator>()),
      qt_(std::make_unique<QTranslator>()) {
    if (!language_.isEmpty() && !game_->load(translationFile(TranslationFolder, language_)))
        language_.clear();
    // Qt's own words (the help text's context menu, the boxes' OK) in the game's language;
    // English is the language Qt writes them in.
    const QLocale qtLanguage =
        language_.isEmpty() ? QLocale(QLocale::Japanese) : QLocale(language_);
    if (!qt_->load(qtLanguage, QStringLiteral("qtbase"), QStringLiteral("_"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        qt_.reset();
    if (language_.isEmpty())
        game_.reset();
}

void GameTranslations::install() const {
    if (qt_)
        QCoreApplication::installTranslator(qt_.get());
    installGameTexts();
}

void GameTranslations::installGameTexts() const {
    if (game_)
        QCoreApplication::installTranslator(game_.get());
}
