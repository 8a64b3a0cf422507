/*
 * Chooses the interface language from the run's language, the saved preference or the system's
 * list, in that order. load() reads the preference and sets the global catalog. Later changes go
 * through set(), which writes the preference; the written signal then brings the value back to
 * follow(), which emits valueChanged() but leaves tr() as it is.
 */
#include "l10n/LocaleController.h"

#include "platform/PreferenceWrites.h"
#include "platform/Preferences.h"

namespace l10n {

namespace {

QStringList systemPreferred()
{
    return QLocale::system().uiLanguages();
}

}

LocaleController::LocaleController()
{
    connect(&tw::PreferenceWrites::instance(), &tw::PreferenceWrites::written, this, &LocaleController::follow);
}

LocaleController& LocaleController::instance()
{
    static LocaleController controller;
    return controller;
}

void LocaleController::load(std::optional<QString> runLanguage)
{
    _runLanguage = std::move(runLanguage);
    // Date data needs no preparation: the formatters ask ICU for each locale on demand.
    _value = tw::Preferences::read(tw::prefs::uiLocale);
    // Can't throw for an unsupported language, since locale() returns one of the six.
    setTr(lookupAppLocalizations(locale()));
}

bool LocaleController::set(const QString& code)
{
    // The value follows the write (follow()).
    return tw::Preferences::write(tw::prefs::uiLocale, code);
}

void LocaleController::follow(const QString& key, const QVariant& value, bool saved)
{
    // Unsaved, the running language stays: the window would be rebuilt in a language the next
    // start does not have.
    if (!saved || key != QLatin1String(tw::prefs::uiLocale.key))
        return;
    const QString code = value.toString();
    // Writing the same code again emits nothing.
    if (code != _value) {
        _value = code;
        emit valueChanged(_value);
    }
}

QLocale LocaleController::locale() const
{
    // A run language hides the saved one, even after follow() has changed it.
    const QString code = _runLanguage.value_or(_value);

    const QList<QLocale>& supported = supportedLocales();
    if (!code.isEmpty()) {
        for (const QLocale& l : supported)
            if (languageCode(l) == code)
                return l;
        // A code that matches none gives English without asking the system. The match is exact:
        // "pt" is found, "pt_BR" is not.
        return QLocale(QLocale::English);
    }
    const QStringList preferred = _preferred ? _preferred() : systemPreferred();
    // The user's order counts before ours: nl-BE, pt-BR, de gives Portuguese.
    for (const QString& name : preferred) {
        const QString lang = languageCode(QLocale(name));
        for (const QLocale& l : supported)
            if (languageCode(l) == lang)
                return l;
    }
    return QLocale(QLocale::English);
}

void LocaleController::reset(PreferredLocales preferred)
{
    _value.clear();
    _runLanguage.reset();
    // An empty function makes locale() ask the system again.
    _preferred = std::move(preferred);
    setTr(AppLocalizationsFr());
}

}
