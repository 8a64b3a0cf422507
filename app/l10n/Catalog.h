#pragma once

#include "l10n/AppLocalizations.h"

#include <QList>
#include <QLocale>

#include <stdexcept>

class QObject;

namespace l10n {

// The six interface languages, in the order that decides between several matches.
const QList<QLocale>& supportedLocales();

// The language code of a locale as the platform reports it ("pt" for pt_BR).
QString languageCode(const QLocale& locale);

class UnsupportedLocale : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A new catalog for the locale's language; region and script are ignored. Throws UnsupportedLocale.
AppLocalizations lookupAppLocalizations(const QLocale& locale);

// The catalog of the current interface language; French until the saved language is loaded.
const AppLocalizations& tr();
void setTr(const AppLocalizations& catalog);

struct AppLocalizationsDelegate {
    bool isSupported(const QLocale& locale) const;
    AppLocalizations load(const QLocale& locale) const { return lookupAppLocalizations(locale); }
    bool shouldReload(const AppLocalizationsDelegate&) const { return false; }
};

inline constexpr AppLocalizationsDelegate delegate{};

// The catalog installed above a widget by the application root (see CatalogScope).
const AppLocalizations& of(const QObject* widget);
// Installs a catalog on a widget so that of() finds it for that widget and its children.
void installCatalog(QObject* widget, const AppLocalizations& catalog);

}
