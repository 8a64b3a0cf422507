/*
 * Maps locales to the six catalogs and keeps the current interface language. That language is
 * stored as a Lang number, and tr() turns it into a reference to one of the shared static
 * catalogs. A widget can carry a language of its own as a property, which of() finds by walking up
 * the parents.
 */
#include "l10n/Catalog.h"

#include <QObject>
#include <QVariant>

#include <atomic>

namespace l10n {

namespace {

// Atomic, so tr() may be called on a worker thread while setTr() changes the language.
std::atomic<int> currentLang{static_cast<int>(Lang::fr)};

AppLocalizations catalogFor(Lang lang)
{
    switch (lang) {
    case Lang::de: return AppLocalizationsDe();
    case Lang::en: return AppLocalizationsEn();
    case Lang::es: return AppLocalizationsEs();
    case Lang::fr: return AppLocalizationsFr();
    case Lang::it: return AppLocalizationsIt();
    case Lang::pt: return AppLocalizationsPt();
    }
    return AppLocalizationsEn();
}

const AppLocalizations& staticCatalog(Lang lang)
{
    // Indexed by the Lang value, so the order here has to follow that enum. The array lives until
    // the program ends, which keeps the references from tr() and of() valid.
    static const AppLocalizations catalogs[6] = {AppLocalizationsDe(), AppLocalizationsEn(), AppLocalizationsEs(),
                                                 AppLocalizationsFr(), AppLocalizationsIt(), AppLocalizationsPt()};
    return catalogs[static_cast<int>(lang)];
}

constexpr const char* kCatalogProperty = "_tw_catalog";

}

const QList<QLocale>& supportedLocales()
{
    static const QList<QLocale> locales = {QLocale(QLocale::German), QLocale(QLocale::English),
                                           QLocale(QLocale::Spanish), QLocale(QLocale::French),
                                           QLocale(QLocale::Italian), QLocale(QLocale::Portuguese)};
    return locales;
}

QString languageCode(const QLocale& locale)
{
    if (locale.language() == QLocale::C)
        return QStringLiteral("C");
    return QLocale::languageToCode(locale.language());
}

AppLocalizations lookupAppLocalizations(const QLocale& locale)
{
    // The position is cast to Lang, so these codes must stay in the enum's order too.
    static const QString codes[] = {u"de"_qs, u"en"_qs, u"es"_qs, u"fr"_qs, u"it"_qs, u"pt"_qs};
    const QString code = languageCode(locale);
    for (int i = 0; i < 6; ++i)
        if (code == codes[i])
            return catalogFor(static_cast<Lang>(i));
    throw UnsupportedLocale("AppLocalizations.delegate failed to load unsupported locale \"" +
                            locale.name().toStdString() +
                            "\". This is likely an issue with the localizations generation tool.");
}

const AppLocalizations& tr()
{
    return staticCatalog(static_cast<Lang>(currentLang.load(std::memory_order_relaxed)));
}

void setTr(const AppLocalizations& catalog)
{
    // Keeps the language, not the object: the catalog passed in may be a temporary.
    currentLang.store(static_cast<int>(catalog.lang()), std::memory_order_relaxed);
}

bool AppLocalizationsDelegate::isSupported(const QLocale& locale) const
{
    // Compares language codes as lookupAppLocalizations() does, so pt_BR is supported through
    // "pt".
    const QString code = languageCode(locale);
    for (const QLocale& l : supportedLocales())
        if (languageCode(l) == code)
            return true;
    return false;
}

const AppLocalizations& of(const QObject* widget)
{
    // Starts at the widget itself, so the nearest catalog wins over one installed higher up. A
    // null widget skips the loop and ends in the exception.
    for (const QObject* o = widget; o; o = o->parent()) {
        const QVariant v = o->property(kCatalogProperty);
        if (v.isValid())
            return staticCatalog(static_cast<Lang>(v.toInt()));
    }
    throw std::logic_error("AppLocalizations.of: no catalog is installed above this widget");
}

void installCatalog(QObject* widget, const AppLocalizations& catalog)
{
    widget->setProperty(kCatalogProperty, static_cast<int>(catalog.lang()));
}

}
