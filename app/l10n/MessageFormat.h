#pragma once

#include "l10n/AppLocalizations.h"

#include <QString>
#include <QStringView>

#include <initializer_list>
#include <span>

namespace l10n::detail {

struct Arg {
    QStringView name;
    QString value;
};

// Replaces each {name} of the template by its value in one pass: inserted values are never read again.
QString fill(QStringView tmpl, std::initializer_list<Arg> args);

struct PluralForms {
    const char16_t* zero; // exact 0, or null
    const char16_t* one;  // or null
    const char16_t* other;
};

// The form for a count: exact 0, exact 1, then the language's plural category.
const char16_t* plural(Lang lang, qint64 count, const PluralForms& forms);

// The CLDR plural category of an integer: "one", "many" or "other".
QStringView pluralCategory(Lang lang, qint64 count);

struct SelectCase {
    const char16_t* key;
    const char16_t* text;
};

struct SelectForms {
    std::span<const SelectCase> cases;
    const char16_t* other;
};

const char16_t* select(const SelectForms& forms, const QString& value);

// An integer in the language's decimal format, with its grouping separators.
QString grouped(Lang lang, qint64 value);

}
